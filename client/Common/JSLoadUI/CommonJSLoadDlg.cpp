/*
 * Shows a web page in a dialog, handles how its loading ends, and carries the page's requests out
 * and the answers back. LoadUrl starts a load; OnLoadError swaps the browser for the tip page on
 * code 404, and OnLoadComplete swaps it back. TransparentRequest sends a request and notes its
 * sequence number; OnLogicEvent matches the answer by that number and signals
 * OnDealTransparentResponse, which runs a script in the page. The pending requests are shared by
 * two threads under m_requestMutex. One loading layer moves between browser and tip page.
 */
#include "Common/JSLoadUI/CommonJSLoadDlg.h"

#include <QMetaType>
#include <QResizeEvent>
#include <QToolButton>
#include <QUrl>

#include "Common/CenterTipWidget.h"
#include "Common/JSLoadUI/PageDispatch.h"
#include "Common/LoadingLayer.h"
#include "Common/QCommon.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "QWebBrowser/PageCallBounds.h"
#include "QWebBrowser/QWebBrowser.h"
#include "UserManager/IUserManager.h"
#include "UserManagerEvents.h"
#include "ui_CommonJSLoadDlg.h"
#include "vtl/DPrintLog.h"

namespace {

// The tip kinds the dialog shows: the network picture with Refresh after a failed load.
constexpr int kTipNetworkError = 9;

}  // namespace

const char* const CommonJSLoadDlg::kFailureText = "{\"result\" : \"failed\"}";

CommonJSLoadDlg::CommonJSLoadDlg(QWidget* parent, bool showTitleBar, bool showLoading)
    : QDlgSkin(parent), ui(new Ui::CommonJSLoadDlg), m_bShowTitleBar(showTitleBar), m_bShowLoading(showLoading)
{
    // A name that the base class has already set is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CommonJSLoadDlg"));
    ui->setupUi(this);

    qRegisterMetaType<QWebEnginePage::RenderProcessTerminationStatus>("QWebEnginePage::RenderProcessTerminationStatus");
    connect(ui->webBrower, &QWebEngineView::renderProcessTerminated, this,
            &CommonJSLoadDlg::OnRenderProcessTerminated, Qt::DirectConnection);
    qRegisterMetaType<CWebEngineCertificateError>("CWebEngineCertificateError");
    // Queued, so the handler runs on a copy of the error after the browser's emission has
    // returned; the type is registered above so that Qt can store that copy.
    connect(ui->webBrower, &QWebBrowser::SignalCertificateError, this, &CommonJSLoadDlg::OnCertificateError,
            Qt::QueuedConnection);
    connect(this, &CommonJSLoadDlg::SignalForceQuit, QCommon::Instance(), &QCommon::OnForceQuit);

    // The go-to requests reach the main window only when it is this dialog's parent; the main
    // window widget is the context, so nothing runs once it is gone.
    IMainWindow* mainWindow = theClientApp.m_pMainFrame;
    if (parent && mainWindow && mainWindow->Widget() == parent) {
        connect(this, &CommonJSLoadDlg::SignalGoToMyFriend, parent, [mainWindow] { mainWindow->OnShowMyFriend(); },
                Qt::QueuedConnection);
        connect(this, &CommonJSLoadDlg::SignalGoToDeviceAdd, parent,
                [mainWindow](bool bOpenFromLeftBar) { mainWindow->OnShowDeviceAdd(bOpenFromLeftBar); },
                Qt::QueuedConnection);
        connect(this, &CommonJSLoadDlg::SignalGoToTarvolinStore, parent,
                [mainWindow] { mainWindow->OnShowVeskStore(); }, Qt::QueuedConnection);
    }
    // Comes last because Init uses the widgets made by setupUi and both display flags.
    Init();
}

CommonJSLoadDlg::~CommonJSLoadDlg()
{
    // Returns once no delivery to this observer runs or will run.
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->RemoveObserver(this);
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->RemoveObserver(this);
    // The dialog can be destroyed while its page still holds the title bar disabled; without this
    // the main window's bar would stay disabled.
    RestoreTitleBar();
    delete ui;
}

