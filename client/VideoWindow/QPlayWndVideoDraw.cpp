/*
 * Paints the sink's newest picture or a plain background, and passes size changes on to the sink.
 */
#include "VideoWindow/QPlayWndVideoDraw.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

QPlayWndVideoDraw::QPlayWndVideoDraw(QWidget* parent) : QWidget(parent), VideoSinkSurface(this)
{
    // Every pixel is painted here, so nothing below needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

QPlayWndVideoDraw::~QPlayWndVideoDraw() = default;

void QPlayWndVideoDraw::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    ++m_iPaintEvents;
    QPainter painter(this);
    // When PaintFrame returns false the whole area must be filled here, because the opaque
    // attribute stops Qt from clearing it first.
    if (!PaintFrame(painter, rect()))
        painter.fillRect(rect(), BackgroundColor());
}

void QPlayWndVideoDraw::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SetFrameSize(event->size());
}
