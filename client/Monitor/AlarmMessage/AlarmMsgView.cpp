/*
 * Shows the alarms of one channel in the chosen date range as a grid of tiles, page by page, with
 * newly pushed ones on top. Requests go to the alarm manager; OnLogicEvent matches the answers by
 * sequence number on the bus thread and passes them to the GUI thread by signal, with m_mutex
 * guarding the pending numbers. m_listMessages keeps the records in the order of the tiles. A
 * visible tile's picture is first downloaded, then decrypted by the loader, and the result sets
 * the tile's lock. Clear drops what belongs to the former channel before another is shown.
 */
#include "Monitor/AlarmMessage/AlarmMsgView.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QHideEvent>
#include <QIcon>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>

#include "AlarmManager/IAlarmManager.h"
#include "AlarmManagerEvents.h"
#include "Common/AppClock.h"
#include "Common/GraphicsGridLayout.h"
#include "Common/CenterTipWidget.h"
#include "Common/CentralData/DBUnreadMessage.h"
#include "Common/DownloadManager/PictureDownloader.h"
#include "Common/ImageLoadInfo.h"
#include "Common/LoadingLayer.h"
#include "Common/Notify/MessageInfo.h"
#include "Common/ModalPrompts.h"
#include "Common/QCommon.h"
#include "Common/QGRTMsgBox.h"
#include "Common/TextCut.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmImgLoader.h"
#include "Monitor/AlarmMessage/AlarmMetaTypes.h"
#include "Monitor/AlarmMessage/AlarmMsgItem.h"
#include "Monitor/AlarmMessage/AlarmRecordPlayer.h"
#include "Monitor/AlarmMessage/AlarmRecordRules.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "RecordManager/IRecordManager.h"
#include "System/QSystem.h"
#include "ui_AlarmMsgView.h"

namespace {
bool ChannelRecord(int64_t uid, ZRLogic::ChannelInfo_t* channel)
{
    ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
    return devices && devices->GetChannelInfo(uid, channel) == 0;
}
}  // namespace

