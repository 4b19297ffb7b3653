/*
 * Runs the main window: it builds the title bar, tab strip and pages, and connects them to the
 * application's managers. A tab carries its page as a QWidget pointer in its tab data, and a tab
 * change swaps that page into the single page area that LayoutChildren places. Logic events come
 * in through OnLogicEvent and go on as signals or queued calls. Closing sends a logout request and
 * ends when the answer with the same sequence number arrives; the mutex guards the list of those
 * numbers. Edge resizing is a small state machine in event(), fed by the press, move and release
 * of the left button.
 */
#include "MainFrame/MainFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QVariant>

#include "Common/Notify/MessageInfo.h"
#include "Common/Notify/MessageNotification.h"
#include "Common/ModalPrompts.h"
#include "Common/QCommon.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "MainFrame/ILogicAccess.h"
#include "MainFrame/MainFrameGeometry.h"
#include "MainFrame/OperatePlatform/OperatePlatform.h"
#include "MainFrame/QGRTClientApp.h"
#include "MainFrame/RoundedMask.h"
#include "MainFrame/TitleBarWidget.h"
#include "Monitor/AlarmPageBase.h"
#include "Monitor/Monitor.h"
#include "Monitor/PlaybackPageBase.h"
#include "PushManager/IPushManager.h"
#include "System/IniConfig.h"
#include "System/QSystem.h"
#include "System/VersionUpdateDlg.h"
#include "UserManager/IUserManager.h"
#include "UserManagerEvents.h"
#include "ZRLogicEvent.h"
#include "desktop/SystemTray.h"
#include "desktop/SystemTrayMaker.h"
#include "desktop/WindowStacking.h"
#include "System/SystemSetting.h"
#include "vtl/DPrintLog.h"

namespace {

// The codes passed in this file (0xE690, 0xE696) lie in Unicode's private use area, so the
// button's font must supply the glyphs.
QString Glyph(ushort code)
{
    return QString(QChar(code));
}

QPushButton* TabButton(QWidget* parent, const char* name, ushort glyph)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(Glyph(glyph));
    button->setFixedSize(20, 20);
    return button;
}

// Work area of the screen the window is on. A null window, as ResizeMainFrame passes, or a window
// without a screen gets the skin's answer for screen -1 instead.
QRect DefaultWorkArea(const QWidget* window)
{
    if (window) {
        if (QScreen* screen = window->screen())
            return screen->availableGeometry();
    }
    return QDlgSkin::ScreenAvailableGeometry(-1);
}

}  // namespace

