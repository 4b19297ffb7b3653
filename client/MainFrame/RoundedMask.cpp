#include "MainFrame/RoundedMask.h"

#include <QBitmap>
#include <QPainter>
#include <QRect>

namespace {

// Draws the rounded rectangle of `size` into `bitmap`, whose top-left pixel stands at `origin`
// of that rectangle.
void DrawRounded(QBitmap* bitmap, const QSize& size, int xRadius, int yRadius, const QPoint& origin) {
    bitmap->fill(Qt::color0);
    QPainter painter(bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-origin);
    painter.setPen(Qt::color1);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(0, 0, size.width(), size.height(), xRadius, yRadius, Qt::AbsoluteSize);
}

QRegion DrawnWhole(const QSize& size, int xRadius, int yRadius) {
    QBitmap bitmap(size);
    DrawRounded(&bitmap, size, xRadius, yRadius, QPoint(0, 0));
    return QRegion(bitmap);
}

}  // namespace

QRegion RoundedMask::For(const QSize& size, int xRadius, int yRadius) {
    if (size.isEmpty())
        return QRegion();
    const QRect whole(QPoint(0, 0), size);
    if (xRadius <= 0 || yRadius <= 0)
        return QRegion(whole);
    // A corner's arc and its antialiased edge lie within radius + 1 pixels of the corner; the
    // corner tiles are a little larger. Beyond them every pixel lies wholly inside.
    const QSize corner(xRadius + 2, yRadius + 2);
    if (size.width() < 2 * corner.width() || size.height() < 2 * corner.height())
        return DrawnWhole(size, xRadius, yRadius);
    QRegion mask(whole);
    QBitmap tile(corner);
    const int right = size.width() - corner.width();
    const int bottom = size.height() - corner.height();
    for (const QPoint& origin : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        DrawRounded(&tile, size, xRadius, yRadius, origin);
        mask -= QRegion(QRect(origin, corner));
        mask += QRegion(tile).translated(origin);
    }
    return mask;
}