void CommonJSLoadDlg::Init()
{
    ui->wgtTitle->setVisible(m_bShowTitleBar);
    ui->wgtTip->hide();
    ui->btnHelp->hide();
    if (m_bShowTitleBar) {
        connect(ui->btnClose, &QToolButton::clicked, this, [this] {
            OnBtnClosed();
            emit SignalClose();
        });
    }
    ui->webBrower->Native().SetJavaScriptBackend(this);
    // A page that disabled the title bar gives it back when it reloads or goes elsewhere.
    connect(ui->webBrower, &QWebEngineView::loadStarted, this, &CommonJSLoadDlg::RestoreTitleBar);
    // From here on OnLogicEvent may run on the bus thread while the constructor is still working.
    // It touches only the mutex and the pending requests, which already exist, and with no request
    // sent yet it finds no match.
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->AddObserver(this);
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->AddObserver(this);

    // Made even when m_bShowLoading is false, because OnLoadComplete and OnRefresh use it without
    // a test; the flag only decides whether it is started and stopped. Whichever widget is its
    // parent at the end deletes it.
    m_pLoadingLayer = new LoadingLayer(nullptr, true, true);
    m_pLoadingLayer->setParent(ui->webBrower);
    m_pLoadingLayer->setGeometry(ui->webBrower->rect());
    m_pLoadingLayer->hide();

    connect(ui->webBrower, &QWebBrowser::SgnLoadEnd, this, &CommonJSLoadDlg::OnLoadComplete);
    connect(ui->webBrower, &QWebBrowser::SgnLoadError, this, &CommonJSLoadDlg::OnLoadError);
    // The signal is emitted on the bus thread and this object lives on the GUI thread, so the
    // automatic connection queues the slot and the browser is used on the GUI thread only.
    connect(this, &CommonJSLoadDlg::SignalTransparentResponse, this, &CommonJSLoadDlg::OnDealTransparentResponse);
    connect(ui->wgtTip, &CenterTipWidget::SignalRefresh, this, &CommonJSLoadDlg::OnRefresh);
}

QWebBrowser* CommonJSLoadDlg::Browser() const
{
    return ui->webBrower;
}

CenterTipWidget* CommonJSLoadDlg::TipPage() const
{
    return ui->wgtTip;
}

QSet<int> CommonJSLoadDlg::PendingRequests() const
{
    // The numbers are copied out before the lock is released, so the caller's set does not change
    // when an answer arrives.
    std::lock_guard<std::mutex> lock(m_requestMutex);
    return m_pendingRequests.Numbers();
}

void CommonJSLoadDlg::LoadUrl(QString url)
{
    ui->webBrower->LoadUrl(url);
    if (m_bShowLoading)
        m_pLoadingLayer->Start();
}

void CommonJSLoadDlg::SetTitle(QString title, QString subTitle)
{
    ui->labelTitle->setText(title);
    ui->labelSubTitle->setText(subTitle);
    ui->labelSubTitle->setVisible(!subTitle.isEmpty());
}

void CommonJSLoadDlg::OnLoadComplete()
{
    if (m_bShowLoading)
        m_pLoadingLayer->Stop();
    // isHidden() is true only after an explicit hide(), as in OnLoadError, and not merely because
    // the dialog itself is not on screen. An ordinary load therefore ends here, and the swap below
    // runs only after a failed one.
    if (!ui->webBrower->isHidden())
        return;
    ui->wgtTip->hide();
    ui->webBrower->show();
    m_pLoadingLayer->setParent(ui->webBrower);
    m_pLoadingLayer->setGeometry(ui->webBrower->rect());
    m_pLoadingLayer->hide();
}