// Creates the children before the parts that act on them: the monitor before its disk signals are
// connected and before OnCorpInit, the tray before its menu is filled, and the user manager's
// observer near the end, when the widgets its events lead to exist.
MainFrame::MainFrame(QWidget* parent)
    : QDlgSkin(parent), m_fnWorkArea(&DefaultWorkArea), m_fnExitLoop([](int code) { QCoreApplication::exit(code); }),
      m_diskProbes(MainFrameDiskCheck::SystemProbes())
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    SetMoveTarget(this, true);
    SetDragAreaHeight(55);
    SetDrawBorder(false);

    // Parent of the title bar and the pages. LayoutChildren uses it without a null check, so it
    // has to exist before a resize can be handled.
    m_pWgtBG = new QWidget(this, Qt::WindowFlags());
    m_pWgtBG->setObjectName(QStringLiteral("m_pWgtBG"));
    m_pWgtBG->show();
    setMouseTracking(true);

    m_pTabBar = new QTabBar(this);
    m_pTabBar->setObjectName(QStringLiteral("m_pTabBar"));
    // Queued on purpose of order: adding the first tab already makes it current, before its tab
    // data is set. The slot runs from the event loop, when the page pointer, and for OnOpenModule
    // the app id, are in place.
    connect(m_pTabBar, &QTabBar::currentChanged, this, &MainFrame::OnTabCurrentChanged, Qt::QueuedConnection);
    m_pTabBar->setIconSize(QSize(20, 20));
    m_pTabBar->setTabsClosable(true);
    m_pTabBar->setExpanding(false);

    m_pOperatePlatform = new OperatePlatform(m_pWgtBG);
    connect(m_pOperatePlatform, &OperatePlatform::SignalOpenModule, this, &MainFrame::OnOpenModule);

    const int workbench = m_pTabBar->addTab(QIcon(QString::fromLatin1(kWorkbenchIcon)), tr("Operate Platform"));
    // Stored as QWidget*, the type ShowTabPage and FindTab read back.
    m_pTabBar->setTabData(workbench, QVariant::fromValue<QWidget*>(m_pOperatePlatform));
    m_pTabBar->setDocumentMode(true);
    m_pTabBar->setDrawBase(false);
    // Set by hand because the queued tab change has not run yet; a layout before it then still
    // places the workbench.
    m_pCurrentWidget = m_pOperatePlatform;

    QPushButton* refresh = TabButton(this, "btnOperateRefresh", 0xE690);
    // Takes the place of the close button that setTabsClosable gives a tab, so the workbench has
    // none and stays as tab 0. OnCorpChanged counts on that when it removes the other tabs.
    m_pTabBar->setTabButton(workbench, QTabBar::RightSide, refresh);
    connect(refresh, &QPushButton::clicked, this, &MainFrame::OnRefreshMiniAppList);

    m_pTitleBarWidget = new TitleBarWidget(m_pWgtBG);
    connect(m_pTitleBarWidget, &TitleBarWidget::SignalTop, this, &MainFrame::OnTop);
    connect(m_pTitleBarWidget, &TitleBarWidget::SignalMin, this, &MainFrame::OnMin);
    connect(m_pTitleBarWidget, &TitleBarWidget::SignalMax, this, &MainFrame::OnMax);
    connect(m_pTitleBarWidget, &TitleBarWidget::SignalNormal, this, &MainFrame::OnNormal);
    connect(m_pTitleBarWidget, &TitleBarWidget::SignalClose, this, &MainFrame::OnClose);
    connect(m_pTitleBarWidget, &TitleBarWidget::SignalMinToSystemTray, this, &MainFrame::OnMinToSystemTray);
    connect(m_pTitleBarWidget, &TitleBarWidget::SignalLogout, this, &MainFrame::OnLogout);
    connect(m_pTitleBarWidget, &TitleBarWidget::SignalUserToMyFriend, this, &MainFrame::OnShowMyFriend);
    connect(m_pTitleBarWidget, &TitleBarWidget::SignalUserToMyShare, this, &MainFrame::OnShowMyShare);
    // Queued, so the settings window opens after the title bar's own handler has returned.
    connect(m_pTitleBarWidget, &TitleBarWidget::SignalUserToSystemConfig, this, &MainFrame::OnShowSystemConfig,
            Qt::QueuedConnection);
    connect(m_pTitleBarWidget, &TitleBarWidget::SignalShowAppIcon, this, &MainFrame::OnShowAppIcon,
            Qt::QueuedConnection);
    connect(m_pTitleBarWidget, &TitleBarWidget::SignalCorpChanged, this, &MainFrame::OnCorpChanged,
            Qt::QueuedConnection);

    connect(QCommon::Instance(), &QCommon::SignalBuyUnlimitStreamService, this, &MainFrame::OnShowUnlimitedPlayService,
            Qt::QueuedConnection);

    m_pMonitor = new Monitor(m_pWgtBG);
    m_pMonitor->hide();
    // A full recording disk is announced through one signal; the live, playback and alarm pages
    // each listen if the monitor has them.
    if (LivePageBase* live = m_pMonitor->GetRealMonitor())
        connect(this, &MainFrame::SignalRecDiskFull, live, &LivePageBase::OnRecDiskFull);
    if (PlaybackPageBase* playback = m_pMonitor->GetPlayback())
        connect(this, &MainFrame::SignalRecDiskFull, playback, &PlaybackPageBase::OnRecDiskFull);
    if (AlarmPageBase* alarm = m_pMonitor->GetAlarmMessage())
        connect(this, &MainFrame::SignalRecDiskFull, alarm, &AlarmPageBase::OnRecDiskFull);

    ResizeMainFrame();

    m_pDiskTimer = new QTimer(this);
    connect(m_pDiskTimer, &QTimer::timeout, this, &MainFrame::OnDiskChecker);
    m_pDiskTimer->start(m_iDiskCheckInterval);

    // Without a tray on the desktop the icon shows nothing; the commands still work.
    m_pSystemTray = desktop::SystemTrayMaker::Instance().Make(this);
    m_pSystemTray->SetIcon(QIcon(QString::fromLatin1(kTrayIcon)));
    m_pSystemTray->SetToolTip(tr("veskPro"));
    m_pSystemTray->SetMenu(TrayMenuEntries());
    connect(m_pSystemTray, &desktop::SystemTray::Activated, this, &MainFrame::OnSystemTrayActivated);
    // Rebuilt just before it opens, because the first entry is Show or Hide depending on the
    // window's state at that moment.
    connect(m_pSystemTray, &desktop::SystemTray::MenuAboutToShow, this,
            [this] { m_pSystemTray->SetMenu(TrayMenuEntries()); });
    connect(m_pSystemTray, &desktop::SystemTray::MenuEntryTriggered, this, &MainFrame::RunTrayCommand);
    m_pSystemTray->Show();

    setWindowTitle(tr("Tarvolin"));

    m_pSystemSetting = new SystemSetting(this);
    m_pSystemSetting->hide();

    m_pVersionUpdateDlg = new VersionUpdateDlg(this);
    // Connected before the query starts, so that even an answer given during the call reaches the
    // slot.
    connect(m_pVersionUpdateDlg, &VersionUpdateDlg::SignalQueryInfoCallback, this, &MainFrame::OnShowUpdateVersion);
    m_pVersionUpdateDlg->QueryUpgradeInfo(false);

    // The default connection type matters: SignalQuit is emitted from OnLogicEvent, and when that
    // runs on another thread Qt queues the call to this window's thread, where OnQuit may touch
    // widgets.
    connect(this, &MainFrame::SignalQuit, this, &MainFrame::OnQuit);
    connect(this, &MainFrame::SignalRefreshAppListResponse, this, &MainFrame::OnRefreshAppListResponse,
            Qt::QueuedConnection);

    // A change of resolution or of the screens gives the window its base size again, a second later.
    m_pDisplayTimer = new QTimer(this);
    m_pDisplayTimer->setSingleShot(true);
    m_pDisplayTimer->setInterval(kDisplayChangeDelay);
    connect(m_pDisplayTimer, &QTimer::timeout, this, &MainFrame::ResizeMainFrame);
    WatchScreens();

    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->AddObserver(this);

    // Gives the monitor its first organisation. Unlike OnCorpChanged this saves nothing and leaves
    // the push subscriptions alone.
    OnCorpInit(theClientApp.m_strCurCorpId);
}

