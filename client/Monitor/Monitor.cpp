/*
 * Holds the monitor's sub-pages in a stack, picks one by its radio button and keeps them in step
 * with the current organisation. A tree refresh starts in ChangeCorp or in a page's refresh
 * command and goes through OnTreeRefresh, which posts a request to the device manager; the answer
 * returns through OnLogicEvent and a signal to OnChangeCorpResult. m_iRefreshState links these
 * steps. One index picks both a button and a stack page, so the two orders must agree.
 */
#include "Monitor/Monitor.h"

#include <QRadioButton>
#include <QStackedWidget>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeModel.h"
#include "Common/ModalPrompts.h"
#include "Common/Notify/MessageInfo.h"
#include "Common/QCommon.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/AlarmPageBase.h"
#include "Monitor/IDeviceConfigPage.h"
#include "Monitor/LivePageBase.h"
#include "Monitor/MonitorConfig/MonitorConfig.h"
#include "Monitor/MonitorPageFactory.h"
#include "Monitor/MonitorTabBG.h"
#include "Monitor/PlaybackPageBase.h"
#include "ZRLogicEvent.h"
#include "ui_Monitor.h"
#include "vtl/DPrintLog.h"

namespace {
const char* const kRefreshTreeCmd = "ViewCmd-RefreshTreeBtn";
const char* const kAlarmDotCmd = "ViewCmd-AlarmModuleRedDot";
// Tree states of the pages' device-tree panels.
constexpr int kTreeLoading = 0;
constexpr int kTreeFailed = 2;
}  // namespace

Monitor::Monitor(QWidget* parent) : QWidget(parent), ui(new Ui::Monitor)
{
    ui->setupUi(this);
    // The buttons show only pictures; their names come as tool tips.
    ui->btnRealMonitor->setToolTip(tr("Live View"));
    ui->btnPlayback->setToolTip(tr("Playback"));
    ui->btnAlarmMessage->setToolTip(tr("Alarm Message"));
    ui->btnDeviceConfig->setToolTip(tr("Device Config"));
    ui->btnMonitorConfig->setToolTip(tr("Monitor Settings"));
    // Must come before ShowLiveView and the connections below, which use the page pointers it
    // sets.
    BuildPages();
    ui->stkSubModule->setCurrentIndex(kLive);

    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->AddObserver(this);
    ShowLiveView();

    // A child of the alarm button, so it moves with it; the geometry is in the button's own
    // coordinates.
    m_wgtAlarmNewPoint = new QWidget(ui->btnAlarmMessage);
    m_wgtAlarmNewPoint->setObjectName(QStringLiteral("m_wgtAlarmNewPoint"));
    // Lets a style sheet rule paint the background of this plain widget.
    m_wgtAlarmNewPoint->setAttribute(Qt::WA_StyledBackground, true);
    m_wgtAlarmNewPoint->setGeometry(40, 17, 8, 8);
    m_wgtAlarmNewPoint->hide();

    // With Qt's automatic connection, a result emitted from another thread is queued to this
    // object's thread, so m_iRefreshState changes there.
    connect(this, &Monitor::SignalChangeCorpResult, this, &Monitor::OnChangeCorpResult);
    if (auto* model = qobject_cast<GroupTreeModel*>(theClientApp.m_pGroupTreeModel))
        connect(model, &GroupTreeModel::SignalViewCommon, this, &Monitor::OnViewCommon);
    connect(m_pRealMonitor, &LivePageBase::SignalViewCommon, this, &Monitor::OnViewCommon);
    connect(m_pPlayback, &PlaybackPageBase::SignalViewCommon, this, &Monitor::OnViewCommon);
    connect(m_pAlarmMessage, &AlarmPageBase::SignalViewCommon, this, &Monitor::OnViewCommon);
    // Code that calls setChecked does not emit clicked, so ShowLiveView and OnShowView have to
    // switch the page themselves.
    for (int i = 0; i < kCount; ++i)
        connect(Button(i), &QRadioButton::clicked, this, &Monitor::OnOpenMonitorSubModule);
    connect(m_pAlarmMessage, &AlarmPageBase::SignalShowView, this, &Monitor::OnShowView);
}

Monitor::~Monitor()
{
    // Undoes the constructor's AddObserver; otherwise the device manager would be left with a
    // pointer to a destroyed observer.
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->RemoveObserver(this);
    delete ui;
}

void Monitor::BuildPages()
{
    MonitorPageFactory& factory = MonitorPageFactory::Current();
    // The pages are made in the stack that holds them, so each is styled once, in its place.
    QStackedWidget* stack = ui->stkSubModule;
    m_pRealMonitor = factory.CreateLivePage(stack);
    m_pPlayback = factory.CreatePlaybackPage(stack);
    m_pAlarmMessage = factory.CreateAlarmPage(stack);
    // Made without a parent, unlike the others; adding its widget to the stack below gives it one.
    m_pDeviceConfig = factory.CreateDeviceConfigPage();
    m_pMonitorConfig = factory.CreateMonitorConfig(stack);

    const struct {
        QWidget* page;
        const char* name;
    } pages[kCount] = {
        {m_pRealMonitor, "pgReal"},
        {m_pPlayback, "pgRecord"},
        {m_pAlarmMessage, "pgMessage"},
        {m_pDeviceConfig->PageWidget(), "pgDeviceConfig"},
        {m_pMonitorConfig, "pgMonitorConfig"},
    };
    // The order of the entries becomes the stack index, so it must follow the index constants that
    // Button uses.
    for (const auto& entry : pages) {
        entry.page->setObjectName(QLatin1String(entry.name));
        ui->stkSubModule->addWidget(entry.page);
    }
}

