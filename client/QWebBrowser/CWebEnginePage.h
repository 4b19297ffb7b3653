#pragma once
// The program's web page: reports certificate errors (never overriding one), keeps the main
// frame on trusted pages and sends new windows where they belong.
//
// Main-frame navigations follow WebOrigin::JudgeMainFrame: a link to a foreign origin is
// handed to the URL opener (the system's browser, http and https only) and the page stays;
// any other navigation to a foreign origin that the program did not ask for is refused and
// logged. A request for a new window is answered with a throw-away page (NewWindowCatcher)
// that learns the target and the frame that asked: a trusted target asked for by a trusted
// frame loads in this page; a foreign target, or any target a foreign frame asked for (a page
// reached from a foreign frame is not trusted), goes to the URL opener. New windows are
// counted (NewWindowBudget): one for each gesture of a person in the view, a few in all
// without one; past that a request is refused and logged. Sub-frames navigate freely: they
// never reach the channel.
//
// What the page and its frames (of any origin) write to their console goes to the program's
// log as "[WEB CONSOLE]" lines (errors and warnings at level 4, the rest at 2). Every line this
// page logs (console, refused navigations and windows, links opened outside) passes the page's
// PageLog: each text cut, at most so many lines a minute for the whole page, one line saying
// how many were dropped (the next minute's first line, or the page's end).
//
// GUI thread only.
#include <QUrl>
#include <QWebEnginePage>
#include <functional>

#include "QWebBrowser/CWebEngineCertificateError.h"
#include "QWebBrowser/NewWindowBudget.h"
#include "QWebBrowser/PageLog.h"

namespace desktop {
class UrlOpener;
}
class NewWindowCatcher;

class CWebEnginePage : public QWebEnginePage {
    Q_OBJECT
public:
    // Whether an address is of a trusted origin.
    using TrustCheck = std::function<bool(const QUrl& url)>;

    CWebEnginePage(QWebEngineProfile* profile, QObject* parent);
    ~CWebEnginePage() override;

    // Without a check every origin is foreign.
    void SetTrustCheck(TrustCheck check);
    // Not owned; without one, foreign links and windows are only refused.
    void SetUrlOpener(desktop::UrlOpener* pOpener);
    // A person pressed a mouse button or a key in the view (the view reports it).
    void NoteUserGesture();
    // Whether the last main-frame navigation was kept out of the page (refused or opened
    // outside); asking clears it. The engine reports such a navigation as a failed load
    // although the page shown stays as it was.
    bool TakeKeptOut();
    // How many new windows this page was refused (each is logged too).
    int RefusedWindows() const { return m_iRefusedWindows; }
    // The page's log budget: the browser's (shared with its channel and dialog), set before
    // the page loads; not owned. Without one the page has its own.
    void SetLog(PageLog* pLog) { m_pLog = pLog; }
    PageLog& Log() { return m_pLog ? *m_pLog : m_ownLog; }

Q_SIGNALS:
    void SignalCertificateError(CWebEngineCertificateError certificateError);

protected:
    bool certificateError(const QWebEngineCertificateError& certificateError) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    bool IsTrusted(const QUrl& url) const;
    void OnNewWindowTarget(const QUrl& url, const QUrl& initiator);
    void OpenOutside(const QUrl& url);

    TrustCheck m_trustCheck;
    desktop::UrlOpener* m_pUrlOpener = nullptr;
    bool m_bKeptOut = false;
    NewWindowBudget m_windowBudget;
    int m_iRefusedWindows = 0;
    PageLog m_ownLog;
    PageLog* m_pLog = nullptr;
};
