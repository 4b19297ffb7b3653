#include "Monitor/DeviceConfig/SilenceMessageBatch.h"

#include <utility>

#include "QWebBrowser/JavaScriptText.h"

QString SilenceMessageBatch::OneLine(QString text)
{
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

bool SilenceMessageBatch::Add(QString strJson)
{
    if (strJson.size() > kMaxMessageChars) {
        ++m_dropped;
        return false;
    }
    m_waitingChars += strJson.size();
    m_waiting.push_back(std::move(strJson));
    while (static_cast<int>(m_waiting.size()) > kMaxWaiting || m_waitingChars > kMaxWaitingChars) {
        m_waitingChars -= m_waiting.front().size();
        m_waiting.pop_front();
        ++m_dropped;
    }
    return true;
}

QString SilenceMessageBatch::TakeScript()
{
    // The calls one after the other: "pushMessage(...);pushMessage(...)" (one message gives
    // its call alone).
    QString script;
    while (!m_waiting.empty()) {
        const QString call = CallFor(m_waiting.front());
        if (!script.isEmpty() && script.size() + 1 + call.size() > kMaxScriptChars)
            break;
        if (!script.isEmpty())
            script += QLatin1Char(';');
        script += call;
        m_waitingChars -= m_waiting.front().size();
        m_waiting.pop_front();
    }
    return script;
}

int SilenceMessageBatch::TakeDropped()
{
    return std::exchange(m_dropped, 0);
}

QString SilenceMessageBatch::CallFor(const QString& strJson)
{
    return JavaScriptText::Call(QStringLiteral("pushMessage"),
                                {QStringLiteral("silenceMessage"), OneLine(strJson)});
}
