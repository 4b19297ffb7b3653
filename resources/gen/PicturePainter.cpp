/*
 * Paints the entries of a picture table, each by its kind, and stores the encoded pictures on
 * disk. Write and RenderImage check the entry's shape name first and then reach PaintFrame, which
 * hands over to the routine for the kind. Those routines draw in coordinates that start at (0, 0)
 * and span one frame, so the same code serves a strip frame, a single image and an SVG. They use
 * colours, radius and padding as they stand, so the table's defaults must have been filled in
 * before.
 */
#include "PicturePainter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QtMath>

#include "ShapeLibrary.h"

namespace resgen {
namespace {

// The order is the order of the frames in a strip from left to right, because StateColour and
// PaintStripFrame compare these values with the frame index. A strip of four frames has no
// kChecked picture.
enum StripState { kNormal, kHover, kPressed, kDisabled, kChecked };

QFont TextFont(const PictureEntry& e, int defaultPixels) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // The same families, in the same order, as the program's style sheets.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("DejaVu Sans")});
    // A size from the entry wins over the caller's default. The default is kept at 1 or more
    // because Qt rejects a pixel size of zero.
    font.setPixelSize(e.fontSize > 0 ? e.fontSize : qMax(1, defaultPixels));
    font.setBold(e.bold);
    return font;
}

QColor StateColour(const PictureEntry& e, int frame) {
    // Lightness runs from 0 to 255. A colour near white has no room to get lighter, so its hover
    // frame is darkened instead.
    const bool light = e.color.lightness() > 200;
    switch (frame) {
        case kNormal:
            return e.color;
        case kHover:
            return light ? e.color.darker(110) : e.color.lighter(118);
        case kPressed:
            return e.color.darker(light ? 125 : 130);
        // The same grey for each entry, whatever its own colour.
        case kDisabled:
            return QColor(0xc0, 0xc4, 0xcc);
        default:
            return e.color2;
    }
}

QColor WithAlpha(QColor c, qreal factor) {
    // Scales the alpha the colour already has: 0.5 with a factor of 0.7 becomes 0.35.
    c.setAlphaF(c.alphaF() * factor);
    return c;
}

// The file's format for QImageWriter, from its extension.
QByteArray FormatOf(const QString& path) {
    // Both JPEG spellings come out as "jpg", the one name Write compares with when it sets the
    // quality.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpeg"))
        return "jpg";
    return ext.toLatin1();
}

}  // namespace

bool PicturePainter::CheckShape(const PictureEntry& entry, QString* error) const {
    // A mask is exempt because PaintMask builds its outline itself and does not ask the library.
    // An empty name passes too, since PaintGlyph then draws nothing.
    if (!entry.shape.isEmpty() && entry.kind != QLatin1String("mask") && !m_shapes.Has(entry.shape)) {
        *error = QStringLiteral("%1 (%2): unknown shape \"%3\" (resources/README.md lists them)")
                     .arg(entry.where, entry.path, entry.shape);
        return false;
    }
    return true;
}

bool PicturePainter::RenderImage(const PictureEntry& entry, int fileIndex, QImage* image,
                                 QString* error) const {
    if (!CheckShape(entry, error))
        return false;
    // Four frames of 100 pixels make an image 400 pixels wide. Painting uses premultiplied alpha,
    // which QPainter handles fastest; the result is converted to plain ARGB at the end.
    QImage out(entry.width * entry.frames, entry.height,
               entry.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it must be filled before painting. Without alpha
    // the entry's colour is the ground, which then shows outside rounded corners.
    out.fill(entry.alpha ? QColor(Qt::transparent) : entry.color);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int frame = 0; frame < entry.frames; ++frame) {
        p.save();
        // Moves the origin to the frame's left edge, so the painting code need not know its place
        // in the strip. The clip set next keeps a frame from running into its neighbour.
        p.translate(frame * entry.width, 0);
        p.setClipRect(QRect(0, 0, entry.width, entry.height));
        PaintFrame(p, entry, fileIndex, frame);
        p.restore();
    }
    // Painting has to end before the pixels are converted or handed out.
    p.end();
    *image = entry.alpha ? out.convertToFormat(QImage::Format_ARGB32) : out;
    return true;
}