AlarmMsgView::AlarmMsgView(QWidget* parent) : QWidget(parent), ui(new Ui::AlarmMsgView)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AlarmMsgView"));
    ui->setupUi(this);
    // Gate for pushed tiles: while it runs, they collect in m_pendingTop, and OnTopFlushGate hands
    // them over when it ends.
    m_pTopFlush = new QTimer(this);
    m_pTopFlush->setSingleShot(true);
    m_pTopFlush->setInterval(kFrameMs);
    connect(m_pTopFlush, &QTimer::timeout, this, &AlarmMsgView::OnTopFlushGate);
    ui->btnMarkRead->hide();
    ui->widget_3->hide();
    // Set before the date signals are connected below, so choosing today here does not come back
    // as a range change.
    ui->dateTimeEdit->SetDate(AppClock::Instance().Now().date());
    ui->chkAll->setChecked(false);
    ui->chkAll->setEnabled(false);
    ui->btnDelete->setEnabled(false);
    ui->btnMarkRead->setEnabled(false);
    ui->btnRefresh->setEnabled(false);
    ui->wgtMsgView->SetMargins(15, 2, 15, 2);
    ui->wgtMsgView->SetVerticalSpacing(10);
    const QSize iconSize(18, 18);
    ui->btnDelete->setIconSize(iconSize);
    ui->btnMarkRead->setIconSize(iconSize);
    ui->btnRefresh->setIconSize(iconSize);
    ui->btnDelete->setIcon(QIcon(QStringLiteral("./Skin/theme1/common/btnDelete.svg")));
    ui->btnMarkRead->setIcon(QIcon(QStringLiteral("./Skin/theme1/common/btnRead.svg")));
    ui->btnRefresh->setIcon(QIcon(QStringLiteral("./Skin/theme1/common/btnRefresh.svg")));
    ui->btnDelete->setText(tr("Delete"));
    ui->btnMarkRead->setText(tr("MarkRead"));
    ui->btnRefresh->setText(tr("Refresh"));

    m_pLoading = new LoadingLayer(this, true, true);
    m_pLoading->hide();
    m_pPlayer = new AlarmRecordPlayer(this);

    connect(ui->chkAll, &QCheckBox::stateChanged, this, &AlarmMsgView::OnCheckAllStateChanged);
    connect(ui->btnMarkRead, &QPushButton::clicked, this, &AlarmMsgView::OnMarkReaded);
    connect(ui->btnDelete, &QPushButton::clicked, this, &AlarmMsgView::OnDelete);
    connect(ui->btnRefresh, &QPushButton::clicked, this, &AlarmMsgView::OnRefresh);
    connect(ui->wgtMsgTip, &CenterTipWidget::SignalRefresh, this, &AlarmMsgView::OnRefresh);
    connect(ui->wgtMsgView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &AlarmMsgView::OnSliderValueChanged);
    connect(ui->wgtMsgView, &GraphicsGridView::SignalAllSelected, this, &AlarmMsgView::OnAllSelected);
    connect(ui->wgtMsgView, &GraphicsGridView::SignalDoubleClicked, this, &AlarmMsgView::OnDoubleClicked);
    connect(ui->dateTimeEdit, &PlaybackDateEditWidget::SignalDateTimeRangeChanged, this,
            &AlarmMsgView::OnDateTimeRangeChanged);
    connect(ui->dateTimeEdit, &PlaybackDateEditWidget::SignalMonthChanged, this,
            &AlarmMsgView::OnCalendarMonthChanged);
    connect(m_pPlayer, &AlarmRecordPlayer::SignalPlayPrev, this, &AlarmMsgView::OnPlayPrevAlarmRecord);
    connect(m_pPlayer, &AlarmRecordPlayer::SignalPlayNext, this, &AlarmMsgView::OnPlayNextAlarmRecord);
    connect(m_pPlayer, &AlarmRecordPlayer::SignalNoRecord, this, &AlarmMsgView::OnNoAlarmRecord);

    // Events may come in from here on, before the answer signals are connected below; OnLogicEvent
    // ignores them, as m_listPending is still empty.
    if (theClientApp.m_pAlarmManager)
        theClientApp.m_pAlarmManager->AddObserver(this);
    if (theClientApp.m_pRecordManager)
        theClientApp.m_pRecordManager->AddObserver(this);
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->AddObserver(this);

    AlarmImgLoader* loader = AlarmImgLoader::GetInstance();
    // The loader is shared and outlives this view, whose destructor stops its thread, so a later
    // view has to start it again.
    if (!loader->isRunning())
        loader->StartThread();
    // The signal is raised on the loader thread; queueing brings the slot, which touches tiles, to
    // the GUI thread.
    connect(loader, &AlarmImgLoader::SignalLoadImageFinished, this, &AlarmMsgView::OnLoadImageFinished,
            Qt::QueuedConnection);

    qRegisterMetaType<ZRLogic::AlarmMsgListInfo_t>("ZRLogic::AlarmMsgListInfo_t");
    connect(this, &AlarmMsgView::SignalQueryAlarmMessageListResponse, this,
            &AlarmMsgView::OnQueryAlarmMessageListResponse);
    connect(this, &AlarmMsgView::SignalDeleteAlarmMessageResponse, this,
            &AlarmMsgView::OnDeleteAlarmMessageResponse);
    if (PictureDownloader* downloader = theClientApp.m_pPictureDownloader)
        connect(downloader, &PictureDownloader::SignalDownloadFinish, this,
                &AlarmMsgView::PictureDownloadFinishByPath, Qt::QueuedConnection);
    SetViewState(2);
}

AlarmMsgView::~AlarmMsgView()
{
    qDeleteAll(m_pendingTop);  // tiles never given to the grid
    AlarmImgLoader* loader = AlarmImgLoader::GetInstance();
    // Waited for, not just asked to stop, so that no picture is still being decrypted while the
    // view is taken apart.
    loader->StopThread();
    loader->wait();
    // Deregistered in the reverse order of the constructor, while the mutex and pending list that
    // OnLogicEvent uses still exist.
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->RemoveObserver(this);
    if (theClientApp.m_pRecordManager)
        theClientApp.m_pRecordManager->RemoveObserver(this);
    if (theClientApp.m_pAlarmManager)
        theClientApp.m_pAlarmManager->RemoveObserver(this);
    delete m_pPlayer;
    m_pPlayer = nullptr;
    delete m_pLoading;
    m_pLoading = nullptr;
    delete ui;
}

AlarmGraphicsView* AlarmMsgView::Grid() const { return ui->wgtMsgView; }
CenterTipWidget* AlarmMsgView::Tip() const { return ui->wgtMsgTip; }
PlaybackDateEditWidget* AlarmMsgView::DateEdit() const { return ui->dateTimeEdit; }
QCheckBox* AlarmMsgView::CheckAll() const { return ui->chkAll; }
QPushButton* AlarmMsgView::DeleteButton() const { return ui->btnDelete; }
QPushButton* AlarmMsgView::MarkReadButton() const { return ui->btnMarkRead; }
QPushButton* AlarmMsgView::RefreshButton() const { return ui->btnRefresh; }
QLabel* AlarmMsgView::ChannelLabel() const { return ui->labChannelName; }

// Callers must expect null: a pushed alarm is in m_listMessages before its tile leaves
// m_pendingTop for the grid.
AlarmMsgItem* AlarmMsgView::Tile(const QString& alarmId) const
{
    return dynamic_cast<AlarmMsgItem*>(ui->wgtMsgView->FindItem(alarmId));
}