// The observer goes first, so that the user manager does not call into a window whose parts are
// being deleted. Tray and disk timer are deleted by hand; the widgets go with their Qt parents.
MainFrame::~MainFrame()
{
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->RemoveObserver(this);
    delete m_pSystemTray;
    m_pSystemTray = nullptr;
    if (m_pDiskTimer) {
        m_pDiskTimer->stop();
        delete m_pDiskTimer;
        m_pDiskTimer = nullptr;
    }
}

// ---- Seams ----

void MainFrame::SetWorkAreaSource(std::function<QRect(const QWidget*)> source)
{
    // An empty source brings the default back, because WorkArea calls the function without testing
    // it and calling an empty std::function throws.
    m_fnWorkArea = source ? std::move(source) : std::function<QRect(const QWidget*)>(&DefaultWorkArea);
}

void MainFrame::SetExitLoop(std::function<void(int)> exitLoop)
{
    // May be empty, unlike the work area source: Leave tests it before the call, and the window
    // then closes without ending the event loop.
    m_fnExitLoop = std::move(exitLoop);
}

void MainFrame::SetDiskProbes(const MainFrameDiskCheck::Probes& probes)
{
    m_diskProbes = probes;
}

QRect MainFrame::WorkArea(const QWidget* window) const
{
    return m_fnWorkArea(window);
}

// ---- Pages other windows reach ----

LivePageBase* MainFrame::GetRealMonitor()
{
    // Null while there is no monitor, as for the two getters below; callers have to test the
    // result, as CheckDownloadTasks does.
    return m_pMonitor ? m_pMonitor->GetRealMonitor() : nullptr;
}

PlaybackPageBase* MainFrame::GetPlayback()
{
    return m_pMonitor ? m_pMonitor->GetPlayback() : nullptr;
}

AlarmPageBase* MainFrame::GetAlarmMessage()
{
    return m_pMonitor ? m_pMonitor->GetAlarmMessage() : nullptr;
}

bool MainFrame::IsTitleBarEnabled() const
{
    return m_pTitleBarWidget && m_pTitleBarWidget->isEnabled();
}

void MainFrame::SetTitleBarEnabled(bool bEnabled)
{
    if (m_pTitleBarWidget)
        m_pTitleBarWidget->setEnabled(bEnabled);
}

int MainFrame::GetTabCount() const
{
    return m_pTabBar ? m_pTabBar->count() : 0;
}

bool MainFrame::CheckDownloadTasks()
{
    PlaybackPageBase* playback = GetPlayback();
    return playback && playback->CheckDownloadTasks();
}

void MainFrame::PushSilenceMessage(QString strJson)
{
    if (m_pMonitor)
        m_pMonitor->PushSilenceMessage(strJson);
}

void MainFrame::AddAlarmMessage(const MessageInfo_t& msg)
{
    if (m_pMonitor)
        m_pMonitor->AddAlarmMessage(msg);
}

void MainFrame::AddAlarmMessages(const QList<MessageInfo_t>& msgs)
{
    if (m_pMonitor)
        m_pMonitor->AddAlarmMessages(msgs);
}

// Wires one popup to the window; call it once per popup, since a second call would connect the
// slots twice. The three alarm signals are queued, so switching tabs starts after the popup's
// click handler has returned. Their MessageInfo_t argument is copied into the queue, which
// requires it to be a registered meta type. The last connection runs the other way, from the
// window to the popup.
void MainFrame::ConnectNotification(MessageNotification* popup)
{
    connect(popup, &MessageNotification::SignalUpdateVersion, this, &MainFrame::OnShowUpdateDlg);
    connect(popup, &MessageNotification::SignalAcceptFriendRequest, this, &MainFrame::OnAcceptFriendRequest);
    connect(popup, &MessageNotification::SignalRejectFriendRequest, this, &MainFrame::OnRejectFriendRequest);
    connect(popup, &MessageNotification::SignalGetDetail, this, &MainFrame::OnGetUserMessage);
    connect(popup, &MessageNotification::SignalShowDetail, this, &MainFrame::OnShowMessageDetail);
    connect(popup, &MessageNotification::SignalQueryAlarmRecord, this, &MainFrame::OnQueryAlarmRecord,
            Qt::QueuedConnection);
    connect(popup, &MessageNotification::SignalRealVideoByAlarm, this, &MainFrame::OnRealVideoByAlarm,
            Qt::QueuedConnection);
    connect(popup, &MessageNotification::SignalVideoTalkByAlarm, this, &MainFrame::OnVideoTalkByAlarm,
            Qt::QueuedConnection);
    connect(this, &MainFrame::SignalClearNotDealFriend, popup, &MessageNotification::OnClearNotDealFriend);
}

// The title bar's flag, not the window state, picks the size, so a window that was maximised
// before it was minimised or hidden comes back maximised.
void MainFrame::Restore()
{
    if (m_pTitleBarWidget && m_pTitleBarWidget->IsMax())
        showMaximized();
    else
        showNormal();
    activateWindow();
}

void MainFrame::OnShowUpdateDlg()
{
    Restore();
    if (m_pVersionUpdateDlg)
        m_pVersionUpdateDlg->show();
}

