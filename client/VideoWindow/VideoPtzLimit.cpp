/*
 * Flashes the edge named by the last report with two animations that run side by side, one for
 * opacity and one for ellipse depth. ShowLimit stores the direction, sets the key values and
 * starts both. The end of the depth animation calls StopAlarm, which clears the direction and
 * hides the widget again.
 */
#include "VideoWindow/VideoPtzLimit.h"

#include <QEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include "vtl/DPrintLog.h"

VideoPtzLimit::VideoPtzLimit(QWidget* parent) : PaintedOpacityWidget(parent, 0.0)
{
    m_pOpacityAnim = new QPropertyAnimation(this, "opacity", this);
    // The string must match the Q_PROPERTY name, through which each animation step calls SetWidth
    // and so repaints.
    m_pWidthAnim = new QPropertyAnimation(this, "m_iWidth", this);
    connect(m_pWidthAnim, &QPropertyAnimation::finished, this, &VideoPtzLimit::StopAlarm);
    // At rest the indicator is hidden (a shown one at opacity 0 would cost a paint with every
    // picture of the cell below it).
    hide();
}

VideoPtzLimit::~VideoPtzLimit() = default;

bool VideoPtzLimit::IsFlashing() const
{
    return m_pWidthAnim->state() != QAbstractAnimation::Stopped;
}

void VideoPtzLimit::ShowLimit(int iHorizontal, int iVertical)
{
    m_iHorizontal = iHorizontal;
    m_iVertical = iVertical;
    // During a flash (0, 0) lets the animations run on, but with both directions already cleared
    // the paint draws nothing.
    if (iHorizontal == 0 && iVertical == 0)
        return;
    m_pOpacityAnim->setDuration(kFlashMs);
    m_pWidthAnim->setDuration(kFlashMs);
    const bool running =
        m_pOpacityAnim->state() != QAbstractAnimation::Stopped && m_pWidthAnim->state() != QAbstractAnimation::Stopped;
    m_pOpacityAnim->setKeyValueAt(0.0, running ? Opacity() : 0.0);
    m_pOpacityAnim->setKeyValueAt(0.5, 1.0);
    m_pOpacityAnim->setKeyValueAt(1.0, 0.0);
    // A fresh flash has depth 10 at 250 ms, 20 at 500 ms and 0 again at 1000 ms.
    m_pWidthAnim->setKeyValueAt(0.0, running ? m_iWidth : 0);
    m_pWidthAnim->setKeyValueAt(0.5, kDepth);
    m_pWidthAnim->setKeyValueAt(1.0, 0);
    m_pOpacityAnim->start();
    m_pWidthAnim->start();
    // Comes after the starts, because the visibility depends on the depth animation's state.
    UpdateVisibility();
}

void VideoPtzLimit::SetHidden(int iHidden)
{
    m_iHidden = iHidden;
    UpdateVisibility();
}

void VideoPtzLimit::UpdateVisibility()
{
    setVisible(m_iHidden == 0 && IsFlashing());
    if (isVisible())
        raise();
}

void VideoPtzLimit::SetWidth(int iWidth)
{
    m_iWidth = iWidth;
    update();
}

void VideoPtzLimit::StopAlarm()
{
    m_iHorizontal = 0;
    m_iVertical = 0;
    update();
    // finished() is emitted once the animation has stopped, so IsFlashing is false here and the
    // widget gets hidden.
    UpdateVisibility();
}

bool VideoPtzLimit::event(QEvent* event)
{
    if (event->type() == QEvent::ZOrderChange)
        VTL_LOG("VideoPtzLimit::event", 2, "QEvent::ZOrderChange");
    return QWidget::event(event);
}

void VideoPtzLimit::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    BeginPaint(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor orange(249, 142, 11, 255);
    painter.setPen(QPen(orange, 1));
    painter.setBrush(orange);
    const int w = m_iWidth;
    const int W = width();
    const int H = height();
    // Half of each ellipse lies outside the widget and is clipped: at w = 20 the left one spans x
    // from -20 to 20 and shows 20 pixels.
    if (m_iHorizontal == 1)
        painter.drawEllipse(-w, 0, 2 * w, H);
    else if (m_iHorizontal == -1)
        painter.drawEllipse(W - w, 0, 2 * w, H);
    if (m_iVertical == -1)
        painter.drawEllipse(0, -w, W, 2 * w);
    else if (m_iVertical == 1)
        painter.drawEllipse(0, H - w, W, 2 * w);
}