int AlarmMsgView::PendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_listPending.size();
}

bool AlarmMsgView::IsPagePending() const
{
    QMutexLocker lock(&m_mutex);
    return m_iPageSeq != 0 && m_listPending.contains(m_iPageSeq);
}

void AlarmMsgView::Toast(const QString& text, bool success, bool needed)
{
    ToastParam_t param;
    param.parent = this;
    param.text = text;
    param.success = success;
    // While the page is not shown (left, or its window minimised): what the person needs is told
    // when it is shown again, the rest dropped (the list says it).
    if (needed)
        ModalPrompts::ShowOutcomeToast(param);
    else
        ModalPrompts::ShowPageToast(param);
}

// ---- operations of the page ----

void AlarmMsgView::Reset()
{
    Clear();
    SetViewState(2);
}

void AlarmMsgView::SetLeftBar(RealLeftBar* bar)
{
    m_pLeftBar = bar;
    // The left bar's veil stands for this view's loading: it shows only while the view does.
    if (m_pLeftBar && m_pLeftBar->GetLoadingLayer())
        m_pLeftBar->GetLoadingLayer()->SetOwner(this);
}

void AlarmMsgView::UpdatePopupPosition()
{
    // The layer is placed in screen coordinates, so it has to be moved whenever the window moves.
    m_pLoading->move(mapToGlobal(QPoint(0, 0)));
}

void AlarmMsgView::SetActive(bool active)
{
    m_pPlayer->SetActive(active);
}

void AlarmMsgView::StopRecording()
{
    m_pPlayer->StopRecord();
}

// Switches the list to a channel and asks for its first page. An unknown channel changes nothing.
// The channel already on show is asked again only if force is set or it carries a new-alarm mark,
// which is taken off here.
void AlarmMsgView::ShowChannel(int64_t channelUid, bool force)
{
    ZRLogic::ChannelInfo_t channel;
    if (!ChannelRecord(channelUid, &channel))
        return;
    if (channel.bAlarmNew) {
        force = true;
        // No null check is needed: ChannelRecord succeeds only when the device manager exists.
        theClientApp.m_pDeviceManager->ModifyAlarmNew(channelUid, false, 0);
        if (DBUnreadMessage* db = theClientApp.m_pUnreadMessageDB) {
            if (db->IsChannelReadStateExist(channel.strDeviceId, channel.iChannelId))
                db->UpdateChannelReadState(channel.strDeviceId, channel.iChannelId, true);
        }
    }
    if (!force && channelUid == m_iCurrentChannel)
        return;
    // Clear sets the current channel to -1, so the new one is stored after it. channelUid is a
    // copy, so passing m_iCurrentChannel itself, as OnRefresh does, survives this.
    Clear();
    m_iCurrentChannel = channelUid;
    m_strChannelName = QString::fromStdString(channel.strChannelName);
    UpdateChannelName();
    // Set before the query, because a query that cannot be posted switches to state 6, which must
    // stay.
    SetViewState(1);
    QueryAlarmMessageList(channelUid);
}

// Asks for one page starting at m_strCursor: "-1" after Clear, later the last alarm id of the
// previous answer. The range is read from the date editor at each call.
void AlarmMsgView::QueryAlarmMessageList(int64_t channelUid)
{
    QDateTime begin;
    QDateTime end;
    ui->dateTimeEdit->GetDateTimeRange(begin, end);
    const QByteArray beginText = begin.toString(QStringLiteral("yyyyMMddTHHmmss")).toLocal8Bit();
    const QByteArray endText = end.toString(QStringLiteral("yyyyMMddTHHmmss")).toLocal8Bit();
    const QByteArray cursor = m_strCursor.toLocal8Bit();
    int seq = -1;
    if (ZRLogic::IAlarmManager* alarms = theClientApp.m_pAlarmManager) {
        // Held across the call: the answer may arrive on the bus thread before QueryAlarm returns,
        // and OnLogicEvent must then wait until the number is in the list, or it would drop the
        // answer.
        QMutexLocker lock(&m_mutex);
        seq = alarms->QueryAlarm(channelUid, beginText.constData(), endText.constData(), cursor.constData(),
                                 kPageSize);
        if (seq != -1) {
            m_listPending.append(seq);
            m_iPageSeq = seq;
        }
    }
    if (seq == -1) {
        // Nothing was posted, so no answer will come.
        SetViewState(6);
        return;
    }
    ShowLoading(true);
}

