/*
 * Shows the recorded videos of one channel as tile grids, one for cloud records and one for
 * records on the device, and plays, downloads or deletes them. A query is built from the channel
 * and the date widget, copied to m_queryCloud or m_queryDevice, and sent page by page. Answers
 * arrive on the logic's bus thread in OnLogicEvent, which matches them to m_listRequestId under
 * m_mutexRequest and passes them as signals to slots on the GUI thread. Those slots compare the
 * request id again, so answers to replaced queries are dropped. Record lists and grids grow and
 * are cleared together, and the loading veil follows the page shown.
 */
#include "Monitor/Playback/PlayBackView.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHideEvent>
#include <QLabel>
#include <QMetaType>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>

#include "Common/CenterTipWidget.h"
#include "Common/CryptoHelper.h"
#include "Common/DownloadManager/PictureDownloader.h"
#include "Common/ImageLoadInfo.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "Common/LoadingLayer.h"
#include "Common/ModalPrompts.h"
#include "Common/QCommon.h"
#include "Common/SinglePlayerDlg.h"
#include "Common/ToastParam.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/Playback/CloudRecordImageLoader.h"
#include "Monitor/Playback/DownloadPictureFile.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/Playback/PlayBackRecordView.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Monitor/Playback/RecordItemInfo.h"
#include "Monitor/Playback/RecordListRules.h"
#include "Monitor/Playback/VideoItem.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "RecordManager/IRecordManager.h"
#include "RecordManagerEvents.h"
#include "ui_PlayBackView.h"

namespace {
// Query times are written and record times read back with this one format; a range stored as text
// in a RecordQuery_t can therefore be turned into dates again.
const QString kFormat = QString::fromLatin1(RecordListRules::kTimeFormat);
}  // namespace

// Nothing stored gives a null string without calling the decryption; otherwise the serial goes in
// with the stored text.
QString PlayBackView::Credential(const std::string& strSerial, const std::string& strStored)
{
    if (strStored.empty())
        return QString();
    return CryptoHelper::Instance()->DecryptDevicePassword(QString::fromStdString(strSerial),
                                                           QString::fromStdString(strStored));
}

// The widgets and dialogs are made before the last step, OnCloud, because switching pages uses the
// buttons, the tips, the veil and the player dialog.
PlayBackView::PlayBackView(QWidget* parent) : QWidget(parent), ui(new Ui::PlayBackView)
{
    ui->setupUi(this);
    for (PlayBackRecordView* grid : {ui->cloudView, ui->localView}) {
        grid->SetMargins(15, 2, 15, 2);
        grid->SetVerticalSpacing(10);
    }
    ui->chkAll->setChecked(false);
    ui->chkAll->setEnabled(false);
    ui->btnDelete->setEnabled(false);
    ui->btnDownload->setEnabled(false);
    // Set before the date widget's signals are connected, so the first date starts no refresh.
    ui->wgtDate->SetDate(QDate::currentDate());
    ui->btnDelete->setText(tr("Delete"));
    ui->btnDownload->setText(tr("Download"));
    ui->btnRefresh->setText(tr("Refresh"));
    ui->chkAll->setText(tr("All"));
    ui->labChlName->clear();

    m_pPwdDlg = new RtspPasswordVerifyDlg(this);
    m_pPwdDlg->SetCenterWidget(this);
    m_pPwdDlg->hide();

    // Events may arrive from here on, but OnLogicEvent drops them until a request has put an id in
    // m_listRequestId.
    if (theClientApp.m_pRecordManager)
        theClientApp.m_pRecordManager->AddObserver(this);
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->AddObserver(this);

    if (theClientApp.m_pPictureDownloader)
        // Thumbnails are asked for within what the loader takes, and answered within that size.
        connect(theClientApp.m_pPictureDownloader, &PictureDownloader::SignalDownloadWithinFinish, this,
                [this](int iError, const QString& strUrl, const QString& strPath, qint64 iMaxBytes) {
                    // The downloader is shared by the application and its signal reaches every
                    // listener, so the size limit given back tells this page's kind of request
                    // from others.
                    if (iMaxBytes == PictureLoaderThread::MaxFileBytes())
                        PictureDownloadFinishByPath(iError, strUrl, strPath);
                },
                Qt::QueuedConnection);
    connect(ui->wgtDate, &PlaybackDateEditWidget::SignalDateTimeRangeChanged, this,
            &PlayBackView::OnDateTimeRangeChanged);
    connect(ui->wgtDate, &PlaybackDateEditWidget::SignalMonthChanged, this, &PlayBackView::OnCalendarMonthChanged);
    for (CenterTipWidget* tip : {ui->wgtCloudTip, ui->wgtLocalTip})
        connect(tip, &CenterTipWidget::SignalRefresh, this, &PlayBackView::OnRefresh);
    connect(ui->chkAll, &QCheckBox::stateChanged, this, &PlayBackView::OnCheckAllStateChanged);
    connect(ui->btnDelete, &QPushButton::clicked, this, &PlayBackView::OnDelete);
    connect(ui->btnDownload, &QPushButton::clicked, this, &PlayBackView::OnDownload);
    connect(ui->btnRefresh, &QPushButton::clicked, this, &PlayBackView::OnRefresh);
    // Both scroll bars drive one slot, which tells them apart by m_iMode.
    for (PlayBackRecordView* grid : {ui->cloudView, ui->localView}) {
        connect(grid, &GraphicsGridView::SignalDoubleClicked, this, &PlayBackView::OnDoubleClicked);
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &PlayBackView::OnSliderValueChanged);
    }
    // The device grid is left out: the check box and the delete and download buttons belong to the
    // cloud page.
    connect(ui->cloudView, &GraphicsGridView::SignalAllSelected, this, &PlayBackView::OnChangeCheckAllState);

    m_pPlayFunc = new PlayBackFunction(this);
    connect(m_pPlayFunc, &PlayBackFunction::SignalSolutionChanged, this, &PlayBackView::OnSolutionChanged);
    connect(m_pPlayFunc, &PlayBackFunction::SignalPlayerTime, this, &PlayBackView::OnPlayerTime);
    connect(m_pPlayFunc, &PlayBackFunction::SignalPlayBegan, this, &PlayBackView::OnPlayBegan);
    connect(m_pPlayFunc, &PlayBackFunction::SignalPlayFinished, this, &PlayBackView::OnPlayFinished);
    connect(m_pPlayFunc, &PlayBackFunction::SignalPlayResult, this, &PlayBackView::OnPlayResult);
    connect(m_pPlayFunc, &PlayBackFunction::SignalDownloadCloudRecordData, this,
            &PlayBackView::OnDownloadCloudRecordData);
    connect(m_pPlayFunc, &PlayBackFunction::SignalDownloadCloudRecordState, this,
            &PlayBackView::OnDownloadCloudRecordState, Qt::QueuedConnection);

    // The answer signals are emitted on the bus thread and delivered queued, and Qt can store
    // queued arguments only of registered types. Without these names the answers would be dropped
    // with a warning.
    qRegisterMetaType<int64_t>("int64_t");
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<std::vector<ZRLogic::CloudRecordInfo_t>>("std::vector<ZRLogic::CloudRecordInfo_t>");
    qRegisterMetaType<std::map<std::string, std::string>>("std::map<std::string,std::string>");
    connect(this, &PlayBackView::SignalQueryCloudRecordResponse, this, &PlayBackView::OnQueryCloudRecordResponse);
    connect(this, &PlayBackView::SignalDeleteCloudRecordResponse, this, &PlayBackView::OnDeleteCloudRecordResponse);
    connect(this, &PlayBackView::SignalUpdateRecordDate, this, &PlayBackView::OnUpdateRecordDate);
    connect(this, &PlayBackView::SignalDeviceOperatingResponse, this, &PlayBackView::OnDeviceOperatingResponse);

    CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
    loader->StartThread();
    connect(loader, &PictureLoaderThread::SignalLoadImageFinished, this, &PlayBackView::OnLoadImageFinished,
            Qt::QueuedConnection);

    // Made without a parent because it is a window of its own, so the destructor has to delete it;
    // the same goes for the timer below.
    m_pLoading = new LoadingLayer(nullptr, true, true);
    // A window of its own over the view, shown only while the view is (an answer that restarts
    // the loading after the page was left veils nothing else).
    m_pLoading->SetOwner(this);
    m_pLoading->hide();
    m_pVideoTimer = new QTimer;
    m_pVideoTimer->setInterval(kKeepAwakeMs);
    connect(m_pVideoTimer, &QTimer::timeout, this, &PlayBackView::OnVideoTimerOut);
    m_pVideoTimer->start();

    m_pPlayerDlg = new SinglePlayerDlg(this);
    m_pPlayerDlg->hide();
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalPause, this, &PlayBackView::OnPause);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalResume, this, &PlayBackView::OnResume);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalStop, this, &PlayBackView::OnStop);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalSeek, this, &PlayBackView::OnSeek);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalSetPlaySpeed, this, &PlayBackView::OnSetPlaySpeed);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalPrev, this, &PlayBackView::OnPrev);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalNext, this, &PlayBackView::OnNext);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalCapture, this, &PlayBackView::OnCapture);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalSound, this, &PlayBackView::OnSound);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalRecord, this, &PlayBackView::OnRecord);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalRefreshVideo, this, &PlayBackView::OnPlayDlgRefreshBtnClicked);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalReplayVideo, this, &PlayBackView::OnPlayDlgReplayBtnClicked);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalUnlockVideo, this, &PlayBackView::OnPlayDlgUnlockBtnClicked);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalUnlockDevice, this, &PlayBackView::OnPlayDlgUnlockBtnClicked);
    connect(m_pPlayerDlg, &SinglePlayerDlg::SignalContinueVideo, this, &PlayBackView::OnContinuePlay);

    OnCloud();
}