// Accepting and rejecting use the same manager call and differ in its flag. The window comes to
// the front even when there is no user manager.
void MainFrame::OnAcceptFriendRequest(int64_t iMsgId)
{
    Restore();
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->AcceptFriend(iMsgId, true);
}

void MainFrame::OnRejectFriendRequest(int64_t iMsgId)
{
    Restore();
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->AcceptFriend(iMsgId, false);
}

void MainFrame::OnGetUserMessage(int64_t iMsgId)
{
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->GetPushMessageDetail(iMsgId);
}

void MainFrame::OnQueryAlarmRecord(MessageInfo_t stuAlarmMsg)
{
    Restore();
    // Opens the tab without the push subscription OnOpenModule makes. A later click on the tile
    // finds no app id stored for the tab and subscribes then.
    AddModuleTab(m_pMonitor, QIcon(QString::fromLatin1(kMonitorIcon)), tr("Monitor"));
    if (m_pMonitor)
        m_pMonitor->QueryAlarmRecord(stuAlarmMsg);
}

void MainFrame::OnRealVideoByAlarm(MessageInfo_t stuAlarmMsg)
{
    Restore();
    AddModuleTab(m_pMonitor, QIcon(QString::fromLatin1(kMonitorIcon)), tr("Monitor"));
    // The whole 64-bit channel id: a shortened one would name another channel.
    if (m_pMonitor)
        m_pMonitor->OnShowView(Monitor::kLive, stuAlarmMsg.iChannelUID);
}

// ---- Module tabs ----

void MainFrame::OnOpenModule(QString strAppId)
{
    // Goes on for an id that reads as the number 1. Text that is no number converts to 0 and is
    // turned away here as well.
    if (strAppId.toInt() != 1)
        return;
    const int index = AddModuleTab(m_pMonitor, QIcon(QString::fromLatin1(kMonitorIcon)), tr("Monitor"));
    // A tab holds one push subscription of its app: opening the tab again (the tile clicked
    // while it is open) subscribes nothing more, so that closing it cleans all there was.
    const QString subscribed = m_mapTabAppId.value(index);
    m_mapTabAppId[index] = strAppId;
    ILogicAccess::Current().SetCurAppId(strAppId.toUtf8().toStdString());
    ZRLogic::IPushManager* pushManager = theClientApp.m_pPushManager;
    // The current app id is already set at this point, so it follows the tab even without a push
    // manager. First opening: the stored id is empty, "1" is subscribed. Second click: the stored
    // id is "1" too, and nothing is sent.
    if (!pushManager || subscribed == strAppId)
        return;
    if (!subscribed.isEmpty())
        pushManager->CleanAppPush(subscribed.toLocal8Bit().constData());
    pushManager->SetAppPush(strAppId.toLocal8Bit().constData());
}

// Keeps one tab per page: a page that already has a tab is brought to the front, and its index is
// returned. Otherwise a new tab is added and made current. Returns -1 without a tab bar.
int MainFrame::AddModuleTab(QWidget* page, const QIcon& icon, const QString& title)
{
    if (!m_pTabBar)
        return -1;
    const int found = FindTab(page);
    if (found >= 0) {
        m_pTabBar->setCurrentIndex(found);
        return found;
    }
    const int index = m_pTabBar->addTab(icon, title);
    m_pTabBar->setTabData(index, QVariant::fromValue<QWidget*>(page));
    QPushButton* close = TabButton(this, "btnOperateClose", 0xE696);
    // OnTabCloseRequested searches this map for the clicked button to learn which page to close.
    m_mapTabCloseBtn[page] = close;
    connect(close, &QPushButton::clicked, this, &MainFrame::OnTabCloseRequested);
    m_pTabBar->setTabButton(index, QTabBar::RightSide, close);
    m_pTabBar->setCurrentIndex(index);
    return index;
}

int MainFrame::FindTab(QWidget* page) const
{
    if (!m_pTabBar)
        return -1;
    for (int i = 0; i < m_pTabBar->count(); ++i) {
        if (m_pTabBar->tabData(i).value<QWidget*>() == page)
            return i;
    }
    return -1;
}

void MainFrame::OnTabCurrentChanged(int iIndex)
{
    ShowTabPage(iIndex);
    // A tab without an app, such as the workbench, has no entry; operator[] adds an empty one, and
    // the current app id becomes empty while that tab is in front. OnCorpChanged skips such empty
    // entries.
    ILogicAccess::Current().SetCurAppId(m_mapTabAppId[iIndex].toUtf8().toStdString());
}

void MainFrame::ShowTabPage(int iIndex)
{
    if (!m_pTabBar)
        return;
    auto* page = m_pTabBar->tabData(iIndex).value<QWidget*>();
    // A queued change can name a tab that has gone since, or -1. Its tab data holds no page, and
    // the page on show stays.
    if (!page)
        return;
    if (m_pCurrentWidget)
        m_pCurrentWidget->hide();
    // LayoutChildren places m_pCurrentWidget alone, so the new page is assigned first, then laid
    // out, then shown; it appears at its final size instead of jumping there.
    m_pCurrentWidget = page;
    LayoutChildren();
    page->show();
}