// Stops at the first failure; files of the same entry that were already committed stay in place.
bool PicturePainter::Write(const PictureEntry& entry, const QString& outDir, QString* error) const {
    if (!CheckShape(entry, error))
        return false;
    const QStringList files = OutputFiles(entry);
    for (int i = 0; i < files.size(); ++i) {
        const QString path = QDir(outDir).filePath(files.at(i));
        // An entry's path may contain folders, so the parent is created for each file, not just
        // outDir.
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            *error = QStringLiteral("%1: cannot create the folder of %2").arg(entry.where, path);
            return false;
        }
        // The picture is encoded in memory first, so a failure to encode leaves the file on disk
        // untouched.
        QByteArray bytes;
        const QByteArray format = FormatOf(path);
        if (format == "svg") {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(QSize(entry.width, entry.height));
            svg.setViewBox(QRect(0, 0, entry.width, entry.height));
            svg.setTitle(QFileInfo(path).fileName());
            QPainter p(&svg);
            p.setRenderHint(QPainter::Antialiasing);
            // Goes to PaintFrame directly, with frame 0 and without the background fill or clip of
            // RenderImage.
            PaintFrame(p, entry, i, 0);
            // The generator writes the document when painting ends, so bytes must not be read
            // before this.
            p.end();
            // The generator gives the size in millimetres, which reads back a pixel off: state it
            // in pixels, as the picture was drawn.
            static const QRegularExpression size(QStringLiteral("<svg width=\"[^\"]*\" height=\"[^\"]*\""));
            bytes =
                QString::fromUtf8(bytes)
                    .replace(
                        size,
                        QStringLiteral("<svg width=\"%1\" height=\"%2\"").arg(entry.width).arg(entry.height))
                    .toUtf8();
        } else {
            QImage image;
            if (!RenderImage(entry, i, &image, error))
                return false;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, format);
            if (format == "jpg")
                writer.setQuality(92);
            if (!writer.write(image)) {
                *error =
                    QStringLiteral("%1: cannot encode %2: %3").arg(entry.where, path, writer.errorString());
                return false;
            }
        }
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and puts it in place on commit. If opening, writing
        // or a short write stops the chain, commit is not reached and the old file remains.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            *error = QStringLiteral("%1: cannot write %2: %3").arg(entry.where, path, file.errorString());
            return false;
        }
    }
    return true;
}

// The file index matters only to a sequence and the frame only to a strip. A kind without a branch
// here draws nothing, so a new kind needs one.
void PicturePainter::PaintFrame(QPainter& p, const PictureEntry& e, int fileIndex, int frame) const {
    const QString& k = e.kind;
    if (k == QLatin1String("panel"))
        PaintPanel(p, e);
    else if (k == QLatin1String("skin"))
        PaintSkin(p, e);
    else if (k == QLatin1String("strip"))
        PaintStripFrame(p, e, frame);
    else if (k == QLatin1String("icon"))
        PaintIcon(p, e);
    else if (k == QLatin1String("sequence"))
        PaintSequenceFile(p, e, fileIndex);
    else if (k == QLatin1String("logo"))
        PaintLogo(p, e);
    else if (k == QLatin1String("mask"))
        PaintMask(p, e);
    else if (k == QLatin1String("illustration"))
        PaintIllustration(p, e);
}

void PicturePainter::PaintGlyph(QPainter& p, const QString& shape, const QRectF& box,
                                const QColor& colour) const {
    // Lets callers pass an optional shape without testing for it.
    if (shape.isEmpty())
        return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(m_shapes.Path(shape, box));
    p.restore();
}

