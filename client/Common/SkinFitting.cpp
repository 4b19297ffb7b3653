#include "Common/SkinFitting.h"

#include <QPainter>
#include <QRect>
#include <QVector>

namespace SkinFitting {

Fit Choose(const QSize& window, const QSize& skin)
{
    if (window == skin)
        return Fit::AsIs;
    if (window.width() < skin.width() || window.height() < skin.height()) {
        if (skin.width() < window.width() || skin.height() < window.height())
            return Fit::WholeSkin;
        return Fit::TopLeftPart;
    }
    return Fit::NinePatch;
}

QPoint DefaultCentre(const QSize& picture)
{
    return QPoint(picture.width() / 2, picture.height() / 2);
}

QImage NinePatch(const QImage& picture, const QSize& target, const QPoint& centre)
{
    if (target.isEmpty())
        return QImage();
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        out.fill(Qt::transparent);
        return out;
    }

    const QImage src = picture.format() == QImage::Format_ARGB32_Premultiplied
                           ? picture
                           : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width();
    const int sh = src.height();
    const int cx = centre.x();
    const int cy = centre.y();
    const int rw = sw - cx;
    const int rx = target.width() - rw;
    const int bh = sh - cy;
    const int by = target.height() - bh;

    // The patches cover the whole picture when the centre has a pixel before it in both
    // directions and the target is not smaller than the picture; only otherwise is there
    // anything left to clear first. Every patch is copied as it is (no blending).
    const bool covered = cx > 0 && cy > 0 && rx >= cx && by >= cy;
    if (!covered)
        out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Corners, unscaled.
    painter.drawImage(QPoint(0, 0), src, QRect(0, 0, cx, cy));
    painter.drawImage(QPoint(rx, 0), src, QRect(cx, 0, rw, cy));
    painter.drawImage(QPoint(0, by), src, QRect(0, cy, cx, bh));
    painter.drawImage(QPoint(rx, by), src, QRect(cx, cy, rw, bh));
    // Edges: the one-pixel column (row) before the centre, repeated across the stretch. A
    // one-pixel source drawn unsmoothed into a wider (taller) rectangle repeats that pixel
    // exactly, so each band is one call instead of one call per column or row.
    if (cx > 0 && rx > cx) {
        painter.drawImage(QRect(cx, 0, rx - cx, cy), src, QRect(cx - 1, 0, 1, cy));
        painter.drawImage(QRect(cx, by, rx - cx, bh), src, QRect(cx - 1, cy, 1, bh));
    }
    if (cy > 0 && by > cy) {
        painter.drawImage(QRect(0, cy, cx, by - cy), src, QRect(0, cy - 1, cx, 1));
        painter.drawImage(QRect(rx, cy, rw, by - cy), src, QRect(cx, cy - 1, rw, 1));
    }
    if (cx > 0 && cy > 0 && rx - cx > 0 && by - cy > 0)
        painter.fillRect(QRect(cx, cy, rx - cx, by - cy), QBrush(src.copy(cx - 1, cy - 1, 1, 1)));
    painter.end();
    return out;
}

QImage Compose(const QImage& skin, const QSize& size, const QPoint& centre)
{
    if (skin.isNull())
        return QImage();
    switch (Choose(size, skin.size())) {
    case Fit::AsIs:
    case Fit::WholeSkin:
        return skin;
    case Fit::TopLeftPart:
        return skin.copy(0, 0, size.width(), size.height());
    case Fit::NinePatch:
        break;
    }
    return NinePatch(skin, size, centre);
}

QImage CornerCrop(const QImage& picture, const QSize& target)
{
    if (picture.isNull() || target.isEmpty())
        return QImage();
    const int w = target.width();
    const int h = target.height();
    const int hx = w / 2;
    const int hy = h / 2;
    const int pw = picture.width();
    const int ph = picture.height();
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawImage(QPoint(0, 0), picture, QRect(0, 0, hx, hy));
    painter.drawImage(QPoint(hx, 0), picture, QRect(pw - (w - hx), 0, w - hx, hy));
    painter.drawImage(QPoint(0, hy), picture, QRect(0, ph - (h - hy), hx, h - hy));
    painter.drawImage(QPoint(hx, hy), picture, QRect(pw - (w - hx), ph - (h - hy), w - hx, h - hy));
    painter.end();
    return out;
}