// Work that can call back into the view ends first: downloads, the loader thread, the timer and
// the observers. Then the player goes, then the windows. m_pPlayFunc and m_pPwdDlg are children of
// the view and are deleted by the base class, after this body.
PlayBackView::~PlayBackView()
{
    // The loop relies on StopDownload taking its key out of m_listDownloading; it would not end
    // otherwise.
    while (!m_listDownloading.isEmpty())
        StopDownload(m_listDownloading.first(), VideoItem::kNoDownload);
    m_listDownloadQueue.clear();
    // The loader thread ends before the view leaves it: a connection dropped while that thread
    // emits to it would lose its slot object.
    CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
    loader->StopThread();
    loader->wait();
    disconnect(loader, nullptr, this, nullptr);
    m_pVideoTimer->stop();
    // Until it is removed the bus thread may still call OnLogicEvent. Signals already queued for
    // the view are discarded by Qt when the object is destroyed.
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->RemoveObserver(this);
    if (theClientApp.m_pRecordManager)
        theClientApp.m_pRecordManager->RemoveObserver(this);
    // The player goes before its dialog's video surface does.
    if (m_bPlaying)
        m_pPlayFunc->Stop(kPlayId);
    // Called whether or not a play is running, since a play that has stopped can still have its
    // player on the dialog's surface.
    m_pPlayFunc->DestroyPlayer(kPlayId);
    delete m_pLoading;
    delete m_pVideoTimer;
    delete m_pPlayerDlg;
    delete m_pUnlockDlg;
    delete ui;
}

// ---- inspection ----

PlayBackRecordView* PlayBackView::CloudView() const { return ui->cloudView; }
PlayBackRecordView* PlayBackView::LocalView() const { return ui->localView; }
CenterTipWidget* PlayBackView::CloudTip() const { return ui->wgtCloudTip; }
CenterTipWidget* PlayBackView::LocalTip() const { return ui->wgtLocalTip; }
PlaybackDateEditWidget* PlayBackView::DateWidget() const { return ui->wgtDate; }
QStackedWidget* PlayBackView::Stack() const { return ui->stackedWidget; }
QCheckBox* PlayBackView::CheckAll() const { return ui->chkAll; }
QPushButton* PlayBackView::DownloadButton() const { return ui->btnDownload; }
QPushButton* PlayBackView::DeleteButton() const { return ui->btnDelete; }
QPushButton* PlayBackView::RefreshButton() const { return ui->btnRefresh; }
QLabel* PlayBackView::ChannelLabel() const { return ui->labChlName; }

// The key is the record's iRecordId in decimal. The result is null when the grid finds no item or
// the item is not a VideoItem.
VideoItem* PlayBackView::CloudTile(const QString& strKey) const
{
    return dynamic_cast<VideoItem*>(ui->cloudView->FindItem(strKey));
}

// The key is the record's position in m_listDeviceRecord as text, "0" for the first one.
VideoItem* PlayBackView::LocalTile(const QString& strKey) const
{
    return dynamic_cast<VideoItem*>(ui->localView->FindItem(strKey));
}

