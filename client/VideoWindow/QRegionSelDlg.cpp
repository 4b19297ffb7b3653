/*
 * Draws a red outline and cuts the widget's shape down to it, so whatever lies inside stays
 * visible.
 */
#include "VideoWindow/QRegionSelDlg.h"

#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

QRegionSelDlg::QRegionSelDlg(QWidget* parent) : QWidget(parent) {}

void QRegionSelDlg::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setPen(Qt::red);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void QRegionSelDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Recomputed on each resize, because a mask does not follow the widget's size.
    setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(1, 1, -1, -1))));
}