// Runs on the bus thread, so it touches no widget. 1106 is the answer to a query, 1107 to a
// deletion; the return value is 0 in every case.
int AlarmMsgView::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent || (pEvent->iType != 1106 && pEvent->iType != 1107))
        return 0;
    {
        QMutexLocker lock(&m_mutex);
        // Removing doubles as the ownership test. If query 12 is under way when Clear empties the
        // list, its later answer finds no 12 and is dropped, so it does not fill the next
        // channel's list.
        if (!m_listPending.removeOne(pEvent->iSeq))
            return 0;
    }
    if (pEvent->iType == 1106) {
        auto* event = static_cast<ZRLogic::AlarmManagerQueryAlarmEvent*>(pEvent);
        ZRLogic::AlarmMsgListInfo_t info;
        info.iCount = event->iCount;
        info.strLastAlarmId = event->strLastAlarmId;
        info.vecAlarmMsg = event->vecAlarmMsg;
        emit SignalQueryAlarmMessageListResponse(event->iResult, info);
    } else {
        emit SignalDeleteAlarmMessageResponse(pEvent->iResult);
    }
    return 0;
}

int AlarmMsgView::OnNotifyEvent(ZRLogic::ZRLogicEvent*)
{
    return 0;
}

int64_t AlarmMsgView::ParseAlarmTime(const char* text)
{
    return AlarmRecordRules::ParseTime(QString::fromLocal8Bit(text ? text : ""));
}

// Builds a tile that the caller owns until the grid takes it. Alarms from a query come in as read,
// pushed ones as unread.
AlarmMsgItem* AlarmMsgView::MakeTile(const ZRLogic::AlarmMsgInfo_t& message, bool read)
{
    const QString url = QString::fromLocal8Bit(message.strThumbUrl.c_str());
    AlarmItemInfo_t text;
    text.strKey = QString::fromStdString(message.strAlarmId);
    text.strTitle = TextCut::CutUtf8(message.strAlarmType, TextCut::kLine);
    text.strTime = AlarmRecordRules::TileTime(ParseAlarmTime(message.strTime.c_str()));
    auto* item = new AlarmMsgItem;
    item->SetInfo(text);
    item->setData(AlarmMsgItem::kReadRole, read);
    // Locked until its picture is decrypted; a picture the loader already holds (the list made
    // anew: a refresh, another day, the channel again) is not decrypted again, so it opens now.
    item->setData(AlarmMsgItem::kLockedRole,
                  !url.isEmpty() && !AlarmImgLoader::GetInstance()->IsImageLoaded(url));
    item->setData(AlarmMsgItem::kUrlRole, url);
    connect(item, &AlarmMsgItem::SignalBtnPlaybackClicked, this, &AlarmMsgView::OnBtnPlaybackClicked);
    return item;
}

void AlarmMsgView::OnQueryAlarmMessageListResponse(int iResult, ZRLogic::AlarmMsgListInfo_t info)
{
    {
        QMutexLocker lock(&m_mutex);
        m_iPageSeq = 0;
    }
    ShowLoading(false);
    if (iResult != 0) {
        SetViewState(6);
        return;
    }
    // One layout for the whole page, never more than a page, and the list stops growing at
    // kMaxMessages (paging ends there).
    const int room = qMax(0, kMaxMessages - m_listMessages.size());
    // Were the page size 20, with room for 3 and 25 alarms delivered, min(3, min(20, 25)) takes 3.
    const int take = qMin(room, qMin(kPageSize, static_cast<int>(info.vecAlarmMsg.size())));
    QList<QGraphicsItem*> tiles;
    for (int i = 0; i < take; ++i) {
        const ZRLogic::AlarmMsgInfo_t& message = info.vecAlarmMsg[static_cast<size_t>(i)];
        // Records and tiles are appended in step, as the trimming in FlushPushedTiles relies on
        // both having the same order.
        m_listMessages.append(message);
        tiles.append(MakeTile(message, true));
    }
    ui->wgtMsgView->AddItems(tiles, false);
    // A page that is not full is the last one. iCount is the count given in the answer, not the
    // number taken here.
    if (info.iCount < kPageSize || m_listMessages.size() >= kMaxMessages)
        m_bNoMore = true;
    m_strCursor = QString::fromLocal8Bit(info.strLastAlarmId.c_str());
    // State 3, the empty list, depends on all messages held, not on this page: an empty later page
    // leaves the grid up.
    SetViewState(m_listMessages.isEmpty() ? 3 : 0);
    LoadVisibleImages();
}

void AlarmMsgView::OnSliderValueChanged(int value)
{
    // Only the very bottom asks for more: with a maximum of 640, value 639 just loads the pictures
    // that came into view.
    if (value != ui->wgtMsgView->verticalScrollBar()->maximum()) {
        LoadVisibleImages();
        return;
    }
    LoadVisibleImages();
    if (m_bNoMore) {
        Toast(tr("No more Message"), false);
        return;
    }
    // One page at a time: the page on its way brings the next cursor.
    if (IsPagePending())
        return;
    QueryAlarmMessageList(m_iCurrentChannel);
}