// Counts list pages, calendar months and deletions still waiting for an answer. The lock is needed
// because the bus thread takes ids out.
int PlayBackView::PendingCount() const
{
    QMutexLocker lock(&m_mutexRequest);
    return m_listRequestId.size();
}

PlayBackRecordView* PlayBackView::GridOfMode() const
{
    return m_iMode == kDevice ? ui->localView : ui->cloudView;
}

CenterTipWidget* PlayBackView::TipOfMode() const
{
    return m_iMode == kDevice ? ui->wgtLocalTip : ui->wgtCloudTip;
}

// True only with a device manager, an id other than -1 and a lookup that returns 0. Callers read
// pChannel only after true, and may then use the device manager without testing it again.
bool PlayBackView::ChannelOf(int64_t iChannelId, ZRLogic::ChannelInfo_t* pChannel) const
{
    ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
    return devices && iChannelId != -1 && devices->GetChannelInfo(iChannelId, pChannel) == 0;
}

// ---- the page's entry points ----

void PlayBackView::SetMode(int iMode)
{
    // A value other than kDevice counts as the cloud page. The mode is set first because the tips,
    // the veil and the queries below read it.
    m_iMode = iMode == kDevice ? kDevice : kCloud;
    if (m_iMode == kDevice)
        OnLocal();
    else
        OnCloud();
}

// The lists go first, while their downloads can still be stopped by key. The queries are replaced
// before SetMode, because OnCloud decides from m_queryCurrent whether there is anything to ask
// for.
void PlayBackView::Reset()
{
    ClearCloudList();
    ClearDeviceList();
    m_queryCloud = RecordQuery_t();
    m_queryDevice = RecordQuery_t();
    m_queryCurrent = RecordQuery_t();
    ui->labChlName->clear();
    ui->labChlName->setToolTip(QString());
    SetMode(kCloud);
}

// Starts over for a channel: name, calendar marks and first page, for the source in m_iMode. An
// unknown channel changes nothing.
void PlayBackView::SelectChannel(int64_t iChannelId)
{
    ZRLogic::ChannelInfo_t channel;
    if (!ChannelOf(iChannelId, &channel))
        return;
    ShowChannelName(iChannelId);
    ui->wgtDate->ClearRecordDate();
    QueryRecordBitmap(iChannelId);
    QueryRecords(iChannelId, true);
}

// The label gets the name cut to its width with an ellipsis on the right; the tooltip keeps it
// whole.
void PlayBackView::ShowChannelName(int64_t iChannelId)
{
    ZRLogic::ChannelInfo_t channel;
    if (!ChannelOf(iChannelId, &channel))
        return;
    const QString name = QString::fromStdString(channel.strDisplayName);
    ui->labChlName->setText(ui->labChlName->fontMetrics().elidedText(name, Qt::ElideRight, ui->labChlName->width()));
    ui->labChlName->setToolTip(name);
}

// Puts the current query, the name and the dates back to those the cloud list was filled with,
// without asking for the list again.
void PlayBackView::ShowCloudQuery()
{
    m_queryCurrent = m_queryCloud;
    ShowChannelName(m_queryCloud.iChannelId);
    ui->wgtDate->SetDateTimeRange(QDateTime::fromString(m_queryCloud.strBeginTime, kFormat),
                                  QDateTime::fromString(m_queryCloud.strEndTime, kFormat));
    // The marks of the month shown, of that channel (an answer for the other one is dropped).
    ui->wgtDate->ClearRecordDate();
    QueryRecordBitmap(m_queryCloud.iChannelId);
}

// Takes effect at the next OnCloud or OnLocal with a channel chosen, which query again even if
// nothing changed and then drop the flag.
void PlayBackView::SetForceRequery(bool bForce) { m_bForceRequery = bForce; }

void PlayBackView::SetLeftBar(RealLeftBar* pLeftBar)
{
    m_pLeftBar = pLeftBar;
    // The left bar's veil stands for this view's loading: it shows only while the view does
    // (not over the bar in the page's time-axis mode, nor anywhere once the page was left).
    if (m_pLeftBar && m_pLeftBar->GetLoadingLayer())
        m_pLeftBar->GetLoadingLayer()->SetOwner(this);
}

void PlayBackView::UpdatePopupPosition()
{
    // The veil is a separate window placed in screen coordinates, so it doesn't move along when
    // the page's window is moved.
    m_pLoading->move(mapToGlobal(QPoint(0, 0)));
}

// Both buttons need a selected cloud tile and no running download. Deletion waits too, because its
// success clears the list, and clearing the list stops the downloads.
void PlayBackView::SetDownloadButtonsEnabled()
{
    QStringList selected;
    ui->cloudView->GetSelectedKeys(selected);
    const bool enabled = !selected.isEmpty() && !IsDownloading();
    ui->btnDelete->setEnabled(enabled);
    ui->btnDownload->setEnabled(enabled);
}

// ---- modes ----

void PlayBackView::OnCloud()
{
    // The casts give the list one element type, QWidget*, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(ui->chkAll), static_cast<QWidget*>(ui->btnDownload),
                       static_cast<QWidget*>(ui->btnDelete), ui->wgtSpace1, ui->wgtSpace2, ui->wgtSpace3})
        w->show();
    SetDownloadButtonsEnabled();
    ui->stackedWidget->setCurrentIndex(0);

    if (m_queryCurrent.iChannelId == -1) {
        ShowTip(kTipSelectDevice, -1);
        return;
    }
    // If the current query equals the one that filled the cloud list, its tiles are kept. If the
    // date or channel was changed on the device page, they differ and the list is asked for again.
    if (m_queryCurrent != m_queryCloud || m_bForceRequery) {
        const int64_t channel = m_queryCurrent.iChannelId;
        m_bForceRequery = false;
        // QueryRecords gives false when CheckDownloadTasks holds it back; the list then stays, and
        // its calendar marks with it.
        if (QueryRecords(channel, true))
            QueryRecordBitmap(channel);
        return;
    }
    FollowShownPage();
    // Coming from the device page with the same query, only the calendar marks have to change, as
    // they depend on the source.
    if (!m_queryCurrent.bCloud) {
        m_queryCurrent.bCloud = true;
        QueryRecordBitmap(m_queryCurrent.iChannelId);
        if (m_pPlayerDlg->isVisible()) {
            // Previous and next step through the list of the page shown. A player showing a device
            // record has no neighbours in the cloud list, so both buttons go off.
            if (m_bPlayerCloud) {
                UpdatePrevNext(true);
            } else {
                m_pPlayerDlg->SetPrevBtnEnabled(false);
                m_pPlayerDlg->SetNextBtnEnabled(false);
            }
        }
    }
}