void MainFrame::OnTabCloseRequested()
{
    QWidget* page = nullptr;
    for (auto it = m_mapTabCloseBtn.cbegin(); it != m_mapTabCloseBtn.cend(); ++it) {
        // sender() is set only while a signal is calling this slot, so a direct call finds no page
        // and does nothing.
        if (it.value() == sender()) {
            page = it.key();
            break;
        }
    }
    if (!page)
        return;
    if (page == m_pMonitor)
        m_pMonitor->ResetModule();
    const int index = FindTab(page);
    // Removes the tab but not the page: the monitor object stays and is reused when the module is
    // opened again. The page is hidden when the queued change of the current tab runs.
    m_pTabBar->removeTab(index);
    if (m_mapTabAppId.contains(index)) {
        if (theClientApp.m_pPushManager)
            theClientApp.m_pPushManager->CleanAppPush(m_mapTabAppId.value(index).toLocal8Bit().constData());
        m_mapTabAppId.remove(index);
    }
}

// ---- Organisation ----

void MainFrame::OnCorpChanged(QString strCorpId)
{
    // Switches the organisation in a fixed order: tabs and subscriptions of the old one go, the
    // new id is stored, the logic layer receives it, and only then are the monitor, push and
    // workbench set up again. An id missing from the list still switches, with both parameters
    // empty.
    std::string sdk;
    std::string push;
    for (const ZRLogic::CorpInfo_t& corp : theClientApp.m_vecCorpInfo) {
        if (QString::fromStdString(corp.strCorpId) == strCorpId) {
            sdk = corp.strSdkParam;
            push = corp.strPushParam;
            break;
        }
    }
    // Removes from the end and leaves tab 0, the workbench: with three tabs, index 2 goes, then
    // index 1.
    while (m_pTabBar && m_pTabBar->count() > 1)
        m_pTabBar->removeTab(m_pTabBar->count() - 1);

    ZRLogic::IPushManager* pushManager = theClientApp.m_pPushManager;
    for (auto it = m_mapTabAppId.cbegin(); it != m_mapTabAppId.cend(); ++it) {
        if (!it.value().isEmpty() && pushManager)
            pushManager->CleanAppPush(it.value().toLocal8Bit().constData());
    }
    m_mapTabAppId.clear();
    // This call comes before SetCurCorpId and its counterpart, SetAppPush with null, after it: the
    // cleaning happens under the old organisation and the new subscription under the new one.
    if (pushManager)
        pushManager->CleanAppPush(nullptr);

    // Into the file and the loaded settings alike, so that the next save of the settings keeps it.
    QSystem* system = QSystem::Instance();
    if (system->m_pSettingsIni)
        system->m_pSettingsIni->SetString(QStringLiteral("Function"), QStringLiteral("CurCopId"), strCorpId);
    system->CurCopId = strCorpId;

    ILogicAccess::Current().SetCurCorpId(strCorpId.toUtf8().toStdString(), sdk, push);
    if (m_pMonitor)
        m_pMonitor->ChangeCorp(strCorpId);
    if (pushManager)
        pushManager->SetAppPush(nullptr);
    if (m_pOperatePlatform)
        m_pOperatePlatform->ChangeCorp(strCorpId);
}

void MainFrame::OnCorpInit(QString strCorpId)
{
    if (m_pMonitor)
        m_pMonitor->ChangeCorp(strCorpId);
}

void MainFrame::OnRefreshMiniAppList()
{
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->RefreshMiniAppList();
}

void MainFrame::OnRefreshAppListResponse(QString strCorpId)
{
    // Runs queued, after ApplyAppList has changed the shared list, so the title bar and the
    // workbench are refreshed from the new data.
    if (m_pTitleBarWidget)
        m_pTitleBarWidget->RefreshCorpInfo();
    if (m_pOperatePlatform)
        m_pOperatePlatform->ChangeCorp(strCorpId);
}

void MainFrame::ApplyAppList(const std::shared_ptr<const ZRLogic::CorpInfo_t>& update)
{
    const QString id = QString::fromStdString(update->strCorpId);
    for (ZRLogic::CorpInfo_t& corp : theClientApp.m_vecCorpInfo) {
        if (corp.strCorpId != update->strCorpId)
            continue;
        // Copies the fields that the refresh answer brings. strPushParam is left as it is, because
        // OnLogicEvent does not fill it in the update. An organisation that is no longer in the
        // list changes nothing and emits no signal.
        corp.strCorpIcon = update->strCorpIcon;
        corp.strCorpName = update->strCorpName;
        corp.strSdkParam = update->strSdkParam;
        corp.vecMiniApp = update->vecMiniApp;
        Q_EMIT SignalRefreshAppListResponse(id);
    }
}

// May run on another thread, so it changes no widget itself: quitting goes through a signal and
// the new app list through a queued call. The return value is 0 on all paths.
int MainFrame::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    if (pEvent->iType == 1005) {
        {
            QMutexLocker lock(&m_mutex);
            // Accepts the answer to a logout that OnClose sent and takes its number off the list,
            // so that a repeated or foreign event of this type does not end the program.
            if (!m_listRequestSeq.removeOne(pEvent->iSeq))
                return 0;
        }
        // Emitted after the lock's scope has closed: on the window's own thread the signal calls
        // OnQuit directly, and the whole ending would otherwise run with the mutex held.
        Q_EMIT SignalQuit();
        return 0;
    }
    if (pEvent->iType == 1033) {
        // A failed refresh leaves the present list untouched.
        if (pEvent->iResult != 0)
            return 0;
        const auto* answer = static_cast<const ZRLogic::UserManagerRefreshMiniAppListEvent*>(pEvent);
        // The list belongs to the GUI thread: the answer travels there and is applied first.
        auto update = std::make_shared<ZRLogic::CorpInfo_t>();
        update->strCorpId = answer->strCorpId;
        update->strCorpIcon = answer->strCorpIcon;
        update->strCorpName = answer->strCorpName;
        update->strSdkParam = answer->strSdkParam;
        update->vecMiniApp = answer->vecMiniApp;
        std::shared_ptr<const ZRLogic::CorpInfo_t> data = update;
        // The lambda holds copied values and not pEvent, so nothing depends on the event's
        // lifetime. With this window as context, Qt drops the call if the window is destroyed
        // first.
        QMetaObject::invokeMethod(this, [this, data] { ApplyAppList(data); }, Qt::QueuedConnection);
    }
    return 0;
}

