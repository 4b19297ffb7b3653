/*
 * Shows the recording time with a blinking dot and the talk text, both driven by one timer.
 * SetRecording and SetTalking store the state and let UpdateTimer keep the timer going while at
 * least one is on. Each tick advances the count, flips the talk colour and repaints. At the
 * recording limit the label only emits a signal; the count runs on until SetRecording is called.
 */
#include "VideoWindow/VideoStatusLabel.h"

#include <QPainter>
#include <QTextOption>
#include <QTimer>

#include "Common/QCommon.h"
#include "System/QSystem.h"

VideoStatusLabel::VideoStatusLabel(QWidget* parent, int iWindowIndex) : QWidget(parent), m_iWindowIndex(iWindowIndex)
{
    setFixedSize(140, 20);
    setAttribute(Qt::WA_TranslucentBackground);
    m_imgRedDot = *QCommon::Instance()->GetLocalPic(QLatin1String(kRedDot));
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &VideoStatusLabel::OnTimeOut);
}

VideoStatusLabel::~VideoStatusLabel() = default;

void VideoStatusLabel::SetRecording(bool bRecording)
{
    m_bRecording = bRecording;
    // Reset on every call, so repeating the same value also starts the count again.
    m_iSeconds = 0;
    UpdateTimer();
    update();
}

void VideoStatusLabel::SetTalking(bool bTalking)
{
    m_bTalking = bTalking;
    m_bBlink = false;
    UpdateTimer();
    update();
}

void VideoStatusLabel::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

bool VideoStatusLabel::IsTicking() const
{
    return m_pTimer->isActive();
}

void VideoStatusLabel::UpdateTimer()
{
    if (m_bRecording || m_bTalking) {
        // A running timer is left alone: restarting it when talk begins would delay the next tick
        // and with it the recording count.
        if (!m_pTimer->isActive())
            m_pTimer->start(kTickMs);
    } else if (m_pTimer->isActive()) {
        m_pTimer->stop();
    }
}

void VideoStatusLabel::OnTimeOut()
{
    if (m_bRecording) {
        ++m_iSeconds;
        // Tested for equality, so the signal goes out once per recording: with a limit of 60, on
        // the 60th tick. A limit of 0 sends none, as the count is already 1 at the first test.
        if (m_iSeconds == QSystem::Instance()->MaxRecordTime)
            Q_EMIT SignalStopRecord(m_iWindowIndex);
    }
    if (m_bTalking)
        m_bBlink = !m_bBlink;
    update();
}

void VideoStatusLabel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setPen(m_color);
    const QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    const QString talking = tr("Talking");
    if (m_bRecording) {
        // The dot is drawn at even counts and left out at odd ones, so it blinks in step with the
        // time.
        if (m_iSeconds % 2 == 0)
            painter.drawImage(QRect(4, 4, 12, 12), m_imgRedDot);
        painter.drawText(QRectF(23, 0, 56, 20), QCommon::FormatSeconds(m_iSeconds), option);
        if (m_bTalking) {
            painter.setPen(m_bBlink ? QColor(Qt::red) : QColor(Qt::white));
            painter.drawText(QRectF(84, 0, 53, 20), talking, option);
        }
    } else if (m_bTalking) {
        // Without a recording there is no dot or time to clear, so the text starts near the left
        // edge.
        painter.setPen(m_bBlink ? QColor(Qt::red) : QColor(Qt::white));
        painter.drawText(QRectF(5, 0, 130, 20), talking, option);
    }
}