// Takes a pushed alarm into the list if it belongs to the channel on show and its time lies in the
// chosen range, both ends included.
void AlarmMsgView::AddAlarmMessage(const MessageInfo_t& msg)
{
    if (msg.iChannelUID != m_iCurrentChannel || m_iCurrentChannel == -1)
        return;
    QDateTime begin;
    QDateTime end;
    ui->dateTimeEdit->GetDateTimeRange(begin, end);
    if (msg.iMsgTime < begin.toSecsSinceEpoch() || msg.iMsgTime > end.toSecsSinceEpoch())
        return;
    ZRLogic::AlarmMsgInfo_t message;
    message.strToken = msg.strToken.toStdString();
    // Written as text like the records of a query, because MakeTile and OnBtnPlaybackClicked parse
    // it back.
    message.strTime = AlarmRecordRules::FormatTime(msg.iMsgTime).toStdString();
    message.strChannelNo = std::to_string(msg.iChannelNo);
    message.strChannelName = msg.strChannelName.toStdString();
    message.strAlarmId = std::to_string(msg.iMsgId);
    message.strAlarmType = msg.strText.toStdString();
    message.strDeviceId = msg.strDeviceId.toStdString();
    message.strThumbUrl = msg.strPicUrl.toStdString();
    m_listMessages.prepend(message);
    // Tiles of pushed alarms join the grid at most once a frame, with one layout.
    m_pendingTop.prepend(MakeTile(message, false));
    // With three alarms inside one gate period, the first is flushed at once and starts the gate;
    // the other two wait and go in together when it ends.
    if (m_pTopFlush->isActive())
        return;
    FlushPushedTiles();
    m_pTopFlush->start();
}

void AlarmMsgView::OnTopFlushGate()
{
    // Nothing came in during the last period, so the timer stays stopped and the next alarm is
    // flushed at once.
    if (m_pendingTop.isEmpty())
        return;
    FlushPushedTiles();
    m_pTopFlush->start();
}

void AlarmMsgView::FlushPushedTiles()
{
    if (m_pendingTop.isEmpty())
        return;
    const QList<QGraphicsItem*> tiles = m_pendingTop;
    // Emptied before the grid takes the tiles, as Clear and the destructor delete whatever is
    // still listed here.
    m_pendingTop.clear();
    ui->wgtMsgView->AddItems(tiles, true);
    // The oldest go beyond the bound.
    if (m_listMessages.size() > kMaxMessages) {
        // With two over the bound, the last two records and the last two tiles go. TakeTail hands
        // the tiles back, so they are deleted here.
        m_listMessages.erase(m_listMessages.begin() + kMaxMessages, m_listMessages.end());
        qDeleteAll(ui->wgtMsgView->Layout()->TakeTail(kMaxMessages));
    }
    SetViewState(0);
    LoadVisibleImages();
}

// ---- states ----

void AlarmMsgView::SetViewState(int state)
{
    // States: 0 list, 1 first page loading, 2 no channel chosen, 3 no messages, 6 query failed or
    // not posted. 0 and 1 show the grid, the others the tip.
    m_iViewState = state;
    UpdateControls(state);
    if (state == 0 || state == 1) {
        ui->stackedWidget->setCurrentWidget(ui->page);
        ui->wgtMsgView->show();
        ui->wgtMsgTip->hide();
    } else {
        ui->stackedWidget->setCurrentWidget(ui->page_3);
        ui->wgtMsgTip->SetMessageTipType(state);
        ui->wgtMsgView->hide();
        ui->wgtMsgTip->show();
    }
    update();
}

void AlarmMsgView::UpdateControls(int state)
{
    // Without it, setting the box would call OnCheckAllStateChanged, where a partly checked box
    // counts as checked and would select every tile.
    const QSignalBlocker blocker(ui->chkAll);
    if (state == 0) {
        QStringList keys;
        ui->wgtMsgView->GetSelectedKeys(keys);
        const int selected = keys.size();
        ui->chkAll->setCheckState(AlarmRecordRules::CheckAllState(selected, ui->wgtMsgView->ItemList().size()));
        ui->dateTimeEdit->setEnabled(true);
        ui->chkAll->setEnabled(true);
        ui->btnRefresh->setEnabled(true);
        ui->btnDelete->setEnabled(selected != 0);
        ui->btnMarkRead->setEnabled(selected != 0);
    } else if (state == 2 || state == 3 || state == 6) {
        ui->dateTimeEdit->setEnabled(true);
        ui->chkAll->setEnabled(false);
        ui->btnDelete->setEnabled(false);
        ui->btnMarkRead->setEnabled(false);
        ui->btnRefresh->setEnabled(state != 2);
    } else {
        // While a first page loads the whole bar is off, the date range included, until the answer
        // or a failure sets another state.
        ui->dateTimeEdit->setEnabled(false);
        ui->chkAll->setEnabled(false);
        ui->btnDelete->setEnabled(false);
        ui->btnMarkRead->setEnabled(false);
        ui->btnRefresh->setEnabled(false);
    }
}