// The counterpart of OnCloud for records on the device. Selecting, downloading and deleting are
// hidden here, as they work on cloud records.
void PlayBackView::OnLocal()
{
    for (QWidget* w : {static_cast<QWidget*>(ui->chkAll), static_cast<QWidget*>(ui->btnDownload),
                       static_cast<QWidget*>(ui->btnDelete), ui->wgtSpace1, ui->wgtSpace2, ui->wgtSpace3})
        w->hide();
    ui->stackedWidget->setCurrentIndex(1);

    if (m_queryCurrent.iChannelId == -1) {
        ShowTip(kTipSelectDevice, -1);
        return;
    }
    if (m_queryCurrent != m_queryDevice || m_bForceRequery) {
        const int64_t channel = m_queryCurrent.iChannelId;
        QueryRecords(channel, true);
        QueryRecordBitmap(channel);
        m_bForceRequery = false;
        return;
    }
    // The list is kept, but a page of it may still be on its way, so the veil is set to match this
    // page's request.
    FollowShownPage();
    if (m_queryCurrent.bCloud) {
        m_queryCurrent.bCloud = false;
        QueryRecordBitmap(m_queryCurrent.iChannelId);
        if (m_pPlayerDlg->isVisible()) {
            if (m_bPlayerCloud) {
                m_pPlayerDlg->SetPrevBtnEnabled(false);
                m_pPlayerDlg->SetNextBtnEnabled(false);
            } else {
                UpdatePrevNext(false);
            }
        }
    }
}

// ---- requests ----

template <typename Send>
int PlayBackView::SendTracked(Send send)
{
    // The lock is held while sending. An answer that comes on the bus thread before send() returns
    // has to wait in OnLogicEvent until the id is in the list; otherwise it would be taken for a
    // stranger's and lost.
    QMutexLocker lock(&m_mutexRequest);
    const int id = send();
    // -1 means nothing was sent, so there is no answer to wait for.
    if (id != -1)
        m_listRequestId.append(id);
    return id;
}

// Gives up a request: its id leaves the list, so OnLogicEvent ignores the answer. If the answer
// has already passed that check and is queued, the slot drops it, because the member is now -1 or
// holds a newer id.
void PlayBackView::Forget(int& iRequest)
{
    if (iRequest != -1) {
        QMutexLocker lock(&m_mutexRequest);
        m_listRequestId.removeOne(iRequest);
    }
    iRequest = -1;
}

// Asks for up to kPageSize records after strFromId; "-1" asks for the first page. It reads
// m_queryCloud, not m_queryCurrent, so that later pages continue the list shown even if the
// current query has moved on.
bool PlayBackView::SendCloudPage(const std::string& strFromId)
{
    Forget(m_iCloudPage);
    ZRLogic::IRecordManager* records = theClientApp.m_pRecordManager;
    // Kept in local strings so that the pointers from c_str() stay valid during the call.
    const std::string begin = m_queryCloud.strBeginTime.toStdString();
    const std::string end = m_queryCloud.strEndTime.toStdString();
    const int64_t channel = m_queryCloud.iChannelId;
    m_iCloudPage = SendTracked([&] {
        return records ? records->QueryCloudRecord(channel, "", begin.c_str(), end.c_str(), strFromId.c_str(),
                                                   kPageSize)
                       : -1;
    });
    // A failed send ends the loading and leaves a tip. Callers must start the loading only on
    // true.
    if (m_iCloudPage == -1) {
        StopLoading();
        ShowTipIn(true, kTipNetwork);
        return false;
    }
    return true;
}

// Device records are paged by time: strBegin moves on with each page while the end of the range
// stays that of m_queryDevice.
bool PlayBackView::SendDevicePage(const QString& strBegin)
{
    Forget(m_iDevicePage);
    ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
    const std::string serial = m_queryDevice.strDeviceId.toStdString();
    const std::string number = std::to_string(m_queryDevice.iChannelNo);
    const std::string params = RecordListRules::LocalRecordListParams(strBegin, m_queryDevice.strEndTime);
    m_iDevicePage = SendTracked([&] {
        return devices ? devices->DeviceOperating("LOCAL_RECORD_LIST", serial.c_str(), number.c_str(), params.c_str())
                       : -1;
    });
    if (m_iDevicePage == -1) {
        StopLoading();
        ShowTipIn(false, kTipNetwork);
        return false;
    }
    return true;
}

// False only when CheckDownloadTasks holds the query back, which bAsk = false skips. An unknown
// channel, an offline device and a failed send all return true.
bool PlayBackView::QueryRecords(int64_t iChannelId, bool bAsk)
{
    if (bAsk && CheckDownloadTasks())
        return false;
    ZRLogic::ChannelInfo_t channel;
    if (!ChannelOf(iChannelId, &channel))
        return true;
    QDateTime begin;
    QDateTime end;
    ui->wgtDate->GetDateTimeRange(begin, end);
    m_queryCurrent.strBeginTime = begin.toString(kFormat);
    m_queryCurrent.strEndTime = end.toString(kFormat);
    m_queryCurrent.iChannelId = iChannelId;
    // Two different ids: the parameter is the key for the channel lookup, while the found
    // channel's own iChannelId is the number sent to the device.
    m_queryCurrent.iChannelNo = channel.iChannelId;
    m_queryCurrent.strDeviceId = QString::fromStdString(channel.strDeviceId);

    if (m_iMode == kDevice) {
        ui->stackedWidget->setCurrentIndex(1);
        m_queryCurrent.bCloud = false;
        // Copied before the list is cleared and the page sent, since SendDevicePage and the tiles
        // read m_queryDevice.
        m_queryDevice = m_queryCurrent;
        ClearDeviceList();
        if (channel.bOnline) {
            // The loading starts after the send because StartLoading hides the tip; the other way
            // round is covered too, as a failed send leaves its own tip standing.
            if (SendDevicePage(m_queryDevice.strBeginTime))
                StartLoading();
        } else {
            // An offline device is not asked. Its list is empty now, so the player dialog's
            // previous and next buttons are brought up to date.
            ShowTip(kTipDeviceOffline, iChannelId);
            UpdatePrevNext(false);
        }
        return true;
    }
    ui->stackedWidget->setCurrentIndex(0);
    m_queryCurrent.bCloud = true;
    m_queryCloud = m_queryCurrent;
    ClearCloudList();
    if (SendCloudPage("-1"))
        StartLoading();
    return true;
}

