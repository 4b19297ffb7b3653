/*
 * Shows a web page in the shared dialog and feeds it device messages. PushSilenceMessage collects
 * them in m_silenceMessages, and RunSilenceMessages turns them into scripts for the browser,
 * queuing itself again while any are left. Questions from the page arrive through OnQuery, which
 * answers one name from the application's organisation list and leaves the rest to the base
 * dialog.
 */
#include "Monitor/DeviceConfig/DeviceConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <array>
#include <memory>
#include <utility>

#include "Common/QCommon.h"
#include "MainFrame/QGRTClientApp.h"
#include "QWebBrowser/QWebBrowser.h"
#include "vtl/DPrintLog.h"

DeviceConfig::DeviceConfig(QWidget* parent) : CommonJSLoadDlg(parent, false, false)
{
    setObjectName(QStringLiteral("DeviceConfig"));
    SetDrawBorder(false);
}

void DeviceConfig::LoadPage()
{
    LoadUrl(QCommon::GetWebPageUrl(0));
}

QString DeviceConfig::SilenceMessageScript(const QString& strJson)
{
    // Equals the script of a batch of one, which gets no try around its call.
    return SilenceMessageBatch::CallFor(strJson);
}

void DeviceConfig::PushSilenceMessage(QString strJson)
{
    m_silenceMessages.Add(std::move(strJson));
    if (m_bSilenceMessagesQueued)
        return;
    m_bSilenceMessagesQueued = true;
    QMetaObject::invokeMethod(this, &DeviceConfig::RunSilenceMessages, Qt::QueuedConnection);
}

void DeviceConfig::RunSilenceMessages()
{
    // Cleared before the work, so that a message pushed later queues a new run.
    m_bSilenceMessagesQueued = false;
    // Reading the count also sets it to zero, so each drop is logged once.
    if (const int dropped = m_silenceMessages.TakeDropped())
        VTL_LOG("DeviceConfig::PushSilenceMessage", 4, "%d device messages dropped (too long, or too many waiting)",
                dropped);
    const QString script = m_silenceMessages.TakeScript();
    if (!script.isEmpty())
        Browser()->RunJavaScript(script);
    // What did not fit this turn's script goes in the next turn, after what else waits.
    if (!m_silenceMessages.IsEmpty()) {
        // For example, 40 messages of 16384 characters without line breaks need more than one run,
        // as 32 of them fill the 524288 characters of a script before any call text is added.
        m_bSilenceMessagesQueued = true;
        QMetaObject::invokeMethod(this, &DeviceConfig::RunSilenceMessages, Qt::QueuedConnection);
    }
}

void DeviceConfig::WhenLoadEnds(std::function<void()> ended)
{
    // One call for whichever result comes first; both connections go with it.
    struct Once {
        std::array<QMetaObject::Connection, 2> connections;
        std::function<void()> ended;
    };
    // Shared by both connected lambdas, so whichever fires first can disconnect the other as well.
    auto once = std::make_shared<Once>();
    once->ended = std::move(ended);
    const auto fire = [once] {
        for (const QMetaObject::Connection& connection : once->connections)
            QObject::disconnect(connection);
        // Moved out and cleared before the call, so a second entry finds nothing to run and the
        // callback may itself ask for the next load.
        std::function<void()> ended = std::move(once->ended);
        once->ended = nullptr;
        if (ended)
            ended();
    };
    // With the dialog as context, both connections end when it is destroyed and the callback is
    // then never called.
    once->connections[0] = connect(Browser(), &QWebBrowser::SgnLoadEnd, this, [fire](int) { fire(); });
    once->connections[1] =
        connect(Browser(), &QWebBrowser::SgnLoadError, this, [fire](int, const QString&, const QString&) { fire(); });
}

QString DeviceConfig::CorpInfoJson(const std::vector<ZRLogic::CorpInfo_t>& corps, const QString& corpId)
{
    const std::string id = corpId.toStdString();
    for (const ZRLogic::CorpInfo_t& corp : corps) {
        if (corp.strCorpId != id)
            continue;
        QJsonObject info;
        info.insert(QStringLiteral("corpId"), QString::fromStdString(corp.strCorpId));
        info.insert(QStringLiteral("corpName"), QString::fromStdString(corp.strCorpName));
        info.insert(QStringLiteral("corpIcon"), QString::fromStdString(corp.strCorpIcon));
        return SilenceMessageBatch::OneLine(QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact)));
    }
    // An unknown or not yet listed organisation gives an empty text, which OnQuery passes on as
    // the answer.
    return QString();
}

void DeviceConfig::OnQuery(const QString& name, const QString& param, QString& result)
{
    if (name == QLatin1String("GetCurCorpInfo")) {
        result = CorpInfoJson(theClientApp.m_vecCorpInfo, theClientApp.m_strCurCorpId);
        return;
    }
    CommonJSLoadDlg::OnQuery(name, param, result);
}
