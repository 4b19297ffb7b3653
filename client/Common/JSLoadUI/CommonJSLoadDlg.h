#pragma once
// CommonJSLoadDlg: the skinned dialog that hosts one embedded web page: an optional title bar,
// the browser (QWebBrowser), the tip page that replaces the browser after a failed load, and an
// optional loading layer. It is the backend of its browser's "native": it answers the page's
// queries (OnQuery, CommonJSLoadDlgQuery.cpp) and sends its pass-through requests to the cloud
// through the user manager; each answer is pushed back into the page as a dispatch of the page's
// store ("onMessageCallback"). A dialog relays only the answers to requests it sent itself.
//
// Threads: OnLogicEvent and OnNotifyEvent run on the logic library's bus thread; OnLogicEvent
// only picks the dialog's own answers and emits a queued signal. Everything else runs on the
// GUI thread.
#include <QSet>
#include <QString>
#include <QWebEnginePage>
#include <mutex>

#include "Common/JSLoadUI/PendingPageRequests.h"
#include "Common/QDlgSkin.h"
#include "IZRLogicObserver.h"
#include "QWebBrowser/CWebEngineCertificateError.h"
#include "QWebBrowser/IJavaScriptBackend.h"

namespace Ui {
class CommonJSLoadDlg;
}
class LoadingLayer;
class QWebBrowser;
class CenterTipWidget;
class QJsonObject;

class CommonJSLoadDlg : public QDlgSkin, public virtual IJavaScriptBackend, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    // The text every query with a JSON parameter answers when the parameter is unusable.
    static const char* const kFailureText;

    // What a page may hand over is checked before anything is read or converted
    // (PageCallBounds): a query's JSON parameter over its bound answers kFailureText; a
    // pass-through request with a text over its bound is not sent (ok false, as when the user
    // manager cannot post it). The logic bounds the bytes of the pass-through requests waiting
    // for their answers (TransmitWaiting::kMaxWaitingBytes), and a sign-out answers those still
    // waiting with a failure.

    CommonJSLoadDlg(QWidget* parent, bool showTitleBar, bool showLoading);
    ~CommonJSLoadDlg() override;

    // Loads the page (and starts the loading layer when the dialog shows one).
    void LoadUrl(QString url);
    // The two title lines; an empty sub-title hides its line.
    void SetTitle(QString title, QString subTitle);

    // IJavaScriptBackend (GUI thread).
    void OnQuery(const QString& name, const QString& param, QString& result) override;
    void TransparentRequest(const QString& definedData, const QString& protocol, const QString& apiName,
                            const QString& request, bool saas, int timeout, bool& ok) override;

    // ZRLogic::IZRLogicObserver (bus thread).
    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

    QWebBrowser* Browser() const;
    CenterTipWidget* TipPage() const;
    LoadingLayer* Loading() const { return m_pLoadingLayer; }
    bool ShowsTitleBar() const { return m_bShowTitleBar; }
    // The sequence numbers of this dialog's requests still waiting for their answer.
    QSet<int> PendingRequests() const;

Q_SIGNALS:
    void SignalForceQuit(int iErrorCode);
    void SignalTransparentResponse(QString strDefinedData, int iHttpCode, int iCode, QString strResponse);
    void SignalBack();
    void SignalClose();
    void SignalGoToDeviceAdd(bool bOpenFromLeftBar);
    void SignalGoToMyFriend();
    void SignalGoToTarvolinStore();
    void SignalSwitchToDeviceDetail(QString strDeviceSn, int iChnNo, QString strApId, QString strFromList);

public Q_SLOTS:
    void OnLoadComplete();
    void OnLoadError(int nCode, QString strURL, QString strErrorText);
    void OnRefresh();
    void OnDealTransparentResponse(QString strDefinedData, int iHttpCode, int iCode, QString strResponse);
    virtual void OnBtnClosed();
    virtual void OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus terminationStatus,
                                           int exitCode);
    virtual void OnCertificateError(CWebEngineCertificateError c);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Init();
    // Query rows with a JSON parameter; false when the parameter is unusable.
    bool OnJsonQuery(const QString& name, const QJsonObject& param, QString& result);
    // Enables the main window's title bar again if a page of this dialog disabled it.
    void RestoreTitleBar();

    Ui::CommonJSLoadDlg* ui;
    LoadingLayer* m_pLoadingLayer = nullptr;
    bool m_bShowTitleBar;
    bool m_bShowLoading;
    bool m_bTitleBarDisabled = false;  // a page of this dialog disabled the main window's title bar

    // The requests this dialog sent: a number is added under the lock in the same step as the
    // call that returns it, so an answer that arrives on the bus thread first still finds it.
    mutable std::mutex m_requestMutex;
    PendingPageRequests m_pendingRequests;
};
