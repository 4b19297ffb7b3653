#include "Monitor/DeviceConfig/SilenceMessageBatch.h"

#include <cstring>
#include <utility>

#include "QWebBrowser/JavaScriptText.h"

const int SilenceMessageBatch::kGuardChars = static_cast<int>(std::strlen(kTry) + std::strlen(kCatch));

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
    QStringList calls;
    int chars = 0;
    while (!m_waiting.empty()) {
        QString call = CallFor(m_waiting.front());
        const int size = call.size() + kGuardChars;
        if (!calls.isEmpty() && chars + size > kMaxScriptChars)
            break;
        chars += size;
        calls << std::move(call);
        m_waitingChars -= m_waiting.front().size();
        m_waiting.pop_front();
    }
    return ScriptOfCalls(calls);
}

int SilenceMessageBatch::TakeDropped()
{
    return std::exchange(m_dropped, 0);
}

QString SilenceMessageBatch::ScriptFor(const QStringList& messages)
{
    QStringList calls;
    for (const QString& message : messages)
        calls << CallFor(message);
    return ScriptOfCalls(calls);
}

QString SilenceMessageBatch::ScriptOfCalls(const QStringList& calls)
{
    if (calls.size() == 1)
        return calls.first();
    // Each call in a try of its own: one the page fails does not keep the others from it. Its
    // error is thrown again in a task of its own, so the page's console still shows it (and a
    // page without a working setTimeout loses only that).
    QString script;
    for (const QString& call : calls)
        script += QLatin1String(kTry) + call + QLatin1String(kCatch);
    return script;
}

QString SilenceMessageBatch::CallFor(const QString& strJson)
{
    return JavaScriptText::Call(QStringLiteral("pushMessage"),
                                {QStringLiteral("silenceMessage"), OneLine(strJson)});
}