int MainFrame::OnNotifyEvent(ZRLogic::ZRLogicEvent*)
{
    return 0;
}

// ---- Ending ----

void MainFrame::OnClose()
{
    // Asks for a logout and returns; the window stays open until OnLogicEvent sees the answer. The
    // log report is flushed before the logout. Without a user manager there is no one to answer,
    // so the program quits directly.
    ZRLogic::IUserManager* user = theClientApp.m_pUserManager;
    if (!user) {
        OnQuit();
        return;
    }
    ZRLogic::LogReportInfo_t flush;
    flush.bFlush = true;
    user->SetLogReportInfo(flush);
    int seq = -1;
    {
        QMutexLocker lock(&m_mutex);
        // The lock covers both the request and the append. An answer arriving on another thread in
        // between has to wait in OnLogicEvent until the number is in the list; without that it
        // would be taken for a foreign one and the program would not quit.
        seq = user->Logout();
        if (seq != -1)
            m_listRequestSeq.append(seq);
    }
    // Nothing was posted, so no answer will come: quit at once.
    if (seq == -1) {
        VTL_LOG("MainFrame::OnClose", 4, "logout request not posted, quitting");
        OnQuit();
    }
}

// The flag has to be set before close(), because closeEvent refuses to close the window until it
// is. The event loop is told to end after the window has closed.
void MainFrame::Leave(int iCode)
{
    m_bEnding = true;
    close();
    if (m_fnExitLoop)
        m_fnExitLoop(iCode);
}

void MainFrame::OnQuit()
{
    hide();
    if (m_pSystemTray)
        m_pSystemTray->Hide();
    Leave(0);
}

void MainFrame::OnLogout()
{
    hide();
    if (m_pSystemTray)
        m_pSystemTray->Hide();
    QSystem* system = QSystem::Instance();
    system->AutoLogin = false;
    system->CurrentPassword.clear();
    // Set before Leave: logging out and quitting both end with code 0, so this flag is what tells
    // them apart.
    theClientApp.m_bRestart = true;
    if (!system->Native && theClientApp.m_pKeyMemory)
        theClientApp.m_pKeyMemory->ClearAll();
    Leave(0);
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    // True once Leave has run. Before that a close request is ignored and the window stays open
    // while the title bar handles it.
    if (m_bEnding) {
        QDlgSkin::closeEvent(event);
        return;
    }
    // The system's close request (a key or the taskbar) runs the title bar's close flow.
    event->ignore();
    if (m_pTitleBarWidget)
        m_pTitleBarWidget->OnBtnClose();
}

bool MainFrame::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    // Close requests arrive as close events and display changes as screen signals.
    return QDlgSkin::nativeEvent(eventType, message, result);
}

// ---- Tray ----

void MainFrame::OnMinToSystemTray()
{
    // Without a tray there would be no way back: minimise instead.
    if (m_pSystemTray && m_pSystemTray->Available() && m_pSystemTray->Show()) {
        hide();
        return;
    }
    showMinimized();
}

// Offers Show when the window is minimised or hidden and Hide otherwise. The answer holds for the
// moment of the call, so callers build the menu anew and do not keep it.
desktop::TrayMenu MainFrame::TrayMenuEntries() const
{
    desktop::TrayMenu menu;
    if (isMinimized() || !isVisible())
        menu << desktop::TrayMenuEntry::Item(kTrayShow, tr("Show Application"));
    else
        menu << desktop::TrayMenuEntry::Item(kTrayHide, tr("Hide Application"));
    menu << desktop::TrayMenuEntry::Item(kTrayExit, tr("Exit"));
    return menu;
}

void MainFrame::OnSystemTrayActivated(QSystemTrayIcon::ActivationReason iReason)
{
    switch (iReason) {
    case QSystemTrayIcon::Context:
        // The desktop opens the menu; it asks for the entries just before.
        if (m_pSystemTray)
            m_pSystemTray->SetMenu(TrayMenuEntries());
        break;
    case QSystemTrayIcon::DoubleClick:
        RunTrayCommand(kTrayShow);
        break;
    default:
        break;
    }
}

void MainFrame::RunTrayCommand(int iCommand)
{
    switch (iCommand) {
    case kTrayShow:
        Restore();
        break;
    case kTrayHide:
        // The tray's Hide minimises, unlike OnMinToSystemTray, which takes the window off the
        // desktop.
        showMinimized();
        break;
    case kTrayExit:
        // Starts the logout directly, without going through the title bar's close handler as
        // closeEvent does.
        OnClose();
        break;
    default:
        break;
    }
}

// ---- Free space ----