MonitorTabBG* Monitor::TabBar() const
{
    return ui->wgtSubModule;
}

QStackedWidget* Monitor::Stack() const
{
    return ui->stkSubModule;
}

QRadioButton* Monitor::Button(int iIndex) const
{
    switch (iIndex) {
    case kLive:
        return ui->btnRealMonitor;
    case kPlayback:
        return ui->btnPlayback;
    case kAlarm:
        return ui->btnAlarmMessage;
    case kDeviceConfig:
        return ui->btnDeviceConfig;
    case kMonitorConfig:
        return ui->btnMonitorConfig;
    // Callers use the result without a null check, so they must keep the index in range, as
    // OnShowView does.
    default:
        return nullptr;
    }
}

void Monitor::ShowLiveView()
{
    ui->btnRealMonitor->setChecked(true);
    ui->stkSubModule->setCurrentIndex(kLive);
    m_pRealMonitor->SetPageActive(true);
    ui->wgtSubModule->SetCurrentButton(ui->btnRealMonitor);
}

// Reads the buttons, not the stack, so it must run after the checked button has changed. The two
// configuration pages have no active state to be told.
void Monitor::TellPagesActive()
{
    m_pRealMonitor->SetPageActive(ui->btnRealMonitor->isChecked());
    m_pPlayback->SetActive(ui->btnPlayback->isChecked());
    m_pAlarmMessage->SetActive(ui->btnAlarmMessage->isChecked());
}

void Monitor::ShowAlarmPoint()
{
    m_wgtAlarmNewPoint->setVisible(m_bAlarmNewPoint);
}

// ---- Organisation and tree ----

void Monitor::ChangeCorp(const QString& corpId)
{
    m_strCorpId = corpId;
    // Lets OnTreeRefresh post a request even while the load of the previous organisation is still
    // running, and without clearing the cache.
    m_iRefreshState = kStateNew;
    m_bAlarmNewPoint = false;
    ShowAlarmPoint();
    OnTreeRefresh();
    m_pDeviceConfig->LoadPage();
    ShowLiveView();
}

void Monitor::OnTreeRefresh()
{
    const QByteArray corpId = m_strCorpId.toUtf8();
    int iTreeState = kTreeLoading;
    // While a load is running no second request is posted, but the tree and the pages below are
    // still cleared and shown as loading.
    if (m_iRefreshState != kStateLoading) {
        // True only when the last load succeeded: a refresh of a loaded tree passes true, while a
        // changed organisation or a retry after a failure passes false.
        const bool bClearCache = m_iRefreshState == kStateLoaded;
        // Set before the request is posted, so that a quick answer is not overwritten by the
        // loading state.
        m_iRefreshState = kStateLoading;
        ZRLogic::IDeviceManager* pDeviceManager = theClientApp.m_pDeviceManager;
        // A missing device manager gives -1 and so takes the same path as a request that was not
        // posted.
        const int iSeq = pDeviceManager ? pDeviceManager->ChangeCorp(corpId.constData(), bClearCache) : -1;
        if (iSeq < 0) {
            // Nothing was posted, so no answer will come: the load counts as failed and the
            // next refresh may try again.
            VTL_LOG("Monitor::OnTreeRefresh", 6, "ChangeCorp not posted for corp[%s]", corpId.constData());
            m_iRefreshState = kStateFailed;
            iTreeState = kTreeFailed;
        }
    }

    if (auto* model = qobject_cast<GroupTreeModel*>(theClientApp.m_pGroupTreeModel))
        model->Clear();
    // The panels get the loading state, or the failed state when nothing was posted. The pages are
    // reset either way, since what they show belongs to the tree just cleared.
    m_pRealMonitor->SetLeftBarMode(iTreeState);
    m_pPlayback->InitTreeState(iTreeState);
    m_pAlarmMessage->InitTreeState(iTreeState);
    m_pRealMonitor->ResetPage();
    m_pPlayback->Reset();
    m_pAlarmMessage->Reset();
}

void Monitor::OnRefreshCommand()
{
    // Comes before the question, so the user is not asked about a refresh that would be ignored.
    if (m_iRefreshState == kStateLoading) {
        VTL_LOG("Monitor::OnViewCommon", 5, "%s", "ignore refresh");
        return;
    }
    if (m_pRealMonitor->HasOpenWnd()) {
        const int iAnswer = QCommon::ShowMsgBox(this, tr("Refresh device will pause the video, continue?"),
                                                ModalPrompts::kOk | ModalPrompts::kCancel, -1);
        // Only a refusal stops the refresh; every other answer goes on.
        if (iAnswer == ModalPrompts::kRefused)
            return;
    }
    m_bAlarmNewPoint = false;
    ShowAlarmPoint();
    OnTreeRefresh();
}

