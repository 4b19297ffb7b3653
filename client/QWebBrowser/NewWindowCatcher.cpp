#include "QWebBrowser/NewWindowCatcher.h"

#include <QWebEngineUrlRequestInfo>

NewWindowCatcher::NewWindowCatcher(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    m_pInterceptor = new Interceptor(this);
    setUrlRequestInterceptor(m_pInterceptor);
}

bool NewWindowCatcher::acceptNavigationRequest(const QUrl& /*url*/, NavigationType /*type*/, bool isMainFrame)
{
    // Only the first main-frame navigation goes on, as far as its request, which the
    // interceptor stops: that is where the engine names the frame that opened the window.
    if (!isMainFrame || m_bStarted || m_bCaught)
        return false;
    m_bStarted = true;
    // The engine gave this page the new window's contents after it was made: the interceptor
    // is set again on what the page is now.
    setUrlRequestInterceptor(m_pInterceptor);
    return true;
}

void NewWindowCatcher::Interceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    info.block(true);
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        m_pCatcher->Report(info.requestUrl(), info.initiator());
}

void NewWindowCatcher::Report(const QUrl& url, const QUrl& initiator)
{
    if (m_bCaught)
        return;
    m_bCaught = true;
    emit SignalTarget(url, initiator);
    // The engine is still inside its call: the page goes once it has returned.
    deleteLater();
}