void MainFrame::OnDiskChecker()
{
    // Runs on each tick of the disk timer with the folders as they are set at that moment, so a
    // changed path counts from the next tick.
    const QSystem* system = QSystem::Instance();
    const MainFrameDiskCheck::Folders folders{system->strCurCapPath, system->strCurRecPath,
                                              system->strCurUserTempPath};
    const MainFrameDiskCheck::Result result = MainFrameDiskCheck::Run(folders, m_diskProbes);
    if (!result.checked)
        return;
    for (const QString& folder : result.failed)
        VTL_LOG("MainFrame::OnDiskChecker", 4, "free space of %s unknown, taken as none", folder.toUtf8().constData());
    // The two results are independent: one reaches the pages through the signal, the other shows
    // the user a message. A tick can bring both, one or neither.
    if (result.recordFull)
        Q_EMIT SignalRecDiskFull();
    if (result.notify) {
        MessageInfo_t msg;
        msg.iMsgKind = 0;
        msg.strText = tr("The disk is insufficient, you need to free space!");
        theClientApp.AddNotifyMessage(msg, -1);
    }
}

// ---- Version and settings ----

void MainFrame::OnShowUpdateVersion(bool bSuccess, bool bNewVersion, bool)
{
    // Keeps the dialog when the query succeeded and found a new version. In the other cases, a
    // failed query included, the dialog is dropped, and the functions that use it test the
    // pointer.
    if (bSuccess && bNewVersion) {
        // The offer waits for the window to be shown: never over another program while the
        // window is minimised or hidden to the tray (dropped with the dialog).
        if (m_pVersionUpdateDlg) {
            ModalPrompts::WhenPageShown(this, m_pVersionUpdateDlg, [this] {
                // Tested again because this runs later, when a further answer may have dropped the
                // dialog.
                if (m_pVersionUpdateDlg)
                    m_pVersionUpdateDlg->ShowAtCenter(QRect(mapToGlobal(QPoint(0, 0)), size()));
            });
        }
        if (m_pTitleBarWidget)
            m_pTitleBarWidget->SetNewVersionFlag(true);
        return;
    }
    if (m_pVersionUpdateDlg) {
        // The dialog is the sender of the signal being handled, so it is deleted from the event
        // loop and not under its own feet. The pointer is cleared at once, so nobody uses it in
        // the meantime.
        m_pVersionUpdateDlg->deleteLater();
        m_pVersionUpdateDlg = nullptr;
    }
}

void MainFrame::OnShowSystemConfig()
{
    if (m_pSystemSetting)
        m_pSystemSetting->ExecOnScreen(-1);
}

void MainFrame::OnShowAppIcon(QString strAppId, QString strPath)
{
    if (m_pOperatePlatform)
        m_pOperatePlatform->SetAppIcon(strAppId, strPath);
}

// ---- Frame ----

void MainFrame::ResizeMainFrame()
{
    const QSize base = MainFrameGeometry::BaseSize(WorkArea(nullptr));
    setMinimumSize(MainFrameGeometry::kMinWidth, MainFrameGeometry::kMinHeight);
    m_iBaseWidth = base.width();
    m_iBaseHeight = base.height();
    // resize() respects the minimum set above, so the window does not start smaller than that even
    // if the base size is.
    resize(base);
}

void MainFrame::WatchScreens()
{
    // Used for the screens present now and again for those added later; without the second use a
    // new screen's changes would go unnoticed.
    auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &MainFrame::OnDisplayChanged);
        connect(screen, &QScreen::availableGeometryChanged, this, &MainFrame::OnDisplayChanged);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        OnDisplayChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &MainFrame::OnDisplayChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &MainFrame::OnDisplayChanged);
}

void MainFrame::OnDisplayChanged()
{
    // Starting a running timer restarts it, so a burst of signals from one change leads to one
    // resize, counted from the last signal.
    m_pDisplayTimer->start();
}

// Runs on each resize and each page change. Of the pages it places the current one alone; another
// page gets its geometry when ShowTabPage brings it up.
void MainFrame::LayoutChildren()
{
    const MainFrameGeometry::Layout layout = MainFrameGeometry::LayoutFor(size());
    m_pWgtBG->setGeometry(layout.background);
    if (m_pTitleBarWidget)
        m_pTitleBarWidget->setGeometry(layout.titleBar);
    if (m_pTabBar)
        m_pTabBar->setGeometry(layout.tabBar);
    if (m_pCurrentWidget)
        m_pCurrentWidget->setGeometry(layout.page);
    // A maximised window has square corners, otherwise they are rounded by 10. The background and
    // the window get the same radius, so that their corners match.
    const int radius = m_pTitleBarWidget && m_pTitleBarWidget->IsMax() ? 0 : 10;
    SetRoundMask(m_pWgtBG, radius, radius);
    SetRoundMask(this, radius, radius);
}

void MainFrame::SetRoundMask(QWidget* widget, int xRadius, int yRadius)
{
    if (!widget || widget->size().isEmpty())
        return;
    // The corners alone are drawn: drawing a bitmap of the whole window cost some 0.2 billion
    // instructions per call at 2,000 x 1,200, four calls on every resize.
    widget->setMask(RoundedMask::For(widget->size(), xRadius, yRadius));
}