void CommonJSLoadDlg::OnLoadError(int nCode, QString strURL, QString strErrorText)
{
    if (ui->webBrower->Log().Take())
        VTL_LOG("CommonJSLoadDlg::OnLoadError", 2, "[WEB ERR] load failed, code[%d], url[%s], text[%s]", nCode,
                PageLog::Cut(strURL).constData(), PageLog::Cut(strErrorText).constData());
    if (m_bShowLoading)
        m_pLoadingLayer->Stop();
    // The loading layer is stopped for every code, but only 404 brings up the tip page; after
    // other codes the browser stays as it is.
    if (nCode != 404)
        return;
    ui->wgtTip->SetTipType(kTipNetworkError, -1, -1);
    ui->wgtTip->show();
    ui->webBrower->hide();
}

void CommonJSLoadDlg::OnRefresh()
{
    const QString url = ui->webBrower->CurrentUrl().toString();
    // The network tip (kind 9) stays until the load ends, the loading layer (when shown)
    // covering it. The device tip (kind 0) is not put up meanwhile: its "please select the
    // device first" asks for something no web page needs, and without the loading layer (the
    // device-configuration page has none) it would be all a person sees while the page loads.
    m_pLoadingLayer->setParent(ui->wgtTip);
    // A new parent does not resize the layer, so it is fitted to the tip page by hand. LoadUrl
    // then starts it if the dialog shows one, and OnLoadComplete moves it back to the browser.
    m_pLoadingLayer->setGeometry(ui->wgtTip->rect());
    m_pLoadingLayer->hide();
    LoadUrl(url);
}

void CommonJSLoadDlg::resizeEvent(QResizeEvent* event)
{
    // The skin base's own resize handling is not wanted here.
    QDialog::resizeEvent(event);
    // The pointer is null until Init has made the layer, so an earlier resize is skipped.
    // Afterwards the layer follows its current parent, which is the tip page during a refresh.
    if (m_pLoadingLayer)
        m_pLoadingLayer->setGeometry(m_pLoadingLayer->parentWidget() ? m_pLoadingLayer->parentWidget()->rect()
                                                                     : ui->webBrower->rect());
}

// A dialog that is out of sight must not keep the main window's title bar disabled. Showing it
// again does not disable the bar by itself.
void CommonJSLoadDlg::hideEvent(QHideEvent* event)
{
    RestoreTitleBar();
    QDlgSkin::hideEvent(event);
}

void CommonJSLoadDlg::RestoreTitleBar()
{
    // The flag makes repeated calls harmless: load start, hide and destructor may all come here,
    // and only the first after a disable acts. A dialog that did not disable the bar leaves it
    // alone.
    if (!m_bTitleBarDisabled)
        return;
    m_bTitleBarDisabled = false;
    if (theClientApp.m_pMainFrame)
        theClientApp.m_pMainFrame->SetTitleBarEnabled(true);
}

void CommonJSLoadDlg::TransparentRequest(const QString& definedData, const QString& protocol, const QString& apiName,
                                         const QString& request, bool saas, int timeout, bool& ok)
{
    // Set first, so each early return below reports the request as not sent; only a noted sequence
    // number turns it to true.
    ok = false;
    ZRLogic::IUserManager* user = theClientApp.m_pUserManager;
    if (!user)
        return;
    if (request.size() > PageCallBounds::kMaxRequestChars ||
        definedData.size() > PageCallBounds::kMaxDefinedDataChars ||
        protocol.size() > PageCallBounds::kMaxApiTextChars || apiName.size() > PageCallBounds::kMaxApiTextChars) {
        if (ui->webBrower->Log().Take())
            VTL_LOG("CommonJSLoadDlg::TransparentRequest", 4, "not sent: a request of %d characters (at most %d)",
                    static_cast<int>(request.size()), PageCallBounds::kMaxRequestChars);
        return;
    }
    const std::string data = definedData.toStdString();
    const std::string proto = protocol.toStdString();
    const std::string api = apiName.toStdString();
    const std::string body = request.toStdString();
    // Added up as qint64 so that the sum cannot overflow an int. It counts QString characters, not
    // the bytes of the converted texts: 10 + 5 + 20 + 400 gives 435.
    const qint64 chars = qint64(definedData.size()) + protocol.size() + apiName.size() + request.size();
    // Held from the room check to Add, with the conversions done beforehand to keep it short. The
    // mutex is not recursive, so TransmitInfo must not call OnLogicEvent on this same thread,
    // which would block on it.
    std::lock_guard<std::mutex> lock(m_requestMutex);
    if (!m_pendingRequests.HasRoomFor(chars)) {
        if (ui->webBrower->Log().Take())
            VTL_LOG("CommonJSLoadDlg::TransparentRequest", 4,
                "not sent: the page has as many requests waiting for their answers as it may (%d at most, "
                "%lld characters at most), this one of %lld characters",
                PendingPageRequests::kMaxRequests, static_cast<long long>(PendingPageRequests::kMaxChars),
                static_cast<long long>(chars));
        return;
    }
    const int seq = user->TransmitInfo(saas, data.c_str(), proto.c_str(), api.c_str(), body.c_str(), timeout);
    // -1 means that no answer will be matched, so nothing is added and the request takes up no
    // room.
    if (seq == -1)
        return;
    m_pendingRequests.Add(seq, chars);
    ok = true;
}