void Monitor::OnViewCommon(QString strViewCmd, QString strParam)
{
    if (strViewCmd == QLatin1String(kRefreshTreeCmd)) {
        OnRefreshCommand();
    } else if (strViewCmd == QLatin1String(kAlarmDotCmd)) {
        // Any other parameter leaves the flag as it was, and the dot is simply drawn again.
        if (strParam == QLatin1String("show"))
            m_bAlarmNewPoint = true;
        else if (strParam == QLatin1String("hide"))
            m_bAlarmNewPoint = false;
        ShowAlarmPoint();
    }
}

int Monitor::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    // The type id is what makes the cast below valid, so it has to be tested first. Other events
    // are ignored.
    if (pEvent && pEvent->iType == ZRLogic::DeviceManagerChangeCorpEvent::kTypeId)
        emit SignalChangeCorpResult(pEvent->iResult,
                                    static_cast<ZRLogic::DeviceManagerChangeCorpEvent*>(pEvent)->iDeptListSize);
    return 0;
}

int Monitor::OnNotifyEvent(ZRLogic::ZRLogicEvent* /*pEvent*/)
{
    return 0;
}

void Monitor::OnChangeCorpResult(int iRet, int /*iDeptListSize*/)
{
    // Ends the loading state, so refresh commands are accepted again. The state kept here also
    // decides whether the next request clears the cache.
    m_iRefreshState = iRet == 0 ? kStateLoaded : kStateFailed;
}

// ---- Sub-modules ----

void Monitor::OnShowView(int iView, int64_t iChnlUID)
{
    // As unsigned, -1 becomes 4294967295, so one comparison rejects negative and too large values
    // alike.
    if (static_cast<unsigned>(iView) < static_cast<unsigned>(kCount)) {
        QRadioButton* button = Button(iView);
        button->setChecked(true);
        ui->wgtSubModule->SetCurrentButton(button);
        if (iView == kLive && iChnlUID != -1)
            m_pRealMonitor->PlayChannel(iChnlUID);
    }
    TellPagesActive();
    if (iView == kMonitorConfig)
        m_pMonitorConfig->RefreshConfig();
    // Finds the page from the button checked above and brings it to the front. For an index out of
    // range no button has changed, so the current sub-module is opened again.
    OnOpenMonitorSubModule();
}

void Monitor::OnOpenMonitorSubModule()
{
    // The settings page is the fallback: the loop tests the buttons before it, and when none is
    // checked this index stands.
    int iIndex = kMonitorConfig;
    for (int i = kLive; i < kMonitorConfig; ++i) {
        if (Button(i)->isChecked()) {
            iIndex = i;
            break;
        }
    }
    ui->wgtSubModule->SetCurrentButton(Button(iIndex));
    ui->stkSubModule->setCurrentIndex(iIndex);
    // The settings are read again at each opening, so that the page does not show old values.
    if (iIndex == kMonitorConfig)
        m_pMonitorConfig->RefreshConfig();
    TellPagesActive();
}

// Empties the pages without asking for a new tree, so m_iRefreshState and the alarm dot stay as
// they are.
void Monitor::ResetModule()
{
    m_pRealMonitor->ResetPage();
    m_pPlayback->Reset();
    m_pAlarmMessage->Reset();
    ShowLiveView();
}

// Must run after the window has moved, since the popups are placed by the current global position
// of their views.
void Monitor::MoveFloatWidgets()
{
    m_pRealMonitor->ReLayoutVideo();
    m_pPlayback->UpdatePopupPosition();
    m_pAlarmMessage->UpdatePopupPosition();
}

// ---- Traffic of the main window ----

void Monitor::QueryAlarmRecord(const MessageInfo_t& msg)
{
    // Brings the alarm page to the front and makes it active before it is asked to open the
    // message; -1 means no channel is to be played.
    OnShowView(kAlarm, -1);
    // The page takes the message id as decimal text, so an id of 42 goes over as "42".
    m_pAlarmMessage->OpenAlarmMessage(msg.iChannelUID, QString::number(msg.iMsgId), msg.strToken, msg.iMsgTime);
}

void Monitor::AddAlarmMessage(const MessageInfo_t& msg)
{
    m_pAlarmMessage->AddAlarmMessage(msg);
}

void Monitor::AddAlarmMessages(const QList<MessageInfo_t>& msgs)
{
    m_pAlarmMessage->AddAlarmMessages(msgs);
}

void Monitor::PushSilenceMessage(QString strJson)
{
    // A DeferredDeviceConfigPage behind this interface keeps the message until its real page can
    // take it, so callers need not check whether the tab was ever opened.
    m_pDeviceConfig->PushSilenceMessage(strJson);
}
