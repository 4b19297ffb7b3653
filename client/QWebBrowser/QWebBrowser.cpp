/*
 * Ties a web view, its page, its channel and the shared storage watch into one browser. Setup
 * wires them once and either creates a page or leaves m_pPage null; the other methods branch on
 * that pointer, so a browser without a page records addresses and scripts instead of passing them
 * to the engine. Calls from the page pass AdmitPageCall, which judges the address shown at that
 * moment. Load results meet in OnWebLoadFinished, which also completes a storage stop begun in
 * OnStorageOverBound.
 */
#include "QWebBrowser/QWebBrowser.h"

#include <QColor>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include "QWebBrowser/BrowserStorageWatch.h"
#include "QWebBrowser/CWebEnginePage.h"
#include "QWebBrowser/ChannelScript.h"
#include "QWebBrowser/WebOrigin.h"
#include "System/QSystem.h"
#include "desktop/UrlOpener.h"
#include "vtl/DPrintLog.h"

namespace {

// A page may try any number of names: only so many refusals are logged per load.
constexpr int kMaxRefusalTraces = 32;

// Setup reads this once for each browser; afterwards m_pPage decides, so a later change leaves
// existing browsers as they are.
bool g_bUseWebEngine = true;

desktop::UrlOpener* DesktopUrlOpener()
{
    // Made on first use and shared by the browsers that have no opener of their own.
    static desktop::UrlOpener opener;
    return &opener;
}

}  // namespace

QWebBrowser::QWebBrowser(QWidget* parent) : WebView(parent)
{
    Setup();
}

QWebBrowser::~QWebBrowser()
{
    // The page goes before the view, then the channel, then the object it publishes.
    if (m_pPage)
        BrowserStorageWatch::Instance().Close(this);
    // The gate calls back into this browser, so it is detached before the page and the channel are
    // torn down.
    m_native.SetCallGate(nullptr);
    delete m_pPage;
    m_pPage = nullptr;
    // As a child of this widget the channel would otherwise be deleted in the base destructor,
    // after the member m_native that it publishes is already destroyed.
    delete m_pChannel;
    m_pChannel = nullptr;
}

void QWebBrowser::UseWebEngine(bool bUse)
{
    g_bUseWebEngine = bUse;
}

bool QWebBrowser::UsesWebEngine()
{
    return g_bUseWebEngine;
}

void QWebBrowser::Setup()
{
    connect(this, &QWebEngineView::loadFinished, this, &QWebBrowser::OnWebLoadFinished);
    // Each load starts with an empty set, so a name refused during the previous load is logged
    // again.
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_refusedThisLoad.clear(); });
    m_native.SetCallGate([this](const QString& strName) { return AdmitPageCall(strName); });
    m_native.SetLog(&m_log);
    if (!g_bUseWebEngine) {
        // The channel still publishes "native" here, and the early return leaves m_pPage null,
        // which is how the other methods know there is no engine.
        m_pChannel = new QWebChannel(this);
        m_pChannel->registerObject(QStringLiteral("native"), &m_native);
        return;
    }

    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    const QString cacheFolder = QSystem::Instance()->strBrowserCache;
    // With no folder configured the profile keeps its own paths. The watch below reads the paths
    // back from the profile, so it must come after this step and covers either case.
    if (!cacheFolder.isEmpty()) {
        profile->setCachePath(cacheFolder);
        profile->setPersistentStoragePath(cacheFolder);
    }
    profile->setHttpCacheMaximumSize(BrowserStorageWatch::kHttpCacheBytes);
    BrowserStorageWatch& storage = BrowserStorageWatch::Instance();
    storage.Watch({profile->persistentStoragePath(), profile->cachePath()});
    m_pPage = new CWebEnginePage(profile, this);
    m_pPage->SetLog(&m_log);
    storage.Open(this);
    connect(&storage, &BrowserStorageWatch::SignalOverBound, this, &QWebBrowser::OnStorageOverBound);
    // Pages still load without it; they only have no "native". The page's own collection: the
    // engine gives a page's scripts to every render process it starts for it, also the one that
    // replaces a process that ended (the profile's go to a process once, when it first starts).
    ChannelScript::InstallInto(&m_pPage->scripts());
    // The trusted origins are looked up inside the check, at each call, and not captured once when
    // the browser is made.
    m_pPage->SetTrustCheck([](const QUrl& url) { return WebOrigin::IsTrusted(url, WebOrigin::Trusted()); });
    m_pPage->SetUrlOpener(DesktopUrlOpener());
    m_pChannel = new QWebChannel(this);
    // Registered before the page gets the channel, so a client that connects finds "native" among
    // the published objects.
    m_pChannel->registerObject(QStringLiteral("native"), &m_native);
    m_pPage->setWebChannel(m_pChannel);
    m_pPage->setBackgroundColor(QColor(255, 255, 255, 255));
    setPage(m_pPage);
    connect(m_pPage, &CWebEnginePage::SignalCertificateError, this, &QWebBrowser::SignalCertificateError);
    connect(m_pPage, &QWebEnginePage::windowCloseRequested, this, &QWebBrowser::OnClose);
}