void PicturePainter::PaintContent(QPainter& p, const PictureEntry& e, const QRectF& box,
                                  const QColor& colour) const {
    if (e.text.isEmpty()) {
        // Without a text the glyph gets the box less a fifth of its smaller side all round: 100 x
        // 40 leaves 84 x 24.
        const qreal pad = qMin(box.width(), box.height()) * 0.2;
        PaintGlyph(p, e.shape, box.adjusted(pad, pad, -pad, -pad), colour);
        return;
    }
    const QFont font = TextFont(e, 14);
    const QFontMetricsF metrics(font);
    // Glyph and gap grow with the font: at 14 pixels they are 18.2 and 5.6 wide. Both are zero
    // without a shape, so the text is centred alone.
    const qreal glyph = e.shape.isEmpty() ? 0.0 : font.pixelSize() * 1.3;
    const qreal gap = e.shape.isEmpty() ? 0.0 : font.pixelSize() * 0.4;
    // The text gets what glyph and gap leave of the box, and is shortened with an ellipsis if it
    // needs more.
    const qreal textWidth = qMin(metrics.horizontalAdvance(e.text), box.width() - glyph - gap);
    // Glyph, gap and text are centred as one group: a group 100 wide in a box 200 wide starts at
    // 50.
    const qreal left = box.center().x() - (glyph + gap + textWidth) / 2;
    PaintGlyph(p, e.shape, QRectF(left, box.center().y() - glyph / 2, glyph, glyph), colour);
    p.save();
    p.setFont(font);
    p.setPen(colour);
    // The extra pixel leaves room for rounding, so a text that just fits is not shortened.
    p.drawText(QRectF(left + glyph + gap, box.top(), textWidth + 1, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(e.text, Qt::ElideRight, textWidth + 1));
    p.restore();
}

void PicturePainter::PaintPanel(QPainter& p, const PictureEntry& e) const {
    const QRectF r(0, 0, e.width, e.height);
    p.save();
    // A second colour turns the fill into a gradient from top to bottom.
    if (e.color2.isValid()) {
        QLinearGradient g(0, 0, 0, e.height);
        g.setColorAt(0, e.color);
        g.setColorAt(1, e.color2);
        p.setBrush(g);
    } else {
        p.setBrush(e.color);
    }
    if (e.border.isValid())
        p.setPen(QPen(e.border, 1));
    else
        p.setPen(Qt::NoPen);
    // A pen one pixel wide is centred on its path. The inset of half a pixel puts the border on
    // whole pixels and keeps its outer half from being cut off.
    p.drawRoundedRect(e.border.isValid() ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r, e.radius, e.radius);
    p.restore();
    PaintContent(p, e, r, e.textColor);
}

void PicturePainter::PaintSkin(QPainter& p, const PictureEntry& e) const {
    const QRectF r(0, 0, e.width, e.height);
    QPainterPath body;
    body.addRoundedRect(r, e.radius, e.radius);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(e.color);
    p.drawPath(body);
    if (e.title > 0) {
        // Clipping to the body makes the title band follow the rounded top corners. Intersecting
        // keeps the frame clip that RenderImage has set.
        p.setClipPath(body, Qt::IntersectClip);
        p.fillRect(QRectF(0, 0, e.width, e.title), e.color2);
    }
    p.restore();
    // Comes after the clip is restored and the band is filled, so the border lies over both
    // colours.
    if (e.border.isValid()) {
        p.save();
        p.setPen(QPen(e.border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), e.radius, e.radius);
        p.restore();
    }
}

void PicturePainter::PaintStripFrame(QPainter& p, const PictureEntry& e, int frame) const {
    const QRectF r(0, 0, e.width, e.height);
    const QColor state = StateColour(e, frame);
    // In this style the state colours the glyph and text themselves, and no button is drawn behind
    // them.
    if (e.style == QLatin1String("glyph")) {
        PaintContent(p, e, r, state);
        return;
    }
    p.save();
    // The disabled frame draws its border in the fill's grey, so the outline disappears into it.
    p.setPen(e.border.isValid() ? QPen(frame == kDisabled ? state : e.border, 1) : QPen(Qt::NoPen));
    p.setBrush(state);
    p.drawRoundedRect(e.border.isValid() ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r, e.radius, e.radius);
    p.restore();
    PaintContent(p, e, r, frame == kDisabled ? WithAlpha(e.textColor, 0.7) : e.textColor);
}

void PicturePainter::PaintIcon(QPainter& p, const PictureEntry& e) const {
    const QRectF r(0, 0, e.width, e.height);
    if (e.background.isValid()) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(e.background);
        const qreal side = qMin(e.width, e.height);
        // Only the circle uses this centred square; the other backgrounds fill the whole picture.
        // At 60 x 40 the circle is 40 wide and starts at x = 10.
        const QRectF square(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        if (e.backgroundShape == QLatin1String("circle"))
            p.drawEllipse(square);
        else if (e.backgroundShape == QLatin1String("rounded"))
            p.drawRoundedRect(r, e.radius > 0 ? e.radius : side / 5, e.radius > 0 ? e.radius : side / 5);
        else
            p.drawRect(r);
        p.restore();
    }
    const qreal pad = qMin(e.width, e.height) * e.padding;
    // A glyph box from the table overrides the padding, which is a share of the smaller side: 0.12
    // of 40 pixels leaves 4.8 on each edge.
    const QRectF box = e.glyphBox.isValid() ? QRectF(e.glyphBox) : r.adjusted(pad, pad, -pad, -pad);
    PaintGlyph(p, e.shape, box, e.color);
}

void PicturePainter::PaintSequenceFile(QPainter& p, const PictureEntry& e, int fileIndex) const {
    // Runs from 0 to just below 1, so the last file leads back into the first without a repeated
    // picture. File 2 of 8 gives 0.25.
    const qreal t = static_cast<qreal>(fileIndex) / e.count;
    const qreal side = qMin(e.width, e.height);
    const QPointF c(e.width / 2.0, e.height / 2.0);
    p.save();
    if (e.style == QLatin1String("spinner")) {
        const qreal stroke = qMax<qreal>(2.0, side / 10);
        // Half the stroke and one more pixel are taken off so the ring stays inside the picture:
        // side 40 gives stroke 4 and radius 17.
        const qreal radius = side / 2 - stroke / 2 - 1;
        const QRectF ring(c.x() - radius, c.y() - radius, radius * 2, radius * 2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(e.color2, stroke));
        p.drawEllipse(ring);
        // The arc is painted over the full ring. Qt counts arc angles in sixteenths of a degree,
        // anticlockwise from three o'clock, so t = 0 starts at the top and t = 0.25 at the right.
        p.setPen(QPen(e.color, stroke, Qt::SolidLine, Qt::RoundCap));
        // A quarter arc that turns clockwise by 1/count of a turn per file.
        p.drawArc(ring, qRound((90 - 360 * t) * 16), -90 * 16);
    } else if (e.style == QLatin1String("pulse")) {
        const qreal disc = side * 0.22;
        // Two rings run half a cycle apart. Each grows from the disc outwards and fades to
        // nothing, so its jump back to phase 0 does not show.
        for (const qreal phase : {t, std::fmod(t + 0.5, 1.0)}) {
            const qreal radius = disc + (side * 0.48 - disc) * phase;
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(WithAlpha(e.color, 1.0 - phase), qMax<qreal>(1.5, side * 0.04)));
            p.drawEllipse(c, radius, radius);
        }
        // The disc comes after the rings so that it covers the inner edge of a ring that has just
        // started.
        p.setPen(Qt::NoPen);
        p.setBrush(e.color);
        p.drawEllipse(c, disc, disc);
        const qreal inner = disc * 0.7;
        PaintGlyph(p, e.shape, QRectF(c.x() - inner, c.y() - inner, inner * 2, inner * 2), e.textColor);
    } else {  // blink
        // The cosine swings the opacity from 1 at t = 0 down to 0.25 at t = 0.5, so the glyph dims
        // but does not vanish.
        const qreal level = 0.25 + 0.75 * (0.5 + 0.5 * qCos(2 * M_PI * t));
        const qreal pad = side * 0.12;
        PaintGlyph(p, e.shape, QRectF(0, 0, e.width, e.height).adjusted(pad, pad, -pad, -pad),
                   WithAlpha(e.color, level));
    }
    p.restore();
}

