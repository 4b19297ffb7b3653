#pragma once
// The shape vocabulary as outlines: reads the shape font and its index that the icon-font
// builder writes (shapes.ttf, shapes.txt: "E000 name" a line) and hands out each shape's
// outline fitted into a rectangle. Used on the thread that loaded it (needs a QGuiApplication).
#include <QHash>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QString>

namespace resgen {

class ShapeLibrary {
public:
    // Loads the font and the index; false with a message when either is missing or unusable.
    bool Load(const QString& fontPath, const QString& indexPath, QString* error);

    bool Has(const QString& name) const { return m_codePoints.contains(name); }
    QStringList Names() const;

    // The outline of `name` scaled so that the glyph's design square (the font's em box, from
    // descent to ascent) fills `box`, centred; empty when the name is unknown. Filled with the
    // non-zero rule, as the font is.
    QPainterPath Path(const QString& name, const QRectF& box) const;

private:
    QRawFont m_font;
    QHash<QString, uint> m_codePoints;
};

}  // namespace resgen