bool QWebBrowser::IsTrustedPage() const
{
    return WebOrigin::IsTrusted(CurrentUrl(), WebOrigin::Trusted());
}

QUrl QWebBrowser::CurrentUrl() const
{
    return m_pPage ? m_pPage->url() : m_requestedUrl;
}

void QWebBrowser::SetUrlOpener(desktop::UrlOpener* pOpener)
{
    // A null opener brings back the desktop's. Without a page the call has no effect and nothing
    // is remembered.
    if (m_pPage)
        m_pPage->SetUrlOpener(pOpener ? pOpener : DesktopUrlOpener());
}

bool QWebBrowser::AdmitPageCall(const QString& strName)
{
    // Trust is worked out anew for each call, so a page that navigates to a foreign origin loses
    // it with no reset needed.
    if (IsTrustedPage())
        return true;
    // After 32 different names in one load, further new names are refused silently. The name is
    // recorded before the log budget is asked, so a line the budget drops is not tried again until
    // the next load.
    if (!m_refusedThisLoad.contains(strName) && m_refusedThisLoad.size() < kMaxRefusalTraces) {
        m_refusedThisLoad.insert(strName);
        if (m_log.Take())
            VTL_LOG("QWebBrowser::AdmitPageCall", 2, "[WEB ERR] refused, name[%s], url[%s]",
                    strName.left(64).toUtf8().constData(), PageLog::Cut(CurrentUrl().toDisplayString()).constData());
    }
    return false;
}

void QWebBrowser::OnClose()
{
    emit SgnCanClose();
}

void QWebBrowser::LoadUrl(QString strUrl)
{
    if (m_log.TakeOwn())
        VTL_LOG("QWebBrowser::LoadUrl", 2, "[WEB INFO], setUrl, this[%p], url[%s]", static_cast<void*>(this),
                PageLog::Cut(strUrl).constData());
    ResetRenderRestarts();
    // A shown notice is forgotten only here, when the program asks for an address.
    m_strShownNotice.clear();
    // Tolerant parsing repairs small mistakes: a space in the path becomes %20 and does not make
    // the address invalid.
    const QUrl url(strUrl, QUrl::TolerantMode);
    if (!m_pPage) {
        m_requestedUrl = url;
        // Without an engine loadStarted does not fire, so the refusals of the previous load are
        // cleared by hand.
        m_refusedThisLoad.clear();
        return;
    }
    m_pPage->setUrl(url);
}

void QWebBrowser::RunJavaScript(QString strCode)
{
    if (m_log.TakeOwn())
        VTL_LOG("QWebBrowser::RunJavaScript", 2, "[WEB INFO], runJavaScript, this[%p], scriptSource[%s]",
                static_cast<void*>(this), PageLog::Cut(strCode).constData());
    if (!m_pPage) {
        m_runScripts.append(strCode);
        return;
    }
    // The main world is the one the page's own scripts run in, so the code can call functions the
    // page defines.
    m_pPage->runJavaScript(strCode, QWebEngineScript::MainWorld);
}

QString QWebBrowser::StorageNotice()
{
    return tr("This page stored more than %1 MiB on this computer and was stopped. What it stored has been "
              "removed.")
        .arg(BrowserStorageWatch::kMaxBytes / (1024 * 1024));
}

QString QWebBrowser::EntriesNotice()
{
    return tr("This page stored more than %1 files and folders on this computer and was stopped. What it stored has "
              "been removed.")
        .arg(BrowserStorageWatch::kMaxEntries);
}