// Asks which days of the shown month have records. The earlier request is given up first, so the
// marks of a month or channel already left can't appear in the new one.
void PlayBackView::QueryRecordBitmap(int64_t iChannelId)
{
    ZRLogic::ChannelInfo_t channel;
    if (!ChannelOf(iChannelId, &channel))
        return;
    int year = -1;
    int month = -1;
    ui->wgtDate->GetShownMonth(year, month);
    Forget(m_iBitmapRequest);
    if (m_iMode == kCloud) {
        ZRLogic::IRecordManager* records = theClientApp.m_pRecordManager;
        // The month is passed as both start and end, a range of one month.
        m_iBitmapRequest = SendTracked(
            [&] { return records ? records->QueryCloudRecordBitmap(iChannelId, "", year, month, year, month) : -1; });
    } else if (channel.bOnline) {
        // Not null here, as ChannelOf succeeded. For an offline device nothing is sent and
        // m_iBitmapRequest stays -1.
        ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
        const std::string number = std::to_string(channel.iChannelId);
        const std::string params = RecordListRules::LocalBitmapParams(year, month);
        m_iBitmapRequest = SendTracked([&] {
            return devices->DeviceOperating("LOCAL_RECORD_BIT_MAP", channel.strDeviceId.c_str(), number.c_str(),
                                            params.c_str());
        });
    }
}

// Tip and grid take turns on a page: this shows the grid, ShowTipIn the tip.
void PlayBackView::ShowView()
{
    ui->stackedWidget->setCurrentIndex(m_iMode == kDevice ? 1 : 0);
    TipOfMode()->hide();
    GridOfMode()->show();
}

void PlayBackView::ShowTip(int iKind, int64_t iChannelId)
{
    Q_UNUSED(iChannelId);
    ShowTipIn(m_iMode != kDevice, iKind);
}

// The page is named by the caller, not taken from m_iMode, because an answer may belong to the
// page that is hidden at the moment.
void PlayBackView::ShowTipIn(bool bCloud, int iKind)
{
    CenterTipWidget* tip = bCloud ? ui->wgtCloudTip : ui->wgtLocalTip;
    tip->SetTipType(iKind);
    tip->show();
    (bCloud ? ui->cloudView : ui->localView)->hide();
}

// The veil takes the view's size and screen position each time, as both may have changed since it
// was last shown.
void PlayBackView::StartOverlays()
{
    m_pLoading->setGeometry(QRect(mapToGlobal(QPoint(0, 0)), size()));
    m_pLoading->Start();
    if (m_pLeftBar && m_pLeftBar->GetLoadingLayer())
        m_pLeftBar->GetLoadingLayer()->Start();
}

// For a first page, where a tip may have to give way to the grid. Later pages call StartOverlays
// alone, the grid being shown already.
void PlayBackView::StartLoading()
{
    ShowView();
    StartOverlays();
}

// Ends the loading only if the page shown waits for nothing. If a cloud answer comes while the
// device page is shown and still waiting, the veil stays.
void PlayBackView::SettleLoading()
{
    if (!IsPageRequestPending(m_iMode != kDevice))
        StopLoading();
}

// Used on a page switch. One veil serves both pages, so it is started or stopped by what the newly
// shown one waits for.
void PlayBackView::FollowShownPage()
{
    if (IsPageRequestPending(m_iMode != kDevice))
        StartOverlays();
    else
        StopLoading();
}

void PlayBackView::StopLoading()
{
    m_pLoading->Stop();
    if (m_pLeftBar && m_pLeftBar->GetLoadingLayer())
        m_pLeftBar->GetLoadingLayer()->Stop();
}

// ---- answers (bus thread) ----

int PlayBackView::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    // Runs on the bus thread, so it touches no widget: it takes the id out under the lock and
    // emits.
    if (!pEvent)
        return 0;
    const int type = pEvent->iType;
    // The type is tested before the id, so an event of another kind that carries the same number
    // can't use up a pending request.
    if (type != 1096 && type != 1097 && type != 1098 && type != 1074)
        return 0;
    {
        QMutexLocker lock(&m_mutexRequest);
        // Testing and removing are one step, so an id is answered once. The block ends the lock
        // before a signal is emitted.
        if (!m_listRequestId.removeOne(pEvent->iSeq))
            return 0;
    }
    switch (type) {
    case ZRLogic::DeviceManagerDeviceOperatingEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::DeviceManagerDeviceOperatingEvent*>(pEvent);
        // The values are copied into the queued call, so the slot doesn't depend on the event
        // still existing.
        emit SignalDeviceOperatingResponse(e->iSeq, e->iResult, e->strOperation, e->strParams, e->strResult);
        break;
    }
    case ZRLogic::RecordManagerQueryCloudRecordBitmapEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::RecordManagerQueryCloudRecordBitmapEvent*>(pEvent);
        emit SignalUpdateRecordDate(e->iSeq, e->iResult, e->mapBitmap);
        break;
    }
    case ZRLogic::RecordManagerQueryCloudRecordEvent::kTypeId: {
        auto* e = static_cast<ZRLogic::RecordManagerQueryCloudRecordEvent*>(pEvent);
        emit SignalQueryCloudRecordResponse(e->iSeq, e->iResult, e->vecRecord);
        break;
    }
    case ZRLogic::RecordManagerDeleteCloudRecordEvent::kTypeId:
        // No request id goes along: a deletion has no member to compare with, and the list is made
        // anew whichever deletion succeeded.
        emit SignalDeleteCloudRecordResponse(pEvent->iResult);
        break;
    default:
        break;
    }
    return 0;
}

int PlayBackView::OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    Q_UNUSED(pEvent);
    return 0;
}

// ---- answers (GUI thread) ----

void PlayBackView::OnDeviceOperatingResponse(int iRequest, int iResult, std::string strOperation,
                                             std::string strRequest, std::string strResponse)
{
    // Both device requests come back as the same event type; the operation's name tells a list
    // page from a calendar month.
    if (strOperation == "LOCAL_RECORD_LIST") {
        OnQueryLocalRecordResponse(iRequest, iResult, strResponse);
    } else if (strOperation == "LOCAL_RECORD_BIT_MAP") {
        std::map<std::string, std::string> bitmap;
        // The answer is parsed together with the request's parameters. If that fails, the marks
        // stay as they are.
        if (RecordListRules::ParseLocalBitmap(strRequest, strResponse, &bitmap))
            OnUpdateRecordDate(iRequest, iResult, bitmap);
    }
}

