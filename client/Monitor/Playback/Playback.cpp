/*
 * Ties the device tree, the file list and the record managers together for one page. A channel
 * picked on either side is stored in m_llSelectedChannel and passed to the other side, and that id
 * (-1 for none) decides whether later refresh and calendar calls do anything. Manager events
 * become signals, whose slots update the page. Queries for days with records go out through
 * QueryRecordBitmap, which can keep the request number under m_mutex until OnUpdateRecordDate
 * takes it out again.
 */
#include "Monitor/Playback/Playback.h"

#include <QButtonGroup>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>

#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/PlaybackTimeAxis.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "RecordManager/IRecordManager.h"
#include "RecordManagerEvents.h"
#include "ui_Playback.h"

namespace {
constexpr int kRecordModule = 1;  // the tree's record-playback mode
// A private-use code point, so it shows as an icon only in a font that defines it.
const QChar kModeGlyph(0xE64B);
}  // namespace

Playback::Playback(QWidget* parent) : PlaybackPageBase(parent), ui(new Ui::Playback)
{
    ui->setupUi(this);
    // Both modes are made in the stack that holds them, so each widget is styled once, in its
    // place (a page handed to the stack afterwards would be unstyled and styled again there).
    m_pTimeAxis = new PlaybackTimeAxis(ui->stackedWidget);
    // The object names give style sheets and findChild something to address the widgets by.
    m_pTimeAxis->setObjectName(QStringLiteral("wgtTimeAxis"));
    m_pFileView = new PlayBackView(ui->stackedWidget);
    m_pFileView->setObjectName(QStringLiteral("wgtFile"));
    // The order of these two calls sets the page indexes that OnRecordModeChanged switches
    // between.
    ui->stackedWidget->addWidget(m_pTimeAxis);
    ui->stackedWidget->addWidget(m_pFileView);

    if (theClientApp.m_pRecordManager)
        theClientApp.m_pRecordManager->AddObserver(this);
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->AddObserver(this);
    m_bObserving = true;
    InitConnections();
}

Playback::~Playback()
{
    // The managers hold a pointer to this page, so it is taken off their lists before anything is
    // freed. Both pointers are tested again because a manager may be absent.
    if (m_bObserving) {
        if (theClientApp.m_pRecordManager)
            theClientApp.m_pRecordManager->RemoveObserver(this);
        if (theClientApp.m_pDeviceManager)
            theClientApp.m_pDeviceManager->RemoveObserver(this);
    }
    // The group was created without a parent, so nothing else deletes it. The time axis and the
    // file view belong to the stacked widget and go with the widget tree.
    delete m_pTabGroup;
    delete ui;
}