// A partly checked box counts as checked and selects all tiles; SetViewState(0) then works the box
// out again from the real selection.
void AlarmMsgView::OnCheckAllStateChanged(int state)
{
    ui->wgtMsgView->SetAllSelected(state != Qt::Unchecked);
    SetViewState(0);
}

void AlarmMsgView::OnAllSelected(bool)
{
    SetViewState(0);
}

void AlarmMsgView::OnDelete()
{
    // 1 is the answer that confirms. The keys are read after the prompt, so the selection of that
    // moment counts.
    if (QCommon::ShowMsgBox(this, tr("Are you sure to delete message?"), 3, -1) != 1)
        return;
    QStringList keys;
    ui->wgtMsgView->GetSelectedKeys(keys);
    std::vector<ZRLogic::AlarmMsgInfo_t> alarms;
    for (const QString& key : keys) {
        ZRLogic::AlarmMsgInfo_t alarm;
        alarm.strAlarmId = key.toLocal8Bit().toStdString();
        alarms.push_back(alarm);
    }
    ZRLogic::IAlarmManager* manager = theClientApp.m_pAlarmManager;
    int seq = -1;
    if (manager) {
        // Locked across the call for the same reason as in QueryAlarmMessageList.
        QMutexLocker lock(&m_mutex);
        seq = manager->DeleteAlarm(m_iCurrentChannel, &alarms);
        if (seq != -1)
            m_listPending.append(seq);
    }
    if (seq == -1)
        Toast(tr("delete failure"), false);
}

void AlarmMsgView::OnDeleteAlarmMessageResponse(int iResult)
{
    if (iResult != 0) {
        // The third argument keeps the message until the page is shown if it is hidden now;
        // without it the failure would go untold.
        Toast(tr("delete failure"), false, true);
        return;
    }
    Toast(tr("delete success"), true);
    // Tiles are not taken out one by one: the channel is asked again from its first page.
    ShowChannel(m_iCurrentChannel, true);
}

// Changes only the tiles' read role; nothing is sent to the alarm manager or the unread database.
void AlarmMsgView::OnMarkReaded()
{
    QStringList keys;
    ui->wgtMsgView->GetSelectedKeys(keys);
    bool anyUnread = false;
    for (const QString& key : keys) {
        if (AlarmMsgItem* tile = Tile(key); tile && !tile->data(AlarmMsgItem::kReadRole).toBool())
            anyUnread = true;
    }
    if (!anyUnread) {
        Toast(tr("There are no unread messages in the selected message."), false);
        return;
    }
    if (QCommon::ShowMsgBox(this, tr("Are you sure to mark message?"), 3, -1) != 1)
        return;
    for (const QString& key : keys)
        SetReadState(key, true);
}

void AlarmMsgView::SetReadState(const QString& alarmId, bool read)
{
    if (FindMessageById(alarmId, nullptr) < 0)
        return;
    if (AlarmMsgItem* tile = Tile(alarmId))
        tile->setData(AlarmMsgItem::kReadRole, read);
}

void AlarmMsgView::OnRefresh()
{
    if (m_iCurrentChannel == -1)
        return;
    SetViewState(0);
    ShowChannel(m_iCurrentChannel, true);
}

void AlarmMsgView::OnDateTimeRangeChanged()
{
    OnRefresh();
}

void AlarmMsgView::OnCalendarMonthChanged(int, int) {}

// Both veils follow the page themselves: started while it is hidden they show once it is shown
// again (still loading), and nothing over another page.
void AlarmMsgView::ShowLoading(bool on)
{
    LoadingLayer* bar = m_pLeftBar ? m_pLeftBar->GetLoadingLayer() : nullptr;
    if (on) {
        m_pLoading->setGeometry(QRect(mapToGlobal(QPoint(0, 0)), size()));
        m_pLoading->Start();
        if (bar)
            bar->Start();
        return;
    }
    m_pLoading->Stop();
    if (bar)
        bar->Stop();
}

void AlarmMsgView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pLoading->setGeometry(QRect(mapToGlobal(QPoint(0, 0)), size()));
    LoadVisibleImages();
    UpdateChannelName();
}

// The veil follows the page itself (its owner is the view).
void AlarmMsgView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
}

void AlarmMsgView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}

void AlarmMsgView::UpdateChannelName()
{
    QLabel* label = ui->labChannelName;
    // Cut to the present label width, hence called again on each resize; the tooltip keeps the
    // full name.
    label->setText(label->fontMetrics().elidedText(m_strChannelName, Qt::ElideRight, label->width()));
    label->setToolTip(m_strChannelName);
}

