/*
 * Answers the web engine's questions about a page: whether to load an address, accept a
 * certificate or create a window. Main-frame addresses pass the trust check and a verdict; new
 * windows pass a budget first, then report their target back through a catcher to
 * OnNewWindowTarget. Both paths can end in OpenOutside, and the log lines draw on one shared
 * allowance. The trust check and the opener have to be set beforehand, as without them no address
 * is trusted and none is opened outside.
 */
#include "QWebBrowser/CWebEnginePage.h"

#include <QWebEngineCertificateError>

#include "Common/AppClock.h"
#include "QWebBrowser/NewWindowCatcher.h"
#include "QWebBrowser/WebOrigin.h"
#include "desktop/UrlOpener.h"
#include "vtl/DPrintLog.h"

CWebEnginePage::CWebEnginePage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

CWebEnginePage::~CWebEnginePage() = default;

void CWebEnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                              int lineNumber, const QString& sourceID)
{
    // Asked before the texts are cut, so a page flooding its console costs little once the
    // allowance is used up.
    if (!Log().Take())
        return;
    const bool serious = level != InfoMessageLevel;
    VTL_LOG("CWebEnginePage::javaScriptConsoleMessage", serious ? 4 : 2, "[WEB CONSOLE] level[%d], source[%s:%d], %s",
            static_cast<int>(level), PageLog::Cut(sourceID).constData(), lineNumber, PageLog::Cut(message).constData());
}

void CWebEnginePage::SetTrustCheck(TrustCheck check)
{
    m_trustCheck = std::move(check);
}

void CWebEnginePage::SetUrlOpener(desktop::UrlOpener* pOpener)
{
    m_pUrlOpener = pOpener;
}

// Testing m_trustCheck first matters: calling an empty std::function throws, whereas here a
// missing check simply gives false.
bool CWebEnginePage::IsTrusted(const QUrl& url) const
{
    return m_trustCheck && m_trustCheck(url);
}

bool CWebEnginePage::certificateError(const QWebEngineCertificateError& certificateError)
{
    emit SignalCertificateError(CWebEngineCertificateError(static_cast<int>(certificateError.error()),
                                                           certificateError.url(), certificateError.isOverridable(),
                                                           certificateError.errorDescription()));
    // The base class answers false, which rejects the certificate; receivers of the signal are
    // told of the error but can't change this answer.
    return QWebEnginePage::certificateError(certificateError);
}

// Reads and resets in one step: after a refused navigation the first call gives true and a second
// gives false.
bool CWebEnginePage::TakeKeptOut()
{
    const bool keptOut = m_bKeptOut;
    m_bKeptOut = false;
    return keptOut;
}

bool CWebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Returning here also leaves m_bKeptOut alone, so a sub-frame's navigation can't overwrite
    // what is noted about the main frame.
    if (!isMainFrame)
        return true;
    const WebOrigin::Verdict verdict = WebOrigin::JudgeMainFrame(IsTrusted(url), type);
    // Written for every main-frame verdict, so a navigation that loads also clears a true left by
    // an earlier one that nobody asked about.
    m_bKeptOut = verdict != WebOrigin::Verdict::kLoad;
    switch (verdict) {
    case WebOrigin::Verdict::kLoad:
        return true;
    case WebOrigin::Verdict::kOpenOutside:
        OpenOutside(url);
        return false;
    case WebOrigin::Verdict::kRefuse:
        break;
    }
    if (Log().Take())
        VTL_LOG("CWebEnginePage::acceptNavigationRequest", 2, "[WEB ERR] navigation refused, type[%d], url[%s]",
                static_cast<int>(type), PageLog::Cut(url.toDisplayString()).constData());
    return false;
}

void CWebEnginePage::NoteUserGesture()
{
    // The same monotonic clock as in createWindow, so the budget compares like with like even when
    // the system time is changed.
    m_windowBudget.NoteGesture(AppClock::Instance().MonotonicMs());
}

QWebEnginePage* CWebEnginePage::createWindow(WebWindowType /*type*/)
{
    // Take comes before the catcher is made, so a refused request allocates nothing; the null
    // returned tells the engine that there is no window.
    if (!m_windowBudget.Take(AppClock::Instance().MonotonicMs())) {
        ++m_iRefusedWindows;
        if (Log().Take())
            VTL_LOG("CWebEnginePage::createWindow", 4, "[WEB ERR] new window refused: none allowed without a gesture, "
                    "page[%s]", PageLog::Cut(url().toDisplayString()).constData());
        return nullptr;
    }
    // Each allowed window gets its catcher (the budget bounds how many there are); a catcher
    // goes once it reported, or with this page.
    auto* catcher = new NewWindowCatcher(profile(), this);
    // Queued, so that loading the target or calling the opener happens from the event loop and not
    // inside the catcher's own emission.
    connect(catcher, &NewWindowCatcher::SignalTarget, this, &CWebEnginePage::OnNewWindowTarget, Qt::QueuedConnection);
    return catcher;
}

void CWebEnginePage::OnNewWindowTarget(const QUrl& url, const QUrl& initiator)
{
    // A window asked for by a foreign frame never brings a trusted page into this one.
    if (IsTrusted(url) && IsTrusted(initiator)) {
        setUrl(url);
        return;
    }
    OpenOutside(url);
}

void CWebEnginePage::OpenOutside(const QUrl& url)
{
    // With no opener set the test stops at the null pointer, opened is false and the line logged
    // says the address was not opened.
    const bool opened = m_pUrlOpener && m_pUrlOpener->OpenWebAddress(url);
    if (Log().Take())
        VTL_LOG("CWebEnginePage::OpenOutside", 2, "%s, url[%s]",
                opened ? "[WEB INFO] opened outside" : "[WEB ERR] not opened outside",
                PageLog::Cut(url.toDisplayString()).constData());
}