void Playback::InitConnections()
{
    ui->leftbar->SetTreeMode(kRecordModule);
    ui->leftbar->SetTourBtnVisible(false);
    m_pFileView->SetLeftBar(ui->leftbar);

    connect(ui->leftbar, &RealLeftBar::SignalDoubleChannel, this, &Playback::OnChannelDblClicked);
    connect(ui->leftbar, &RealLeftBar::SignalViewCommon, this, &Playback::OnViewCommon);
    connect(m_pFileView, &PlayBackView::SignalSelectChannelID, this, &Playback::OnSelectChannel);
    connect(m_pFileView, &PlayBackView::SignalQueryBitmap, this, &Playback::OnQueryRecordBitmap);
    connect(m_pFileView, &PlayBackView::SignalRefresh, this, &Playback::OnRefresh);
    // The names cross here: the file list's SignalToDeviceDetail carries no channel, and
    // OnToCloudStorage emits the page's own SignalToDeviceDetail with the selected one added.
    connect(m_pFileView, &PlayBackView::SignalToDeviceDetail, this, &Playback::OnToCloudStorage);
    connect(m_pFileView, &PlayBackView::SignalClearAllRecordMark, this, &Playback::OnClearAllRecordMark);
    connect(m_pFileView, &PlayBackView::SignalClearCalendarMark, this, &Playback::OnClearCalendarMark);
    connect(m_pFileView, &PlayBackView::SignalQuitStopDownload, this, &Playback::OnQuitStopDownload);
    connect(m_pFileView, &PlayBackView::SignalToCloudStorage, this, &Playback::SignalToCloudStorage);
    connect(m_pFileView, &PlayBackView::SignalShowDevAddWgt, this, &Playback::SignalShowDevAddWgt);

    // A queued connection stores copies of its arguments, and Qt can do that only for registered
    // types. Without these two calls, signals emitted from the bus thread with such arguments
    // would be dropped with a runtime warning.
    qRegisterMetaType<int64_t>("int64_t");
    qRegisterMetaType<std::map<std::string, std::string>>("std::map<std::string, std::string>");
    connect(this, &Playback::SignalUpdateRecordDate, this, &Playback::OnUpdateRecordDate);
    connect(this, &Playback::SignalClearChannel, this, &Playback::OnClearChannel);
    connect(this, &Playback::SignalDeleteChannel, this, &Playback::OnDeleteChannel);
    connect(this, &Playback::SignalAddChannel, this, &Playback::OnAddChannel);
    // clicked comes from user clicks, not from setChecked, so setting the start state further down
    // runs none of these slots.
    connect(ui->btnMode, &QPushButton::clicked, this, &Playback::OnRecordModeChanged);
    connect(ui->btnCloud, &QPushButton::clicked, this, &Playback::OnRecordTypeChanged);
    connect(ui->btnDevice, &QPushButton::clicked, this, &Playback::OnRecordTypeChanged);

    ui->btnMode->setChecked(true);
    ui->btnMode->hide();
    ui->btnMode->setText(QStringLiteral("%1 %2").arg(kModeGlyph).arg(tr("File Mode")));
    m_pTabGroup = new QButtonGroup();
    m_pTabGroup->setExclusive(true);
    m_pTabGroup->addButton(ui->btnCloud);
    m_pTabGroup->addButton(ui->btnDevice);
    ui->btnCloud->setChecked(true);
    // The layout may not have run yet, so this position is provisional; showEvent sets it again.
    MoveTabUnderLine(ui->btnCloud);
    ui->stackedWidget->setCurrentIndex(1);
}

// ---- Entry points ----

void Playback::Reset()
{
    m_pFileView->Reset();
    // setChecked emits no clicked, so OnRecordTypeChanged does not run and the underline has to be
    // moved by hand. The selected channel is kept.
    ui->btnCloud->setChecked(true);
    MoveTabUnderLine(ui->btnCloud);
}

void Playback::InitTreeState(int iState)
{
    ui->leftbar->SetTreeDisplay(iState);
}

void Playback::SetActive(bool bActive)
{
    m_pFileView->SetActive(bActive);
}

bool Playback::CheckDownloadTasks()
{
    return m_pFileView->CheckDownloadTasks();
}

void Playback::UpdatePopupPosition()
{
    m_pFileView->UpdatePopupPosition();
}

void Playback::RequeryRecords()
{
    if (m_llSelectedChannel == -1)
        return;
    // Set before the query below. That query is untracked, so PendingCount does not change.
    m_pFileView->SetForceRequery(true);
    QueryRecordBitmap(m_llSelectedChannel, false);
}

void Playback::OnRecDiskFull()
{
    m_pFileView->StopAllTasks();
}

// ---- Parts ----

RealLeftBar* Playback::LeftBar() const
{
    return ui->leftbar;
}

QPushButton* Playback::Button(const char* szObjectName) const
{
    // Searches all descendants by object name and gives null when none matches.
    return findChild<QPushButton*>(QLatin1String(szObjectName));
}

int Playback::PendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_listRequestNo.size();
}

// ---- Tree and file list ----

void Playback::OnChannelDblClicked(int64_t llChannelId)
{
    m_llSelectedChannel = llChannelId;
    m_pFileView->SelectChannel(llChannelId);
}

void Playback::OnViewCommon(QString strViewCmd, QString strParam)
{
    emit SignalViewCommon(strViewCmd, strParam);
}

void Playback::OnSelectChannel(int64_t llChannelId)
{
    m_llSelectedChannel = llChannelId;
    ui->leftbar->SelectChannel(llChannelId);
}

