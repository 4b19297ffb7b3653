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
    out.fill(Qt::transparent);
    if (picture.isNull())
        return out;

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

    QPainter painter(&out);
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

// The runs of one row whose alpha reaches the threshold, as [start, end) pairs.
void RowRuns(const QImage& image, int y, QVector<int>* runs)
{
    runs->clear();
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int w = image.width();
    int x = 0;
    while (x < w) {
        while (x < w && qAlpha(line[x]) < 128)
            ++x;
        if (x == w)
            break;
        const int start = x;
        while (x < w && qAlpha(line[x]) >= 128)
            ++x;
        runs->append(start);
        runs->append(x);
    }
}

}  // namespace

QRegion AlphaMask(const QImage& image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return QRegion();
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied ||
                                image.format() == QImage::Format_ARGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Equal neighbouring rows become one band, so a stretched skin (whose middle rows are all
    // alike) gives a few rectangles instead of one per row.
    QVector<QRect> rects;
    QVector<int> band;
    QVector<int> row;
    int bandTop = 0;
    const auto flush = [&](int bandBottom) {
        for (int i = 0; i + 1 < band.size(); i += 2)
            rects.append(QRect(band[i], bandTop, band[i + 1] - band[i], bandBottom - bandTop));
    };
    for (int y = 0; y < argb.height(); ++y) {
        RowRuns(argb, y, &row);
        if (y == 0) {
            band = row;
            continue;
        }
        if (row != band) {
            flush(y);
            band = row;
            bandTop = y;
        }
    }
    flush(argb.height());
    QRegion region;
    if (!rects.isEmpty())
        region.setRects(rects.constData(), rects.size());
    return region;
}

}  // namespace SkinFitting