void MainFrame::paintEvent(QPaintEvent* event)
{
    QDlgSkin::paintEvent(event);
    QPainter painter(this);
    if (QImage* title = QCommon::Instance()->GetLocalPic(QString::fromLatin1(kTitlePicture))) {
        if (!title->isNull())
            painter.drawImage(QRect(0, 0, 207, 93),
                              title->scaled(207, 93, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(113, 145, 255));
    // The width given is the window's whole width, starting at 207; the excess is clipped. At 1200
    // wide the strip would reach 1407 and ends at 1200.
    painter.drawRect(207, 0, width(), 93);
}

void MainFrame::moveEvent(QMoveEvent* event)
{
    QDlgSkin::moveEvent(event);
    // The monitor's floating widgets do not follow the window by themselves, so they are moved
    // along.
    if (m_pMonitor)
        m_pMonitor->MoveFloatWidgets();
}

void MainFrame::resizeEvent(QResizeEvent* event)
{
    QDlgSkin::resizeEvent(event);
    LayoutChildren();
}

void MainFrame::showEvent(QShowEvent* event)
{
    QDlgSkin::showEvent(event);
}

void MainFrame::hideEvent(QHideEvent* event)
{
    QDlgSkin::hideEvent(event);
}

void MainFrame::OnTop(bool bTop)
{
    // Remembers the user's choice, which SetTopMost consults later.
    m_bTopMost = bTop;
    desktop::WindowStacking::Instance().SetStayOnTop(this, bTop);
}

void MainFrame::SetTopMost(bool bTop)
{
    // Lets other code lift the pin for a while without losing the user's choice: false takes the
    // window off the top, true puts it back only if the user had pinned it. m_bTopMost does not
    // change here.
    desktop::WindowStacking::Instance().SetStayOnTop(this, bTop && m_bTopMost);
}

void MainFrame::OnMin()
{
    showMinimized();
}

void MainFrame::OnMax()
{
    ShowMaximized(false);
}

void MainFrame::OnNormal()
{
    ShowNormalSize();
}

void MainFrame::SetResizeCursor(int region)
{
    // A child without a cursor of its own shows its parent's, so a resize arrow would appear over
    // the buttons too. Setting the arrow also sets WA_SetCursor, so later calls skip that child.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!child->testAttribute(Qt::WA_SetCursor))
            child->setCursor(Qt::ArrowCursor);
    }
    setCursor(MainFrameGeometry::CursorFor(region));
}

// Has two roles. With the button up it finds the edge under the pointer and shows the matching
// cursor. With the button down the region stays fixed, so a drag keeps pulling the edge it began
// with even when the pointer leaves it.
void MainFrame::HandleEdgeMouse(QMouseEvent* event)
{
    if (!m_bLeftPressed) {
        m_iResizeRegion = MainFrameGeometry::RegionAt(mapFromGlobal(event->globalPos()), size());
        SetResizeCursor(m_iResizeRegion);
        return;
    }
    if (m_iResizeRegion == MainFrameGeometry::Outside || m_iResizeRegion == MainFrameGeometry::Inside)
        return;
    const QRect current = geometry();
    const QRect next = MainFrameGeometry::DragRect(m_iResizeRegion, current, event->globalPos(), m_ptPress,
                                                   m_ptPressToBottomRight, WorkArea(this).size(), BaseSize());
    // A drag that has reached a limit returns the same rectangle; skipping it saves a needless
    // geometry change.
    if (next != current)
        setGeometry(next);
}

bool MainFrame::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A maximised window is not resized by its edges, so no drag starts.
        if (IsMaximized())
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mapFromGlobal(mouse->globalPos());
        if (!rect().contains(pos))
            return false;
        if (mouse->button() == Qt::LeftButton) {
            // Called while m_bLeftPressed is still false, so it determines the region at the point
            // of the press. With the flag set first it would take the drag branch with an old
            // region.
            HandleEdgeMouse(mouse);
            m_bLeftPressed = true;
            m_ptPress = pos;
            // Distance from the press to the bottom right corner, handed to DragRect with the
            // press point. In a 1200 x 800 window the corner is (1199, 799), so a press at (1195,
            // 795) gives (4, 4).
            m_ptPressToBottomRight = rect().bottomRight() - m_ptPress;
        }
        break;
    }
    case QEvent::MouseMove: {
        // An edge drag lasts while the left button is held; its release may have gone elsewhere
        // (a filter took it, a dialog ran in between).
        if (!(static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton))
            m_bLeftPressed = false;
        if (IsMaximized()) {
            // Clears a region left from before the window was maximised, so that a later release
            // is not taken for the end of an edge drag.
            m_iResizeRegion = MainFrameGeometry::Outside;
            SetResizeCursor(m_iResizeRegion);
        } else {
            HandleEdgeMouse(static_cast<QMouseEvent*>(event));
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (IsMaximized())
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The region still names the edge that was dragged. If the drag made the window fill
            // the work area, the rectangle that FillsWorkArea returns is stored as the normal
            // geometry.
            if (m_iResizeRegion != MainFrameGeometry::Outside && m_iResizeRegion != MainFrameGeometry::Inside) {
                QRect normal;
                if (MainFrameGeometry::FillsWorkArea(WorkArea(this), geometry(), &normal))
                    SetNormalGeometry(normal);
            }
            m_bLeftPressed = false;
        }
        setCursor(Qt::ArrowCursor);
        break;
    }
    default:
        break;
    }
    // The base class receives the event after the edge handling as well; a press outside the
    // window's rectangle is the exception and returned above.
    return QDlgSkin::event(event);
}
