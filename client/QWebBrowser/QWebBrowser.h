#pragma once
// QWebBrowser: the embedded browser every web-page dialog holds. A web view with the program's
// page on the process's default profile (storage in the browser-cache folder), the channel
// script, and one channel object, "native", through which trusted pages reach the dialog
// (IJavaScriptBackend).
//
// Trust: a page is trusted when its top frame's address is of a trusted origin (WebOrigin).
// Any page loads and shows, but only a trusted one is served by "native"; a refused call is
// logged once per load and call name ("[WEB ERR] refused"). Navigation and new windows follow
// CWebEnginePage; links and windows to foreign origins go to the URL opener.
//
// Load results become SgnLoadEnd(200) or SgnLoadError(404, url, ""), whatever the cause; a
// page whose render process ended is loaded again, and when that happened too often
// (WebView) the load is reported failed the same way.
//
// A program that cannot run the web engine (the offscreen platform: tests) switches it off with
// UseWebEngine(false) before making browsers: such a browser has its channel object but no page;
// it keeps the address it was asked to load and the scripts it was asked to run, and reports
// load results only when told (OnWebLoadFinished).
//
// What pages store stays within BrowserStorageWatch's bound: the profile's folders are watched
// while a browser with a page exists; past the bound the page is stopped and a notice shown in
// its place (StorageNotice, or EntriesNotice when it was the number of entries), and the folders
// are emptied again once the page is gone. The browser's own lines about its page (loads asked
// for, scripts run, load results, the stop) pass the page log's own budget (PageLog::TakeOwn).
//
// GUI thread only.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "QWebBrowser/CWebEngineCertificateError.h"
#include "QWebBrowser/WebView.h"
#include "QWebBrowser/PageLog.h"
#include "QWebBrowser/native.h"

class CWebEnginePage;
class QWebChannel;
namespace desktop {
class UrlOpener;
}

class QWebBrowser : public WebView {
    Q_OBJECT
    // The notice shown in place of a page stopped for what it stored; empty while none is shown.
    Q_PROPERTY(QString storageNotice READ ShownStorageNotice)
public:
    explicit QWebBrowser(QWidget* parent);
    ~QWebBrowser() override;

    // The channel object (the hosting dialog sets itself as its backend).
    native& Native() { return m_native; }
    // The page's log budget: every line about the page, its channel and its dialog passes it.
    PageLog& Log() { return m_log; }
    CWebEnginePage* Page() const { return m_pPage; }
    QWebChannel* Channel() const { return m_pChannel; }

    // Whether the page shown now may be served by "native".
    bool IsTrustedPage() const;
    // Where foreign links and windows go; not owned. By default the desktop's own.
    void SetUrlOpener(desktop::UrlOpener* pOpener);
    // The address of the page shown (or, without the engine, last asked for).
    QUrl CurrentUrl() const;

    // Whether browsers made from now on run the web engine (true by default).
    static void UseWebEngine(bool bUse);
    static bool UsesWebEngine();
    // Without the engine: every script this browser was asked to run, in order.
    QStringList RunScripts() const { return m_runScripts; }
    // The text shown in place of a page stopped for what it stored.
    static QString StorageNotice();
    // The text shown in place of a page stopped for the number of entries it stored.
    static QString EntriesNotice();
    QString ShownStorageNotice() const { return m_strShownNotice; }

Q_SIGNALS:
    void SgnCanClose();
    void SgnLoadEnd(int nHttpStatusCode);
    void SgnLoadError(int nCode, QString strUrl, QString QErrorText);
    void SignalCertificateError(CWebEngineCertificateError certificateError);

public Q_SLOTS:
    void OnClose();
    virtual void LoadUrl(QString strUrl);
    virtual void RunJavaScript(QString strCode);
    virtual void OnWebLoadFinished(bool val);

protected:
    void OnRenderRestartsExhausted() override;
    // Without the engine the view's own handling (which would make a page) is skipped.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Setup();
    // The gate of "native": the page must be trusted; a refusal is logged once per load and name.
    bool AdmitPageCall(const QString& strName);
    // The pages stored more than the bound: the page is stopped and the notice shown.
    void OnStorageOverBound(qint64 bytes, qint64 entries);

    PageLog m_log;  // before the channel object and the page that use it
    native m_native;
    QWebChannel* m_pChannel = nullptr;
    CWebEnginePage* m_pPage = nullptr;
    QSet<QString> m_refusedThisLoad;  // names already logged as refused since the load began
    // Without the engine: the address last asked for and the scripts asked to run.
    QUrl m_requestedUrl;
    QStringList m_runScripts;
    bool m_bStoppedForStorage = false;  // the notice is on its way; the folders are emptied once it is shown
    QString m_strComingNotice;          // the notice on its way
    QString m_strShownNotice;
};
