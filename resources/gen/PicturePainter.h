#pragma once
// Draws the pictures of a table entry with QPainter: raster files (PNG, JPEG, ICO) through
// QImage, SVG files through QSvgGenerator, the same drawing for both. Needs a QGuiApplication
// (fonts); runs on its thread.
#include <QImage>
#include <QString>

#include "PictureTable.h"

class QPainter;

namespace resgen {

class ShapeLibrary;

class PicturePainter {
public:
    explicit PicturePainter(const ShapeLibrary& shapes) : m_shapes(shapes) {}

    // Draws file `fileIndex` of `entry` (a sequence's n-th file, else 0) as an image: a strip
    // has its frames side by side. Fails when the entry names a shape the library lacks.
    bool RenderImage(const PictureEntry& entry, int fileIndex, QImage* image, QString* error) const;

    // Draws every file of `entry` below `outDir`, creating folders as needed; each file is
    // replaced whole or not at all.
    bool Write(const PictureEntry& entry, const QString& outDir, QString* error) const;

private:
    bool CheckShape(const PictureEntry& entry, QString* error) const;
    void PaintFrame(QPainter& p, const PictureEntry& e, int fileIndex, int frame) const;
    void PaintPanel(QPainter& p, const PictureEntry& e) const;
    void PaintSkin(QPainter& p, const PictureEntry& e) const;
    void PaintStripFrame(QPainter& p, const PictureEntry& e, int frame) const;
    void PaintIcon(QPainter& p, const PictureEntry& e) const;
    void PaintSequenceFile(QPainter& p, const PictureEntry& e, int fileIndex) const;
    void PaintLogo(QPainter& p, const PictureEntry& e) const;
    void PaintMask(QPainter& p, const PictureEntry& e) const;
    void PaintIllustration(QPainter& p, const PictureEntry& e) const;
    // A glyph and/or a text centred in `box`, in `colour`.
    void PaintContent(QPainter& p, const PictureEntry& e, const QRectF& box, const QColor& colour) const;
    void PaintGlyph(QPainter& p, const QString& shape, const QRectF& box, const QColor& colour) const;

    const ShapeLibrary& m_shapes;
};

}  // namespace resgen