void Playback::OnQueryRecordBitmap(int64_t llChannelId)
{
    QueryRecordBitmap(llChannelId, false);
}

void Playback::OnRefresh()
{
    if (m_llSelectedChannel != -1)
        QueryRecordBitmap(m_llSelectedChannel, false);
}

void Playback::OnToCloudStorage()
{
    if (m_llSelectedChannel != -1)
        emit SignalToDeviceDetail(m_llSelectedChannel);
}

void Playback::OnClearAllRecordMark() {}

void Playback::OnClearCalendarMark() {}

void Playback::OnQuitStopDownload(QDate) {}

void Playback::OnUpdateRecordDate(int, int iSeq, std::map<std::string, std::string>)
{
    // Takes out the first equal number and does nothing for an untracked query. The result code is
    // not looked at, so a failed answer also ends its request.
    QMutexLocker lock(&m_mutex);
    m_listRequestNo.removeOne(iSeq);
}

void Playback::OnClearChannel()
{
    OnDeleteChannel(m_llSelectedChannel);
}

void Playback::OnDeleteChannel(int64_t) {}

void Playback::OnAddChannel()
{
    // Taking the notice lets the next channel notification raise it, and so emit SignalAddChannel,
    // again.
    m_channelAdded.Take();
}

void Playback::OnCalendarDateChanged(QDate)
{
    if (m_llSelectedChannel == -1)
        return;
    QueryRecordBitmap(m_llSelectedChannel, false);
    ui->leftbar->SelectChannel(m_llSelectedChannel);
}

void Playback::OnCalendarMonthChanged(int, int)
{
    // The one call here that tracks its request, so PendingCount counts month changes still
    // waiting for an answer.
    if (m_llSelectedChannel != -1)
        QueryRecordBitmap(m_llSelectedChannel, true);
}

void Playback::OnGoToday() {}

void Playback::QueryRecordBitmap(int64_t llChannelId, bool bTrack)
{
    // A missing manager or a failed channel lookup ends the call silently. After that the calendar
    // in use picks the source: cloud queries are skipped for "P2P" channels, and device queries
    // are sent only while the channel is online.
    ZRLogic::ChannelInfo_t channel;
    if (!theClientApp.m_pDeviceManager || theClientApp.m_pDeviceManager->GetChannelInfo(llChannelId, &channel) != 0)
        return;
    if (!theClientApp.m_pRecordManager)
        return;
    if (m_pFileView->UseCloudCalendar()) {
        if (channel.strPlatform == "P2P")
            return;
        // The lock covers both the query and the append, so an answer cannot be removed before its
        // number is in the list. QMutex is not recursive, so the answer must not reach
        // OnUpdateRecordDate on this thread before the query returns.
        QMutexLocker lock(&m_mutex);
        const int seq = theClientApp.m_pRecordManager->QueryCloudRecordBitmap(llChannelId, "", -1, -1, -1, -1);
        // -1 means no request number was given, so there is nothing to wait for.
        if (bTrack && seq != -1)
            m_listRequestNo.append(seq);
    } else if (channel.bOnline) {
        QMutexLocker lock(&m_mutex);
        const int seq = theClientApp.m_pRecordManager->QueryLocalRecordBitmap(m_llSelectedChannel, -1, -1, -1, -1);
        if (bTrack && seq != -1)
            m_listRequestNo.append(seq);
    }
}

// ---- Mode and source ----

void Playback::OnRecordModeChanged()
{
    if (ui->btnMode->isChecked()) {
        ui->btnMode->setText(QStringLiteral("%1 %2").arg(kModeGlyph).arg(tr("Time Mode")));
        ui->stackedWidget->setCurrentIndex(1);
    } else {
        ui->btnMode->setText(QStringLiteral("%1 %2").arg(kModeGlyph).arg(tr("File Mode")));
        ui->stackedWidget->setCurrentIndex(0);
    }
}