void PlayBackView::OnUpdateRecordDate(int iRequest, int iResult, std::map<std::string, std::string> mapBitmap)
{
    // Only the latest month asked counts.
    if (iRequest != m_iBitmapRequest)
        return;
    m_iBitmapRequest = -1;
    if (iResult == 0)
        ui->wgtDate->UpdateRecordDate(mapBitmap);
}

void PlayBackView::OnQueryCloudRecordResponse(int iRequest, int iResult,
                                              std::vector<ZRLogic::CloudRecordInfo_t> vecRecord)
{
    // An answer to a page no longer wanted (a newer query was sent since, or the list cleared).
    if (iRequest != m_iCloudPage)
        return;
    // Reset before SettleLoading, which would otherwise still find this page pending, and before
    // OnSliderValueChanged may ask for the next one.
    m_iCloudPage = -1;
    SettleLoading();
    if (iResult != 0) {
        ShowTipIn(true, RecordListRules::CloudTipKind(iResult));
        return;
    }
    for (const ZRLogic::CloudRecordInfo_t& record : vecRecord)
        AddCloudTile(record);
    // The end is known from an empty page, not from a short one. After two pages with records, a
    // third, empty answer sets m_bCloudComplete, and scrolling to the bottom then asks no more.
    if (vecRecord.empty()) {
        m_bCloudComplete = true;
        // Told only when earlier pages gave tiles and the cloud page is shown; with no record at
        // all the tip below says so instead.
        if (!ui->cloudView->ItemList().isEmpty() && IsTabShown(true))
            ModalPrompts::ShowPageToast(ToastParam_t{parentWidget(), tr("No more cloud records!"), false, -1, -1});
        if (m_listCloudRecord.isEmpty())
            ShowTipIn(true, kTipNoCloudRecord);
    } else if (!ui->chkAll->isEnabled()) {
        ui->chkAll->setEnabled(true);
    }
    if (IsTabShown(true))
        UpdatePrevNext(true);
}

// Makes a tile that has no owner yet; the caller adds it to its grid. A start time that can't be
// read leaves the label empty.
VideoItem* PlayBackView::NewTile(const QString& strKey, const std::string& strBegin, const std::string& strEnd)
{
    auto* tile = new VideoItem(kTileWidth, kTileHeight);
    connect(tile, &VideoItem::SignalBtnPlaybackClicked, this, &PlayBackView::OnBtnPlaybackClicked);
    const int64_t begin = RecordListRules::ParseTime(strBegin);
    const int64_t end = RecordListRules::ParseTime(strEnd);
    RecordItemInfo_t info;
    info.strKey = strKey;
    info.strStartTime = QDateTime::fromString(QString::fromStdString(strBegin), kFormat).toString("HH:mm:ss");
    // Seconds from begin to end: 10:00:00 to 10:01:30 gives 90. An unreadable begin or an end
    // before it gives 0, and the upper bound keeps the cast to int from overflowing.
    info.iDuration = begin >= 0 && end >= begin ? static_cast<int>(qMin<int64_t>(end - begin, INT32_MAX)) : 0;
    tile->SetInfo(info);
    return tile;
}

void PlayBackView::AddCloudTile(const ZRLogic::CloudRecordInfo_t& record)
{
    VideoItem* tile =
        NewTile(QString::number(static_cast<qlonglong>(record.iRecordId)), record.strBeginTime, record.strEndTime);
    const QString url = QString::fromStdString(record.strThumbUrl);
    // The address is kept on the tile because the loader's answer names the picture only by it.
    tile->setData(kRoleThumbUrl, url);
    tile->setData(kRoleCloud, QStringLiteral("cloud"));
    const bool encrypted = record.iEncryptMode == 1;
    tile->setData(kRoleEncrypted, encrypted);
    QString remembered;
    // An encrypted record starts locked when no key is remembered for its device; without a key
    // memory it counts as not remembered. Where the role isn't set, toBool() reads false.
    if (encrypted &&
        !(theClientApp.m_pKeyMemory && theClientApp.m_pKeyMemory->GetPassword(m_queryCloud.strDeviceId, &remembered, 1)))
        tile->setData(kRoleLocked, true);
    ui->cloudView->AddItem(tile);
    m_listCloudRecord.append(record);
    // Kept only up to what the thumbnail loader can use.
    if (theClientApp.m_pPictureDownloader && !url.isEmpty())
        theClientApp.m_pPictureDownloader->Get(url, PictureLoaderThread::MaxFileBytes());
}

void PlayBackView::OnQueryLocalRecordResponse(int iRequest, int iResult, const std::string& strJson)
{
    if (iRequest != m_iDevicePage)
        return;
    m_iDevicePage = -1;
    // The loading ends whatever the answer holds, so an error or an unreadable list doesn't leave
    // the veil up.
    SettleLoading();
    if (iResult != 0) {
        ShowTipIn(false, RecordListRules::DeviceTipKind(iResult));
        return;
    }
    std::vector<ZRLogic::LocalRecordInfo_t> records;
    // An unreadable list is not taken for the end: m_bDeviceComplete stays false and no tile is
    // added.
    if (!RecordListRules::ParseLocalRecords(strJson, &records))
        return;
    for (const ZRLogic::LocalRecordInfo_t& record : records)
        AddDeviceTile(record);
    if (records.empty()) {
        m_bDeviceComplete = true;
        if (!ui->localView->ItemList().isEmpty() && IsTabShown(false))
            ModalPrompts::ShowPageToast(ToastParam_t{parentWidget(), tr("No more local records!"), false, -1, -1});
        if (m_listDeviceRecord.isEmpty())
            ShowTipIn(false, kTipNoDeviceRecord);
    }
    if (IsTabShown(false))
        UpdatePrevNext(false);
}

void PlayBackView::AddDeviceTile(const ZRLogic::LocalRecordInfo_t& record)
{
    // The key is the list size before the append, which is the record's index: the third record
    // gets "2". Creating the tile has to come before the append, and the list and grid must be
    // cleared together.
    VideoItem* tile = NewTile(QString::number(m_listDeviceRecord.size()), record.strBeginTime, record.strEndTime);
    ZRLogic::ChannelInfo_t channel;
    if (ChannelOf(m_queryDevice.iChannelId, &channel)) {
        if (RecordListRules::IsQvPlatform(channel.strPlatform)) {
            tile->setData(kRoleLocked, false);
        } else {
            const QString serial = QString::fromStdString(channel.strDeviceId);
            QString remembered;
            const bool known =
                theClientApp.m_pKeyMemory && theClientApp.m_pKeyMemory->GetPassword(serial, &remembered, 0);
            // Locked only if the device encrypts, no key is remembered for it and the channel
            // doesn't support TCM; one of these failing leaves the tile open.
            if (QCommon::IsDeviceEncryptMode(serial) && !known && !QCommon::IsSupportTCM(m_queryCurrent.iChannelId))
                tile->setData(kRoleLocked, true);
        }
    }
    ui->localView->AddItem(tile);
    m_listDeviceRecord.append(record);
}