void AlarmMsgView::Clear()
{
    m_iCurrentChannel = -1;
    m_strChannelName.clear();
    m_strCursor = QStringLiteral("-1");
    m_bNoMore = false;
    {
        QMutexLocker lock(&m_mutex);
        m_listPending.clear();
        m_iPageSeq = 0;
    }
    m_listMessages.clear();
    qDeleteAll(m_pendingTop);
    m_pendingTop.clear();
    // The tiles go, and with them the files they were given: the next ones ask again.
    m_setDownloadAsked.clear();
    {
        // An emptied grid can put the bar at value 0 with maximum 0; OnSliderValueChanged would
        // take that for the bottom and query with channel -1.
        const QSignalBlocker blocker(ui->wgtMsgView->verticalScrollBar());
        ui->wgtMsgView->Clear();
    }
    AlarmImgLoader::GetInstance()->ClearLoadTasks();
    ui->dateTimeEdit->UpdateRecordDate({});
    UpdateChannelName();
    // The answers forgotten above would have ended the loading display, so it is ended here.
    ShowLoading(false);
}

// ---- lookups ----

int AlarmMsgView::FindMessage(const std::string ZRLogic::AlarmMsgInfo_t::*field, const QString& value,
                              ZRLogic::AlarmMsgInfo_t* out) const
{
    // Compares the field chosen by the member pointer from the top down and returns the index of
    // the first match, or -1 with out left untouched.
    const std::string text = value.toStdString();
    for (int i = 0; i < m_listMessages.size(); ++i) {
        if (m_listMessages.at(i).*field == text) {
            if (out)
                *out = m_listMessages.at(i);
            return i;
        }
    }
    return -1;
}

int AlarmMsgView::FindMessageById(const QString& alarmId, ZRLogic::AlarmMsgInfo_t* out) const
{
    return FindMessage(&ZRLogic::AlarmMsgInfo_t::strAlarmId, alarmId, out);
}

int AlarmMsgView::FindMessageByPicture(const QString& url, ZRLogic::AlarmMsgInfo_t* out) const
{
    return FindMessage(&ZRLogic::AlarmMsgInfo_t::strThumbUrl, url, out);
}

// ---- pictures ----

void AlarmMsgView::RequestPicture(QGraphicsItem* item)
{
    // Moves a tile's picture one step on: without a file it asks for the download, with a file for
    // decryption unless the loader already holds the picture.
    const QString url = item->data(AlarmMsgItem::kUrlRole).toString();
    if (url.isEmpty())
        return;
    const QString file = item->data(AlarmMsgItem::kFileRole).toString();
    if (file.isEmpty()) {
        // Each URL is asked for once until Clear, however often its tile scrolls through the view.
        if (!m_setDownloadAsked.contains(url)) {
            m_setDownloadAsked.insert(url);
            ++m_iDownloadsAsked;
            if (PictureDownloader* downloader = theClientApp.m_pPictureDownloader)
                downloader->Get(url);
        }
        return;
    }
    AlarmImgLoader* loader = AlarmImgLoader::GetInstance();
    if (loader->IsImageLoaded(url))
        return;
    ImageLoadInfo_t info;
    info.strFilePath = file;
    info.strUrl = url;
    // The channel tells the loader which device's password or serial to use as the key.
    info.iChannelUID = m_iCurrentChannel;
    ++m_iDecryptsAsked;
    loader->AddLoadTask(info);
}

void AlarmMsgView::LoadVisibleImages()
{
    if (m_listMessages.isEmpty())
        return;
    // Tasks of tiles that have scrolled out are dropped; the tiles keep their file role, so they
    // are queued again when they come back into view.
    AlarmImgLoader::GetInstance()->ClearLoadTasks();
    const QList<QGraphicsItem*> items = ui->wgtMsgView->VisibleItems(true);
    for (QGraphicsItem* item : items)
        RequestPicture(item);
}

void AlarmMsgView::PictureDownloadFinishByPath(int iError, QString strUrl, QString strFilePath)
{
    ZRLogic::AlarmMsgInfo_t message;
    if (FindMessageByPicture(strUrl, &message) < 0)
        return;
    AlarmMsgItem* tile = Tile(QString::fromStdString(message.strAlarmId));
    if (!tile)
        return;
    if (iError != 0) {
        // No retry: the tile shows the placeholder without the lock.
        tile->setData(AlarmMsgItem::kLockedRole, false);
        return;
    }
    // Stored even when the tile is out of view, so that RequestPicture can go straight to
    // decryption once it is visible.
    tile->setData(AlarmMsgItem::kFileRole, strFilePath);
    if (!ui->wgtMsgView->VisibleItems(true).contains(tile))
        return;
    ImageLoadInfo_t info;
    info.strFilePath = strFilePath;
    info.strUrl = strUrl;
    info.strDeviceId = QString::fromStdString(message.strDeviceId);
    info.iChannelUID = m_iCurrentChannel;
    ++m_iDecryptsAsked;
    AlarmImgLoader::GetInstance()->AddLoadTask(info);
}