void Playback::OnRecordTypeChanged()
{
    // The tab group is exclusive, so testing one button is enough: 0 is cloud, 1 is device. Only
    // the mode on show is told about the change.
    const int source = ui->btnCloud->isChecked() ? 0 : 1;
    if (ui->btnMode->isChecked())
        m_pFileView->SetMode(source);
    else
        m_pTimeAxis->SetMode(source);
    MoveUnderCheckedTab();
}

// ---- Tab underline ----

QRect Playback::TabUnderLineRect(const QPoint& buttonTopLeft, const QSize& buttonSize)
{
    // A button at (100, 10) sized 80 by 30 gives x = 100 + 40 - 9 = 131 and y = 10 + 30 + 4 = 44.
    // An odd width is halved rounding down.
    return QRect(buttonTopLeft.x() + buttonSize.width() / 2 - 9, buttonTopLeft.y() + buttonSize.height() + 4, 18, 4);
}

void Playback::MoveTabUnderLine(QPushButton* pButton)
{
    // Created on first use and then reused. As a child of the page, and not of the tab bar, it is
    // placed in page coordinates, hence the mapTo below.
    if (!m_pTabUnderLine) {
        m_pTabUnderLine = new QWidget(this);
        m_pTabUnderLine->setObjectName(QStringLiteral("m_pTabUnderLine"));
        m_pTabUnderLine->setAttribute(Qt::WA_StyledBackground, true);
    }
    const QPoint topLeft = pButton->mapTo(this, QPoint(0, 0));
    m_pTabUnderLine->setGeometry(TabUnderLineRect(topLeft, pButton->size()));
    m_pTabUnderLine->show();
    // Keeps the line above sibling widgets that would otherwise cover it.
    m_pTabUnderLine->raise();
}

void Playback::MoveUnderCheckedTab()
{
    MoveTabUnderLine(ui->btnCloud->isChecked() ? ui->btnCloud : ui->btnDevice);
}

void Playback::showEvent(QShowEvent* event)
{
    PlaybackPageBase::showEvent(event);
    MoveUnderCheckedTab();
}

void Playback::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
}

void Playback::resizeEvent(QResizeEvent*) {}

// ---- Logic observer (bus thread) ----

int Playback::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    // Events are told apart by iType, which must match the real class because the casts are
    // unchecked. The signals take their arguments by value, so nothing refers to the event after
    // the return.
    if (!pEvent)
        return 0;
    switch (pEvent->iType) {
    case ZRLogic::RecordManagerQueryCloudRecordBitmapEvent::kTypeId: {
        const auto* e = static_cast<const ZRLogic::RecordManagerQueryCloudRecordBitmapEvent*>(pEvent);
        emit SignalUpdateRecordDate(e->iResult, e->iSeq, e->mapBitmap);
        break;
    }
    case ZRLogic::RecordManagerQueryLocalRecordBitmapEvent::kTypeId: {
        const auto* e = static_cast<const ZRLogic::RecordManagerQueryLocalRecordBitmapEvent*>(pEvent);
        emit SignalUpdateRecordDate(e->iResult, e->iSeq, e->mapBitmap);
        break;
    }
    case ZRLogic::DeviceManagerDelChannelEvent::kTypeId:
        emit SignalDeleteChannel(static_cast<const ZRLogic::DeviceManagerDelChannelEvent*>(pEvent)->iChnlUID);
        break;
    default:
        break;
    }
    return 0;
}

int Playback::OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    switch (pEvent->iType) {
    case ZRLogic::DeviceManagerNotifyClearEvent::kTypeId:
        emit SignalClearChannel();
        break;
    case ZRLogic::DeviceManagerNotifyChannelAddEvent::kTypeId:
        // Raise is true only for the first notification since the last Take, so a burst of added
        // channels puts one signal in the GUI queue instead of one per channel.
        if (m_channelAdded.Raise())
            emit SignalAddChannel();
        break;
    case ZRLogic::DeviceManagerNotifyChannelDelEvent::kTypeId:
        emit SignalDeleteChannel(static_cast<const ZRLogic::DeviceManagerNotifyChannelDelEvent*>(pEvent)->iChnlUID);
        break;
    default:
        break;
    }
    return 0;
}