void PicturePainter::PaintLogo(QPainter& p, const PictureEntry& e) const {
    const qreal h = e.height;
    // The text is drawn only if the picture is at least 1.6 times as wide as high; a narrower one
    // shows just the centred badge.
    const bool wordmark = !e.text.isEmpty() && e.width >= 1.6 * h;
    const qreal side = wordmark ? h : qMin(e.width, e.height);
    const QRectF badge =
        wordmark ? QRectF(0, 0, h, h) : QRectF((e.width - side) / 2, (e.height - side) / 2, side, side);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(e.color);
    p.drawRoundedRect(badge, side * 0.22, side * 0.22);
    p.restore();
    const qreal pad = side * 0.2;
    PaintGlyph(p, e.shape, badge.adjusted(pad, pad, -pad, -pad), Qt::white);
    if (!wordmark)
        return;
    // A copy, so that bold can be forced on a const entry. A font size in the entry still wins
    // over the 0.6 of the height passed below.
    PictureEntry textOnly = e;
    textOnly.bold = true;
    const QFont font = TextFont(textOnly, qRound(h * 0.6));
    // At height 100 the badge ends at 100 and the text starts at 125.
    const QRectF area(h * 1.25, 0, e.width - h * 1.25, h);
    p.save();
    p.setFont(font);
    p.setPen(e.textColor);
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(e.text, Qt::ElideRight, area.width()));
    p.restore();
}