void QWebBrowser::OnStorageOverBound(qint64 bytes, qint64 entries)
{
    // The watch is one shared instance, so its signal reaches each connected browser, not only the
    // one whose page did the storing.
    if (!m_pPage)
        return;
    // Stopped for its entries only when its bytes were within their bound.
    const bool forEntries = bytes <= BrowserStorageWatch::kMaxBytes && entries > BrowserStorageWatch::kMaxEntries;
    if (m_log.TakeOwn())
        VTL_LOG("QWebBrowser::OnStorageOverBound", 6, "[WEB ERR] page stopped for %s, this[%p], url[%s]",
                forEntries ? "the number of entries it stored" : "what it stored", static_cast<void*>(this),
                PageLog::Cut(CurrentUrl().toDisplayString()).constData());
    m_pPage->triggerAction(QWebEnginePage::Stop);
    // Set before setHtml, because OnWebLoadFinished uses both values: it turns the coming notice
    // into the shown one and empties the folders.
    m_bStoppedForStorage = true;
    m_strComingNotice = forEntries ? EntriesNotice() : StorageNotice();
    // The notice is escaped because it is translated text: a "<" or "&" in a translation must show
    // as itself and not act as markup.
    m_pPage->setHtml(QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"></head>"
                                    "<body style=\"font-family: sans-serif; margin: 2em\"><p>%1</p></body></html>")
                         .arg(m_strComingNotice.toHtmlEscaped()));
}

void QWebBrowser::OnWebLoadFinished(bool val)
{
    // The page stopped for what it stored is gone once its notice is shown: what it wrote
    // meanwhile goes too.
    if (m_bStoppedForStorage) {
        // Cleared first, so one stop empties the folders once and later load results skip this
        // block.
        m_bStoppedForStorage = false;
        m_strShownNotice = m_strComingNotice;
        BrowserStorageWatch::Instance().Empty();
    }
    const QString pageUrl = CurrentUrl().toString();
    // One budget line is taken up front for whichever of the three outcomes follows, and the
    // address is converted only if that line will be written.
    const bool logged = m_log.TakeOwn();
    const QByteArray url = logged ? PageLog::Cut(pageUrl) : QByteArray();
    // A navigation kept out of the page ends as a failed load of the page still shown.
    if (m_pPage && m_pPage->TakeKeptOut() && !val) {
        if (logged)
            VTL_LOG("QWebBrowser::OnWebLoadFinished", 2, "[WEB INFO], navigation kept out, page stays, this[%p], url[%s]",
                static_cast<void*>(this), url.constData());
        // Neither signal goes out, since the page shown has not changed. TakeKeptOut is asked
        // before val in the condition, so it runs for successful loads too.
        return;
    }
    if (val) {
        if (logged)
            VTL_LOG("QWebBrowser::OnWebLoadFinished", 2, "[WEB INFO], loadFinished'slot, this[%p], val[%d], url[%s]",
                static_cast<void*>(this), 1, url.constData());
        emit SgnLoadEnd(200);
        return;
    }
    if (logged)
        VTL_LOG("QWebBrowser::OnWebLoadFinished", 2, "[WEB ERR], loadFinished'slot, this[%p], val[%d], url[%s]",
            static_cast<void*>(this), 0, url.constData());
    emit SgnLoadError(404, pageUrl, QString());
}

void QWebBrowser::showEvent(QShowEvent* event)
{
    // Naming QWidget explicitly steps over both WebView and the engine's view while keeping the
    // plain widget behaviour; hiding and closing do the same.
    if (m_pPage)
        WebView::showEvent(event);
    else
        QWidget::showEvent(event);
}

void QWebBrowser::hideEvent(QHideEvent* event)
{
    if (m_pPage)
        WebView::hideEvent(event);
    else
        QWidget::hideEvent(event);
}

void QWebBrowser::closeEvent(QCloseEvent* event)
{
    if (m_pPage)
        WebView::closeEvent(event);
    else
        QWidget::closeEvent(event);
}

void QWebBrowser::OnRenderRestartsExhausted()
{
    // Emitted directly and not through OnWebLoadFinished, so a pending storage stop is left
    // untouched.
    emit SgnLoadError(404, CurrentUrl().toString(), QString());
}
