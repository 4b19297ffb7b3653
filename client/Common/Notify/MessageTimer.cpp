#include "Common/Notify/MessageTimer.h"

#include <QTimer>

MessageTimer::MessageTimer(QString strUrl) : m_strUrl(std::move(strUrl)), m_pTimer(new QTimer())
{
    // One request again, not one every period: the pop-up drops the timer with the next answer,
    // and a timer that fired once has nothing more to do.
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &MessageTimer::OnTimeOut);
}

MessageTimer::~MessageTimer()
{
    if (m_pTimer->isActive())
        m_pTimer->stop();
    delete m_pTimer;
}

void MessageTimer::Start(int iSeconds)
{
    m_pTimer->start(iSeconds * 1000);
}

void MessageTimer::Stop()
{
    m_pTimer->stop();
}

void MessageTimer::OnTimeOut()
{
    emit SignalReGetPicture(m_strUrl);
}
