/*
 * Pulses a frame around the cell with an endlessly looping opacity animation. The setters each
 * store one condition and call UpdateState, which combines all three. It starts or stops the
 * animation together with showing or hiding the widget, so no pulse runs unseen behind a hidden
 * frame.
 */
#include "VideoWindow/VideoRedAlarm.h"

#include <QPainter>
#include <QPropertyAnimation>

VideoRedAlarm::VideoRedAlarm(QWidget* parent) : PaintedOpacityWidget(parent, 1.0)
{
    m_pAnimation = new QPropertyAnimation(this, "opacity", this);
    m_pAnimation->setDuration(1000);
    m_pAnimation->setKeyValueAt(0.0, 1.0);
    m_pAnimation->setKeyValueAt(0.5, 0.0);
    m_pAnimation->setKeyValueAt(1.0, 1.0);
    // -1 loops until stop() is called; the first and last key values are equal, so the rounds join
    // without a jump.
    m_pAnimation->setLoopCount(-1);
    hide();
}

VideoRedAlarm::~VideoRedAlarm() = default;

void VideoRedAlarm::SetEnable(bool bEnable)
{
    m_bEnable = bEnable;
    UpdateState();
}

void VideoRedAlarm::SetHidden(int iHidden)
{
    m_iHidden = iHidden;
    UpdateState();
}

void VideoRedAlarm::StartFlash()
{
    m_bAlarm = true;
    UpdateState();
}

void VideoRedAlarm::StopFlash()
{
    m_bAlarm = false;
    UpdateState();
}

bool VideoRedAlarm::IsPulsing() const
{
    return m_pAnimation->state() == QAbstractAnimation::Running;
}

void VideoRedAlarm::UpdateState()
{
    if (m_bEnable && m_iHidden == 0 && m_bAlarm) {
        // A repeated alarm finds the animation running and leaves the pulse in its rhythm.
        if (m_pAnimation->state() != QAbstractAnimation::Running)
            m_pAnimation->start();
        show();
        raise();
    } else {
        if (m_pAnimation->state() != QAbstractAnimation::Stopped)
            m_pAnimation->stop();
        hide();
    }
}

bool VideoRedAlarm::event(QEvent* event)
{
    return QWidget::event(event);
}

void VideoRedAlarm::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    BeginPaint(painter);
    painter.setPen(QPen(QColor(249, 142, 11, 255), 6));
    painter.setBrush(Qt::NoBrush);
    // The 6-pixel pen is centred on the widget's edge, so about 3 pixels show inside and the rest
    // is clipped.
    painter.drawRect(0, 0, width(), height());
}