namespace {

bool Opaque(QRgb pixel)
{
    return qAlpha(pixel) >= 128;
}

// Adds the pixels of `line` from `from` to `to` (exclusive), shifted by `offset`, to the runs
// ([start, end) pairs) of a row being built left to right; touching runs are joined.
void AppendRuns(const QRgb* line, int from, int to, int offset, QVector<int>* runs)
{
    int x = from;
    while (x < to) {
        while (x < to && !Opaque(line[x]))
            ++x;
        if (x == to)
            break;
        const int start = x;
        while (x < to && Opaque(line[x]))
            ++x;
        if (!runs->isEmpty() && runs->last() == start + offset)
            runs->last() = x + offset;
        else
            *runs << start + offset << x + offset;
    }
}

// Builds a region from one run list per row; equal neighbouring rows become one band, so a
// stretched skin (whose middle rows are all alike) gives a few rectangles, not one per row.
class BandBuilder {
public:
    void Row(int y, const QVector<int>& runs)
    {
        if (y > 0 && runs == m_band)
            return;
        Flush(y);
        m_band = runs;
        m_top = y;
    }
    QRegion Finish(int height)
    {
        Flush(height);
        QRegion region;
        if (!m_rects.isEmpty())
            region.setRects(m_rects.constData(), m_rects.size());
        return region;
    }

private:
    void Flush(int bottom)
    {
        for (int i = 0; i + 1 < m_band.size(); i += 2)
            m_rects.append(QRect(m_band[i], m_top, m_band[i + 1] - m_band[i], bottom - m_top));
        m_band.clear();
    }

    QVector<QRect> m_rects;
    QVector<int> m_band;
    int m_top = 0;
};

QImage Argb(const QImage& image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QRegion AlphaMask(const QImage& image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return QRegion();
    const QImage argb = Argb(image);
    BandBuilder bands;
    QVector<int> row;
    for (int y = 0; y < argb.height(); ++y) {
        row.clear();
        AppendRuns(reinterpret_cast<const QRgb*>(argb.constScanLine(y)), 0, argb.width(), 0, &row);
        bands.Row(y, row);
    }
    return bands.Finish(argb.height());
}

QRegion FitMask(const QImage& skin, const QSize& size, const QPoint& centre)
{
    if (skin.isNull())
        return QRegion();
    if (Choose(size, skin.size()) != Fit::NinePatch)
        return AlphaMask(Compose(skin, size, centre));
    if (!skin.hasAlphaChannel())
        return QRegion();
    const QImage argb = Argb(skin);
    const int cx = centre.x();
    const int cy = centre.y();
    const int rx = size.width() - (skin.width() - cx);
    const int by = size.height() - (skin.height() - cy);
    if (cx <= 0 || cy <= 0)
        return AlphaMask(Compose(skin, size, centre));
    // Each window row is a skin row (the one before the centre in the stretched band) read as
    // left part, the pixel before the centre repeated across the stretch, right part.
    BandBuilder bands;
    QVector<int> row;
    const auto windowRow = [&](int sourceRow) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(sourceRow));
        row.clear();
        AppendRuns(line, 0, cx, 0, &row);
        if (rx > cx && Opaque(line[cx - 1])) {
            if (!row.isEmpty() && row.last() == cx)
                row.last() = rx;
            else
                row << cx << rx;
        }
        AppendRuns(line, cx, argb.width(), rx - cx, &row);
    };
    for (int y = 0; y < size.height(); ++y) {
        if (y < cy)
            windowRow(y);
        else if (y < by)
            windowRow(cy - 1);
        else
            windowRow(y - by + cy);
        bands.Row(y, row);
    }
    return bands.Finish(size.height());
}

}  // namespace SkinFitting
