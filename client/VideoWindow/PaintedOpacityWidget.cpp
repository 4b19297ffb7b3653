/*
 * Keeps an opacity clamped to 0..1, schedules a repaint when it is set, and hands it to painters.
 */
#include "VideoWindow/PaintedOpacityWidget.h"

#include <QPainter>

PaintedOpacityWidget::PaintedOpacityWidget(QWidget* parent, qreal dOpacity)
    : QWidget(parent), m_dOpacity(qBound<qreal>(0.0, dOpacity, 1.0))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PaintedOpacityWidget::SetOpacity(qreal dOpacity)
{
    m_dOpacity = qBound<qreal>(0.0, dOpacity, 1.0);
    update();
}

void PaintedOpacityWidget::BeginPaint(QPainter& painter) const
{
    // Affects only what is drawn afterwards, so call it before drawing.
    painter.setOpacity(m_dOpacity);
}
