#include "QWebBrowser/NewWindowCatcher.h"

NewWindowCatcher::NewWindowCatcher(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
}

bool NewWindowCatcher::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/, bool isMainFrame)
{
    if (isMainFrame && !m_bCaught) {
        m_bCaught = true;
        emit SignalTarget(url);
        // The engine is still inside this call: the page goes once it has returned.
        deleteLater();
    }
    return false;
}