int CommonJSLoadDlg::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    // The type must be checked before the static_cast below, which relies on it.
    if (!pEvent || pEvent->iType != ZRLogic::UserManagerTransmitInfoEvent::kTypeId)
        return 0;
    {
        // The lock ends with this block, so the signal is emitted without it and a receiver may
        // send a new request.
        std::lock_guard<std::mutex> lock(m_requestMutex);
        if (!m_pendingRequests.Remove(pEvent->iSeq))
            return 0;  // another dialog's request
    }
    const auto* answer = static_cast<const ZRLogic::UserManagerTransmitInfoEvent*>(pEvent);
    // The texts are converted into QStrings of their own, so the queued slot does not depend on
    // the event still existing when it runs.
    emit SignalTransparentResponse(QString::fromStdString(answer->strDefinedData), answer->iHttpCode, answer->iCode,
                                   QString::fromStdString(answer->strResponse));
    return 0;
}

int CommonJSLoadDlg::OnNotifyEvent(ZRLogic::ZRLogicEvent* /*pEvent*/)
{
    return 0;
}

void CommonJSLoadDlg::OnDealTransparentResponse(QString strDefinedData, int iHttpCode, int iCode, QString strResponse)
{
    ui->webBrower->RunJavaScript(PageDispatch::Script(
        QStringLiteral("onMessageCallback"),
        PageDispatch::TransparentPayload(strDefinedData, iHttpCode, iCode, strResponse)));
}

// Without a title bar the dialog is only hidden and gets no close event. The page is told
// afterwards, in both cases, through the browser, which outlives the hiding.
void CommonJSLoadDlg::OnBtnClosed()
{
    if (m_bShowTitleBar)
        close();
    else
        hide();
    ui->webBrower->RunJavaScript(PageDispatch::Script(QStringLiteral("notifyWindowClosed"), QString()));
}

// Only records the end of the page's process: nothing is reloaded and the browser stays in place.
// A derived class can override this to do more.
void CommonJSLoadDlg::OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus terminationStatus,
                                                int exitCode)
{
    VTL_LOG("CommonJSLoadDlg::OnRenderProcessTerminated", 6, "exitCode = %d, terminationStatus = %d", exitCode,
            static_cast<int>(terminationStatus));
}

void CommonJSLoadDlg::OnCertificateError(CWebEngineCertificateError c)
{
    // The page chooses the address (of itself or of anything it loads), and how often.
    if (!ui->webBrower->Log().Take())
        return;
    VTL_LOG("CommonJSLoadDlg::OnCertificateError", 6, "error = %d, url = %s, isOverridable = %d, errorDescription = %s",
            c.error(), PageLog::Cut(c.url().toString()).constData(), c.isOverridable() ? 1 : 0,
            PageLog::Cut(c.errorDescription()).constData());
}