void AlarmMsgView::OnLoadImageFinished(QString strUrl, int iResult)
{
    ZRLogic::AlarmMsgInfo_t message;
    if (FindMessageByPicture(strUrl, &message) < 0)
        return;
    AlarmMsgItem* tile = Tile(QString::fromStdString(message.strAlarmId));
    if (!tile)
        return;
    // 0 opens the tile and -3 locks it; any other code, such as -1 for no player, leaves the lock
    // as it was.
    if (iResult == 0)
        tile->setData(AlarmMsgItem::kLockedRole, false);
    else if (iResult == AlarmImgLoader::kKeyRefused)
        tile->setData(AlarmMsgItem::kLockedRole, true);
    tile->update();
    ui->wgtMsgView->viewport()->update();
}

// ---- records ----

void AlarmMsgView::OnDoubleClicked(QString alarmId)
{
    OnBtnPlaybackClicked(alarmId);
}

void AlarmMsgView::OnBtnPlaybackClicked(QString alarmId)
{
    ZRLogic::AlarmMsgInfo_t message;
    const int index = FindMessageById(alarmId, &message);
    if (index < 0)
        return;
    // Right 1 is for records and right 0 for live preview, as the fallback in OnNoRecordRight
    // shows.
    if (!QCommon::HasRight(m_iCurrentChannel, 1)) {
        OnNoRecordRight();
        return;
    }
    m_pPlayer->SetAlarmInfo(m_iCurrentChannel, QString::fromStdString(message.strAlarmId),
                            AlarmRecordRules::ListPosition(index, m_listMessages.size()));
    m_pPlayer->PlayAlarmRecord(QString::fromStdString(message.strToken), ParseAlarmTime(message.strTime.c_str()),
                               -1);
    SetReadState(alarmId, true);
}

void AlarmMsgView::OnPlayPrevAlarmRecord()
{
    // Looked up anew, since pushed alarms shift the positions: an alarm played at index 0 is at 1
    // after one push, and previous then plays the new one. Index 0 or -1 does nothing.
    const int index = FindMessageById(m_pPlayer->GetAlarmId(), nullptr);
    if (index > 0)
        OnBtnPlaybackClicked(QString::fromStdString(m_listMessages.at(index - 1).strAlarmId));
}

void AlarmMsgView::OnPlayNextAlarmRecord()
{
    const int index = FindMessageById(m_pPlayer->GetAlarmId(), nullptr);
    // Ends at the last message loaded so far; no further page is asked for.
    if (index >= 0 && index + 1 < m_listMessages.size())
        OnBtnPlaybackClicked(QString::fromStdString(m_listMessages.at(index + 1).strAlarmId));
}

bool AlarmMsgView::AskJumpToLive(const QString& text)
{
    QGRTMsgBox box(this);
    box.SetNoPromptVisible(true);
    box.SetTextSize(500, -1);
    // Declining returns before the tick box is looked at, so the wish not to be asked again is
    // stored only together with a yes.
    if (box.ShowMessage(text, 3, -1) != 1)
        return false;
    if (box.IsNoPromptChecked()) {
        QSystem::Instance()->AlarmNoRecordPrompt = true;
        QSystem::Instance()->SaveSystemConfig(false);
    }
    return true;
}

void AlarmMsgView::OnNoAlarmRecord(int64_t channelUid)
{
    // With the prompt switched off this does nothing, while OnNoRecordRight then jumps without
    // asking.
    if (!QCommon::HasRight(channelUid, 0) || QSystem::Instance()->AlarmNoRecordPrompt)
        return;
    if (!AskJumpToLive(tr("No alarm record, jump to live preview?")))
        return;
    emit SignalShowView(0, channelUid);
}

void AlarmMsgView::OnNoRecordRight()
{
    if (!QCommon::HasRight(m_iCurrentChannel, 0)) {
        Toast(tr("No real and record right"), false);
        return;
    }
    if (!QSystem::Instance()->AlarmNoRecordPrompt && !AskJumpToLive(tr("No record right, jump to live preview?")))
        return;
    emit SignalShowView(0, m_iCurrentChannel);
}

void AlarmMsgView::PlayAlarmRecord(int64_t channelUid, QString alarmId, QString token, int64_t alarmTime)
{
    ZRLogic::ChannelInfo_t channel;
    if (!ChannelRecord(channelUid, &channel)) {
        Toast(tr("No Device"), false);
        return;
    }
    // The alarm need not be in the list: token and time come from the caller, and previous and
    // next do nothing unless its id is loaded.
    m_pPlayer->SetAlarmInfo(channelUid, alarmId, 0);
    m_pPlayer->PlayAlarmRecord(token, alarmTime, -1);
}