// ---- paging ----

void PlayBackView::OnSliderValueChanged(int iValue)
{
    if (m_iMode == kCloud) {
        // Reaching the bottom of the grid is what asks for the next page.
        const bool atEnd = iValue == ui->cloudView->verticalScrollBar()->maximum();
        // One page at a time: while one is on its way, scrolling only loads thumbnails.
        if (!atEnd || m_bCloudComplete || m_iCloudPage != -1 || m_listCloudRecord.isEmpty()) {
            LoadVisibleThumbnails();
            return;
        }
        // The next page continues after the last record in the list, so the append order of
        // AddCloudTile matters.
        if (SendCloudPage(m_listCloudRecord.last().strRecordId))
            StartOverlays();
        return;
    }
    ZRLogic::ChannelInfo_t channel;
    if (!ChannelOf(m_queryDevice.iChannelId, &channel))
        return;
    // The same guards as for the cloud: at the bottom, not complete, no page on its way, and a
    // last record to continue from.
    if (iValue != ui->localView->verticalScrollBar()->maximum() || m_bDeviceComplete || m_iDevicePage != -1 ||
        m_listDeviceRecord.isEmpty())
        return;
    const QString next =
        RecordListRules::NextDeviceBegin(QString::fromStdString(m_listDeviceRecord.last().strEndTime));
    // No next begin could be made from the last record's end time, so no page is asked for.
    if (next.isEmpty())
        return;
    if (SendDevicePage(next))
        StartOverlays();
}

// ---- selection and deletion ----

void PlayBackView::OnChangeCheckAllState(bool bAllSelected)
{
    if (m_iMode != kCloud)
        return;
    QStringList selected;
    ui->cloudView->GetSelectedKeys(selected);
    {
        // Without the block the change would call OnCheckAllStateChanged, which would select or
        // clear the whole grid in answer to a click on one tile.
        const QSignalBlocker block(ui->chkAll);
        if (bAllSelected)
            ui->chkAll->setCheckState(Qt::Checked);
        else if (!selected.isEmpty())
            ui->chkAll->setCheckState(Qt::PartiallyChecked);
        else
            ui->chkAll->setCheckState(Qt::Unchecked);
    }
    emit SignalSelectChannelID(m_queryCloud.iChannelId);
    SetDownloadButtonsEnabled();
}

// The box's new state is ignored and the grid decides. With 3 of 5 tiles selected a click selects
// all 5 and checks the box; the next click finds all selected, clears them and unchecks it.
void PlayBackView::OnCheckAllStateChanged(int iState)
{
    Q_UNUSED(iState);
    PlayBackRecordView* grid = GridOfMode();
    const bool hasTiles = !grid->ItemList().isEmpty();
    const bool allSelected = hasTiles && grid->IsAllSelected();
    {
        const QSignalBlocker block(ui->chkAll);
        // Qt turns the third state on when a box is set to partially checked; it is switched off
        // so that the box is now either checked or not.
        ui->chkAll->setTristate(false);
        ui->chkAll->setCheckState(allSelected ? Qt::Unchecked : Qt::Checked);
    }
    // Set here because the grid's signals are blocked below, so OnChangeCheckAllState doesn't run
    // to do it.
    const bool enabled = ui->chkAll->checkState() == Qt::Checked && hasTiles && !IsDownloading();
    ui->btnDelete->setEnabled(enabled);
    ui->btnDownload->setEnabled(enabled);
    {
        const QSignalBlocker block(ui->cloudView);
        grid->SetAllSelected(!allSelected);
    }
    emit SignalSelectChannelID(m_queryCloud.iChannelId);
}

// The pointer leads into m_listCloudRecord and holds only until that list changes; copy the record
// to keep it longer.
const ZRLogic::CloudRecordInfo_t* PlayBackView::FindCloudRecord(const QString& strKey) const
{
    const int index = FindCloudRecordIndex(strKey);
    return index >= 0 ? &m_listCloudRecord.at(index) : nullptr;
}

int PlayBackView::FindCloudRecordIndex(const QString& strKey) const
{
    for (int i = 0; i < m_listCloudRecord.size(); ++i) {
        if (QString::number(static_cast<qlonglong>(m_listCloudRecord.at(i).iRecordId)) == strKey)
            return i;
    }
    return -1;
}

// Gives the first record with this address, or -1, for instance when the list was cleared while
// the picture was loading.
int PlayBackView::FindCloudRecordByPicture(const QString& strUrl) const
{
    for (int i = 0; i < m_listCloudRecord.size(); ++i) {
        if (QString::fromStdString(m_listCloudRecord.at(i).strThumbUrl) == strUrl)
            return i;
    }
    return -1;
}

void PlayBackView::OnDelete()
{
    if (QCommon::ShowMsgBox(this, tr("Are you sure to delete cloud files?"),
                            ModalPrompts::kOk | ModalPrompts::kCancel, -1) != ModalPrompts::kAccepted)
        return;
    // Read after the person confirmed, so the selection is that of the moment of deletion. Keys
    // with no record are passed over, and if none is left nothing is sent.
    QStringList keys;
    ui->cloudView->GetSelectedKeys(keys);
    std::vector<ZRLogic::CloudRecordInfo_t> doomed;
    for (const QString& key : keys) {
        if (const ZRLogic::CloudRecordInfo_t* record = FindCloudRecord(key))
            doomed.push_back(*record);
    }
    if (doomed.empty())
        return;
    ZRLogic::IRecordManager* records = theClientApp.m_pRecordManager;
    const int64_t channel = m_queryCloud.iChannelId;
    // Sent through SendTracked like the queries, since OnLogicEvent drops an answer whose id it
    // doesn't know.
    const int id = SendTracked([&] { return records ? records->DeleteCloudRecord(channel, &doomed) : -1; });
    if (id == -1)
        QCommon::ShowToast(ToastParam_t{parentWidget(), tr("Fail to delete cloud record!"), false, -1, -1});
}