void PicturePainter::PaintMask(QPainter& p, const PictureEntry& e) const {
    const QRectF r(0, 0, e.width, e.height);
    QPainterPath shape;
    // Anything but "rounded" gives an ellipse that fills the picture, which is a circle only if
    // the picture is square.
    if (e.shape == QLatin1String("rounded"))
        shape.addRoundedRect(r, e.radius, e.radius);
    else
        shape.addEllipse(r);
    QPainterPath filled = shape;
    // Inverting paints what lies outside the shape, such as the four corners around a circle.
    if (e.invert) {
        filled = QPainterPath();
        filled.addRect(r);
        filled = filled.subtracted(shape);
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(e.color);
    p.drawPath(filled);
    p.restore();
}

void PicturePainter::PaintIllustration(QPainter& p, const PictureEntry& e) const {
    const bool text = !e.text.isEmpty();
    // With a text the upper 72 percent holds the disc and the rest the caption: height 200 splits
    // into 144 and 56.
    const qreal discArea = text ? e.height * 0.72 : e.height;
    const qreal d = qMin<qreal>(e.width, discArea) * 0.85;
    const QRectF disc(e.width / 2.0 - d / 2, discArea / 2 - d / 2, d, d);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(e.color2);
    p.drawEllipse(disc);
    p.restore();
    const qreal pad = d * 0.22;
    PaintGlyph(p, e.shape, disc.adjusted(pad, pad, -pad, -pad), e.color);
    if (!text)
        return;
    const QFont font = TextFont(e, 14);
    const QRectF area(0, discArea, e.width, e.height - discArea);
    p.save();
    p.setFont(font);
    p.setPen(e.textColor);
    p.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(e.text, Qt::ElideRight, area.width()));
    p.restore();
}

}  // namespace resgen