void PlayBackView::OnDeleteCloudRecordResponse(int iResult)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // After the page was left (or its window minimised) the list is still made anew; its loading
    // veil and the success toast show nothing over what the person is on (the veil shows with
    // the page, the success is dropped: the list says it). A refusal is told when the page is
    // shown again: the list still holds the record.
    if (iResult == 0) {
        ModalPrompts::ShowPageToast(ToastParam_t{parent, tr("Delete cloud record successfully"), true, -1, -1});
        // The tiles are not taken out one by one: the list is emptied and its first page asked for
        // again, which also ends the selection.
        ClearCloudList();
        if (SendCloudPage("-1"))
            StartLoading();
    } else if (iResult == 12) {
        ModalPrompts::ShowOutcomeToast(ToastParam_t{parent, tr("No cloud record manager right!"), false, -1, -1});
    } else {
        ModalPrompts::ShowOutcomeToast(ToastParam_t{parent, tr("Fail to delete cloud record!"), false, -1, -1});
    }
}

// ---- refresh and calendar ----

void PlayBackView::OnRefresh()
{
    // Goes the same way as choosing the channel, so the dates are read anew from the widget and
    // running downloads are asked about first.
    if (m_queryCurrent.iChannelId == -1)
        return;
    SelectChannel(m_queryCurrent.iChannelId);
}

void PlayBackView::OnDateTimeRangeChanged() { OnRefresh(); }

void PlayBackView::OnCalendarMonthChanged(int iYear, int iMonth)
{
    // The arguments aren't needed: QueryRecordBitmap reads the shown month from the widget. The
    // record list stays as it is, for only the marks depend on the month.
    Q_UNUSED(iYear);
    Q_UNUSED(iMonth);
    if (m_queryCurrent.iChannelId == -1)
        return;
    ui->wgtDate->ClearRecordDate();
    QueryRecordBitmap(m_queryCurrent.iChannelId);
}

// ---- clearing ----

void PlayBackView::ClearCloudList()
{
    // Downloads are stopped while their records and tiles still exist.
    while (!m_listDownloading.isEmpty())
        StopDownload(m_listDownloading.first(), VideoItem::kNoDownload);
    m_listDownloadQueue.clear();
    // A page still on its way belongs to the old list and must not be added to the new one.
    Forget(m_iCloudPage);
    {
        // Emptying the grid moves the scroll bar, which would call OnSliderValueChanged in the
        // middle of the clearing; the box is blocked so that unchecking it selects nothing.
        const QSignalBlocker blockBar(ui->cloudView->verticalScrollBar());
        const QSignalBlocker blockAll(ui->chkAll);
        m_bCloudComplete = false;
        m_listCloudRecord.clear();
        ui->cloudView->Clear();
        ui->chkAll->setCheckState(Qt::Unchecked);
    }
    // Enabled again by the first answer that brings records.
    ui->chkAll->setEnabled(false);
    ui->btnDelete->setEnabled(false);
    ui->btnDownload->setEnabled(false);
}

void PlayBackView::ClearDeviceList()
{
    Forget(m_iDevicePage);
    // Held to the end of the function, so the scroll bar's change doesn't ask for a page.
    const QSignalBlocker blockBar(ui->localView->verticalScrollBar());
    m_bDeviceComplete = false;
    m_listDeviceRecord.clear();
    ui->localView->Clear();
}

// ---- thumbnails ----

void PlayBackView::PictureDownloadFinishByPath(int iError, QString strUrl, QString strPath)
{
    if (iError != 0)
        return;
    // The list may have been replaced since the download was asked for; a picture with no record
    // left is ignored.
    const int index = FindCloudRecordByPicture(strUrl);
    if (index < 0)
        return;
    const QString key = QString::number(static_cast<qlonglong>(m_listCloudRecord.at(index).iRecordId));
    VideoItem* tile = CloudTile(key);
    if (!tile)
        return;
    // Stored even if the picture isn't loaded now: LoadVisibleThumbnails queues it from here once
    // the tile scrolls into view.
    tile->setData(kRoleThumbFile, strPath);
    const bool locked = tile->data(kRoleLocked).toBool();
    // A tile out of view waits for scrolling. A locked one is skipped, unless the channel supports
    // TCM.
    if (ui->cloudView->IsItemVisible(tile) && (!locked || QCommon::IsSupportTCM(m_queryCurrent.iChannelId))) {
        ImageLoadInfo_t info;
        info.strFilePath = strPath;
        info.strUrl = strUrl;
        info.strDeviceId = GetCloudRecordKey(key);
        info.iChannelUID = m_queryCurrent.iChannelId;
        CloudRecordImageLoader::GetInstance()->AddLoadTask(info);
    }
}

void PlayBackView::LoadVisibleThumbnails()
{
    CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
    // Tasks for tiles scrolled past are dropped first, so the loader turns to those in view.
    // Locked tiles are queued too; if one loads, OnLoadImageFinished unlocks it.
    loader->ClearLoadTasks();
    for (QGraphicsItem* item : ui->cloudView->VisibleItems(true)) {
        const QString file = item->data(kRoleThumbFile).toString();
        if (file.isEmpty())
            continue;  // its picture has not arrived; its download's answer queues it
        ImageLoadInfo_t info;
        info.strFilePath = file;
        info.strUrl = item->data(kRoleThumbUrl).toString();
        info.strDeviceId = GetCloudRecordKey(item->data(kRoleKey).toString());
        info.iChannelUID = m_queryCurrent.iChannelId;
        loader->AddLoadTask(info);
    }
}

// Brings the tile's lock in line with the loader's result, then repaints it. The first tile with
// this address takes the answer.
void PlayBackView::OnLoadImageFinished(QString strUrl, int iResult)
{
    for (QGraphicsItem* item : ui->cloudView->ItemList()) {
        if (item->data(kRoleThumbUrl).toString() != strUrl)
            continue;
        const bool locked = item->data(kRoleLocked).toBool();
        // A loaded picture shows that the key works, so an encrypted tile is unlocked; kKeyRefused
        // locks an open one. Other results leave the lock unchanged.
        if (iResult == 0 && locked && item->data(kRoleEncrypted).toBool())
            item->setData(kRoleLocked, false);
        else if (iResult == kKeyRefused && !locked)
            item->setData(kRoleLocked, true);
        item->update();
        return;
    }
}

// ---- window events ----

void PlayBackView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pLoading->setGeometry(QRect(mapToGlobal(QPoint(0, 0)), size()));
    // A new size can bring other tiles into view, and these need their pictures without a scroll.
    LoadVisibleThumbnails();
}

// The running overlays follow the view themselves (both are owned by it): hidden with it, shown
// again with it.
void PlayBackView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}

void PlayBackView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
}
