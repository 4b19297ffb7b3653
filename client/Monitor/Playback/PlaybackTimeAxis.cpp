// The time-axis page: construction, the mode, the day and month requests with their answers,
// the record lists on the axes, closing windows and keeping the bar on the selected window.
// Playing, seeking and the controls are in PlaybackTimeAxisPlay.cpp.
#include "Monitor/Playback/PlaybackTimeAxis.h"

#include <QDataStream>
#include <QDateTime>
#include <QMutexLocker>

#include "Common/AppClock.h"
#include "Common/FullScreenFocus.h"
#include "Common/MessageTip.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/Playback/PlaybackBottomBar.h"
#include "Monitor/Playback/TimeAxisRules.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "RecordManager/IRecordManager.h"
#include "RecordManagerEvents.h"
#include "System/QSystem.h"
#include "VideoWindow/QVideoWindow.h"
#include "ui_PlaybackTimeAxis.h"
#include "vtl/DPrintLog.h"

namespace {
constexpr int kChannelDrop = 8;  // the video window's kind of a channel dropped from the tree

// A missing device manager counts as an unknown channel, so callers have one failure path for both
// cases and need no null check of their own.
bool ReadChannel(int64_t llChannelId, ZRLogic::ChannelInfo_t* pChannel)
{
    return theClientApp.m_pDeviceManager && theClientApp.m_pDeviceManager->GetChannelInfo(llChannelId, pChannel) == 0;
}

// Text that does not fit the pattern, an empty one included, gives an invalid QDateTime, and its
// toString is empty. The offline state is then shown without a time.
QString OfflineText(const std::string& strLastOffline)
{
    return QDateTime::fromString(QString::fromStdString(strLastOffline), QStringLiteral("yyyyMMddTHHmmssZ"))
        .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// Accepts 0 to 3. The -1 that callers pass for "the selected window" or "no window named" fails
// here, so it has to be resolved to a real index first.
bool ValidWindow(int iWindow)
{
    return iWindow >= 0 && iWindow < PlaybackTimeAxis::kWindows;
}
}  // namespace

PlaybackTimeAxis::PlaybackTimeAxis(QWidget* parent) : QWidget(parent), ui(new Ui::PlaybackTimeAxis)
{
    ui->setupUi(this);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PlaybackTimeAxis"));
    // Runs after setupUi because it works on the bars and video windows that setupUi creates.
    InitConnections();
}

PlaybackTimeAxis::~PlaybackTimeAxis()
{
    // The observers go first, so that the managers hold no pointer to this page while its members
    // are being taken down.
    if (m_bObserving) {
        if (theClientApp.m_pDeviceManager)
            theClientApp.m_pDeviceManager->RemoveObserver(this);
        if (theClientApp.m_pRecordManager)
            theClientApp.m_pRecordManager->RemoveObserver(this);
    }
    // The players draw into the windows' cells: every play ends before the cells go.
    for (int w = 0; w < kWindows; ++w) {
        // StopWindow reads the play record from the engine and may clear a mark on the video
        // window, so both the engine and the ui must still exist during this loop. That is why
        // their deletes come after it.
        for (const bool cloud : {true, false}) {
            StopWindow(w, cloud, true);
            m_pPlayBackFunction->DestroyPlayer(PlayId(cloud, w));
        }
    }
    delete m_pPlayBackFunction;
    delete m_pUnlockVideoDlg;
    delete m_pMessageTip;
    delete ui;
}

void PlaybackTimeAxis::InitConnections()
{
    for (int w = 0; w < kWindows; ++w) {
        // State 3 is also what CloseCloudWindow and CloseDeviceWindow set, so a window that was
        // never used looks the same as a closed one.
        ui->cloudVideoWnd->SetVideoState(w, 3);
        ui->deviceVideoWnd->SetVideoState(w, 3);
    }
    ui->deviceBottomBar->SetSpeedButtonVisible(false);
    // Both bars and both video windows are wired to the same slots. A slot that is not told the
    // page takes it from m_iMode, while the engine's reports carry a play id that WindowOfPlayId
    // turns into page and window.
    ConnectBar(ui->cloudBottomBar);
    ConnectBar(ui->deviceBottomBar);
    ConnectVideoWindow(ui->cloudVideoWnd);
    ConnectVideoWindow(ui->deviceVideoWnd);

    // The methods that reach the engine test this pointer first, since the widgets above are
    // already connected before it is set.
    m_pPlayBackFunction = new PlayBackFunction(this);
    connect(m_pPlayBackFunction, &PlayBackFunction::SignalSolutionChanged, this,
            &PlaybackTimeAxis::OnPlaybackSolutionChanged);
    connect(m_pPlayBackFunction, &PlayBackFunction::SignalPlayerTime, this, &PlaybackTimeAxis::OnPlaybackTime);
    connect(m_pPlayBackFunction, &PlayBackFunction::SignalPlayBegan, this, &PlaybackTimeAxis::OnPlaybackBegin);
    connect(m_pPlayBackFunction, &PlayBackFunction::SignalPlayFinished, this, &PlaybackTimeAxis::OnPlaybackFinished);
    connect(m_pPlayBackFunction, &PlayBackFunction::SignalPlayResult, this, &PlaybackTimeAxis::OnPlaybackResult);

    m_pUnlockVideoDlg = new UnlockVideoDlg(this);
    m_pUnlockVideoDlg->SetCenterWidget(this);
    m_pUnlockVideoDlg->hide();
    m_pMessageTip = new MessageTip(this);
    m_pMessageTip->hide();
    m_pScreenFocus = new FullScreenFocus(this);

    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->AddObserver(this);
    if (theClientApp.m_pRecordManager)
        theClientApp.m_pRecordManager->AddObserver(this);
    m_bObserving = true;

    // Answers are emitted on the bus thread and received on the GUI thread, so Qt has to copy the
    // arguments into a queued call. It can do that only for types it knows; an unregistered one
    // would make the call fail at run time with just a warning.
    qRegisterMetaType<int64_t>("int64_t");
    qRegisterMetaType<std::vector<ZRLogic::CloudRecordInfo_t>>("std::vector<ZRLogic::CloudRecordInfo_t>");
    qRegisterMetaType<std::vector<ZRLogic::LocalRecordInfo_t>>("std::vector<ZRLogic::LocalRecordInfo_t>");
    qRegisterMetaType<std::map<std::string, std::string>>("std::map<std::string, std::string>");
    connect(this, &PlaybackTimeAxis::SignalQueryCloudRecordResponse, this,
            &PlaybackTimeAxis::OnQueryCloudRecordResponse);
    connect(this, &PlaybackTimeAxis::SignalQueryLocalRecordResponse, this,
            &PlaybackTimeAxis::OnQueryLocalRecordResponse);
    connect(this, &PlaybackTimeAxis::SignalUpdateRecordDate, this, &PlaybackTimeAxis::OnUpdateRecordDate);
}

void PlaybackTimeAxis::ConnectBar(PlaybackBottomBar* pBar)
{
    connect(pBar, &PlaybackBottomBar::SignalPlayBackPause, this, &PlaybackTimeAxis::OnPlayBackPause);
    connect(pBar, &PlaybackBottomBar::SignalPlayBackResume, this, &PlaybackTimeAxis::OnPlayBackResume);
    connect(pBar, &PlaybackBottomBar::SignalPlaybackOpenSound, this, &PlaybackTimeAxis::OnPlayBackOpenSound);
    connect(pBar, &PlaybackBottomBar::SignalPlaybackCloseSound, this, &PlaybackTimeAxis::OnPlayBackCloseSound);
    connect(pBar, &PlaybackBottomBar::SignalPlayBackCapture, this, &PlaybackTimeAxis::OnPlayBackCapture);
    connect(pBar, &PlaybackBottomBar::SignalPlayBackStartRecord, this, &PlaybackTimeAxis::OnPlayBackStartRecord);
    connect(pBar, &PlaybackBottomBar::SignalPlayBackStopRecord, this, &PlaybackTimeAxis::OnPlayBackStopRecord);
    connect(pBar, &PlaybackBottomBar::SignalPlayBackSetSpeed, this, &PlaybackTimeAxis::OnPlayBackSetSpeed);
    connect(pBar, &PlaybackBottomBar::SignalFullScreen, this, &PlaybackTimeAxis::OnFullScreen);
    connect(pBar, &PlaybackBottomBar::SignalSplitChanged, this, &PlaybackTimeAxis::OnSplitChanged);
    connect(pBar, &PlaybackBottomBar::SignalProgressDoubleClicked, this, &PlaybackTimeAxis::OnProgressDoubleClicked);
    connect(pBar, &PlaybackBottomBar::SignalPlayIndicatorValueChanged, this,
            &PlaybackTimeAxis::OnPlayIndicatorValueChanged);
    connect(pBar, &PlaybackBottomBar::SignalMonthChanged, this, &PlaybackTimeAxis::OnMonthChanged);
    connect(pBar, &PlaybackBottomBar::SignalQueryRecord, this, &PlaybackTimeAxis::OnQueryRecord);
}

void PlaybackTimeAxis::ConnectVideoWindow(QVideoWindow* pWindow)
{
    connect(pWindow, &QVideoWindow::SignalCloseVideo, this, &PlaybackTimeAxis::OnCloseRecord);
    connect(pWindow, &QVideoWindow::sgnMousePressEvent, this, &PlaybackTimeAxis::OnClick);
    // A connection through a member pointer does not see default arguments, so the lambda passes
    // the slot's third argument itself.
    connect(pWindow, &QVideoWindow::SignalVideoEvent, this,
            [this](int iWindow, int iState) { OnVideoWindowEvent(iWindow, iState, false); });
    connect(pWindow, &QVideoWindow::sgnAcceptDropEvent, this, &PlaybackTimeAxis::OnAcceptDropEvent);
    connect(pWindow, &QVideoWindow::SignalSelWndChanged, this, &PlaybackTimeAxis::OnSelWndChanged);
}

// ---- Parts and records ----

QVideoWindow* PlaybackTimeAxis::VideoWindow(int iMode) const
{
    // Any mode other than 0 gives the device page. BottomBar splits the same way, so a window and
    // its bar belong together for whatever value is passed.
    return iMode == 0 ? ui->cloudVideoWnd : ui->deviceVideoWnd;
}

PlaybackBottomBar* PlaybackTimeAxis::BottomBar(int iMode) const
{
    return iMode == 0 ? ui->cloudBottomBar : ui->deviceBottomBar;
}

QVideoWindow* PlaybackTimeAxis::CurrentVideoWindow() const
{
    return VideoWindow(m_iMode);
}

PlaybackBottomBar* PlaybackTimeAxis::CurrentBar() const
{
    return BottomBar(m_iMode);
}

// With no usable selection the answer is window 0, so callers can use the result as an index
// without checking it again.
int PlaybackTimeAxis::SelectedWindow(int iMode) const
{
    const int w = VideoWindow(iMode)->GetSelectedWnd();
    return ValidWindow(w) ? w : 0;
}

// Ignores whether the read worked: for a bad index the caller gets a default-built record, not an
// error.
PlaybackWndInfo_t PlaybackTimeAxis::WindowRecord(int iMode, int iWindow) const
{
    PlaybackWndInfo_t info;
    GetRecord(iMode == 0, iWindow, &info);
    return info;
}

// Returns a copy, so changes to *pInfo have no effect until SetRecord stores them. An invalid
// window, such as the -1 from WindowOfChannel, gives false without asking the engine.
bool PlaybackTimeAxis::GetRecord(bool bCloud, int iWindow, PlaybackWndInfo_t* pInfo) const
{
    return ValidWindow(iWindow) && m_pPlayBackFunction &&
           m_pPlayBackFunction->GetWndInfo(PlayId(bCloud, iWindow), *pInfo) == 0;
}

void PlaybackTimeAxis::SetRecord(bool bCloud, int iWindow, const PlaybackWndInfo_t& info)
{
    if (ValidWindow(iWindow) && m_pPlayBackFunction)
        m_pPlayBackFunction->SetWndInfo(PlayId(bCloud, iWindow), info);
}

// Reads the record afresh instead of taking the caller's copy. The caller has just started a play,
// and storing its older copy would put back the values from before the start.
void PlaybackTimeAxis::MarkListArrived(bool bCloud, int iWindow)
{
    PlaybackWndInfo_t info;
    if (!GetRecord(bCloud, iWindow, &info))
        return;
    info.bRecordListArrived = true;
    SetRecord(bCloud, iWindow, info);
}

// Id 102 is cloud window 2 and 153 is device window 3, while 104 lies between the two ranges and
// gives false. On false the outputs are left untouched, so the caller must not use them.
bool PlaybackTimeAxis::WindowOfPlayId(int iPlayId, int* pWindow, bool* pCloud)
{
    if (iPlayId >= kCloudBase && iPlayId < kCloudBase + kWindows) {
        *pWindow = iPlayId - kCloudBase;
        *pCloud = true;
        return true;
    }
    if (iPlayId >= kDeviceBase && iPlayId < kDeviceBase + kWindows) {
        *pWindow = iPlayId - kDeviceBase;
        *pCloud = false;
        return true;
    }
    return false;
}

// The lowest window wins when several show the same channel. The search reads the engine's
// records, so it belongs on the GUI thread; bus-thread code passes -1 on and leaves the lookup to
// the slot.
int PlaybackTimeAxis::WindowOfChannel(bool bCloud, int64_t llChannelId) const
{
    for (int w = 0; w < kWindows; ++w) {
        PlaybackWndInfo_t info;
        if (GetRecord(bCloud, w, &info) && info.llChannelId == llChannelId)
            return w;
    }
    return -1;
}

// Both maps are counted under one lock, so a request is not missed or counted halfway through a
// change by the bus thread.
int PlaybackTimeAxis::PendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_mapRecordPending.size() + m_mapDevicePending.size();
}

// Removes the window's list requests only. Month requests are stored with window -1 and another
// kind, so they outlive the closing of a window and are matched by channel when they are answered.
// An answer whose number is gone from the map is dropped in OnLogicEvent.
void PlaybackTimeAxis::ForgetWindowRequests(bool bCloud, int iWindow)
{
    QMutexLocker lock(&m_mutex);
    QMap<int, Pending>& pending = bCloud ? m_mapRecordPending : m_mapDevicePending;
    const Pending::Kind dayKind = bCloud ? Pending::kCloudDay : Pending::kDeviceDay;
    for (auto it = pending.begin(); it != pending.end();) {
        // QMap::erase returns the next entry, so the iterator is advanced by hand only when
        // nothing was removed.
        if (it->eKind == dayKind && it->iWindow == iWindow)
            it = pending.erase(it);
        else
            ++it;
    }
}

// ---- Mode ----

void PlaybackTimeAxis::SetMode(int iMode)
{
    // Other values are ignored, which keeps m_iMode valid as a page index. Windows of the page
    // being left are not stopped or reset here.
    if (iMode != 0 && iMode != 1)
        return;
    m_iMode = iMode;
    ui->stackedWidget->setCurrentIndex(iMode);
}

// ---- Queries ----

void PlaybackTimeAxis::OnAcceptDropEvent(QByteArray data, int iKind)
{
    if (iKind != kChannelDrop)
        return;
    // The payload is read as one 64-bit id in QDataStream's own format, so the drag source has to
    // write it the same way. Data that is too short sets the stream's status and the drop is
    // ignored.
    QDataStream stream(&data, QIODevice::ReadOnly);
    qint64 llChannelId = -1;
    stream >> llChannelId;
    if (stream.status() != QDataStream::Ok)
        return;
    // With -1 DoQuery puts the channel into the selected window.
    DoQuery(llChannelId, -1);
}

void PlaybackTimeAxis::DoQuery(int64_t llChannelId, int iWindow)
{
    if (llChannelId == -1 || !m_pPlayBackFunction) {
        VTL_LOG("PlaybackTimeAxis::DoQuery", 6, "%s", "invalid");
        return;
    }
    const QDate today = AppClock::Instance().Now().date();
    const bool cloud = m_iMode == 0;
    const int w = iWindow == -1 ? SelectedWindow(m_iMode) : iWindow;
    if (!ValidWindow(w))
        return;
    // Closing comes first because it empties the window's record list. The answers append their
    // pages to that list, so records of the former channel would otherwise be mixed with the new
    // ones.
    if (cloud)
        CloseCloudWindow(w);
    else
        CloseDeviceWindow(w);
    // The month request below asks for the month the bar shows, so the bar is moved to today
    // before it.
    SetBarDay(cloud, today);
    if (cloud) {
        // The window's record does not name the channel yet, but the month's answer looks for it
        // there. That works because the answer is queued to this thread and cannot be handled
        // before this method returns.
        QueryCloudBitmap(llChannelId);
        QueryCloudDay(llChannelId, today, w);
    } else {
        QueryDeviceBitmap(llChannelId);
        PrepareDeviceDay(llChannelId, today, w);
    }
}

void PlaybackTimeAxis::SetBarDay(bool bCloud, const QDate& day)
{
    PlaybackBottomBar* pBar = BottomBar(bCloud ? 0 : 1);
    // Axes that already span the day keep their records. After a real change the loop below
    // refills the ones whose record has this day; windows showing another day are left out, since
    // their records do not fit the new span.
    if (pBar->GetDate() == day)
        return;
    pBar->SetDate(day);
    // The axes now span the new day: the windows that show that day get their records back.
    for (int w = 0; w < kWindows; ++w) {
        PlaybackWndInfo_t info;
        if (!GetRecord(bCloud, w, &info) || info.llChannelId == -1 || info.date != day)
            continue;
        if (bCloud)
            pBar->SetCloudRecords(w, info.vecCloudRecord);
        else
            pBar->SetLocalRecords(w, info.vecLocalRecord);
    }
}

void PlaybackTimeAxis::RequestCloudPage(int64_t llChannelId, const QDate& day, const std::string& strLastId,
                                        int iWindow)
{
    const std::string date = day.toString(QStringLiteral("yyyyMMdd")).toStdString();
    const std::string begin = date + "T000000";
    const std::string end = date + "T235959";
    // "-1" as last id marks the first page. A following page passes the id of the last record
    // received and repeats the same day limits, 000000 to 235959.
    const bool first = strLastId == "-1";
    int seq = -1;
    {
        // The lock is held across the call, not just the insert. The answer comes on another
        // thread and could otherwise look for its number before it is stored, and be dropped.
        // QMutex is not recursive, so the manager must not answer from inside this call.
        QMutexLocker lock(&m_mutex);
        if (theClientApp.m_pRecordManager)
            seq = theClientApp.m_pRecordManager->QueryCloudRecord(llChannelId, first ? "" : "1000", begin.c_str(),
                                                                  end.c_str(), strLastId.c_str(), kCloudPage);
        if (seq != -1)
            m_mapRecordPending.insert(seq, {Pending::kCloudDay, iWindow, llChannelId});
    }
    // No number means that no answer will come, so the window would stay in its waiting state. The
    // error is shown at once, after the lock has been released.
    if (seq == -1)
        ShowRequestFailed(true, iWindow, llChannelId);
}

void PlaybackTimeAxis::QueryCloudDay(int64_t llChannelId, const QDate& day, int iWindow)
{
    const int w = iWindow == -1 ? SelectedWindow(0) : iWindow;
    if (!ValidWindow(w) || !m_pPlayBackFunction)
        return;
    // DoQuery and OnQueryRecord have already forgotten these by closing the window. It is repeated
    // because this method is public and may be called without a close.
    ForgetWindowRequests(true, w);
    ZRLogic::ChannelInfo_t channel;
    if (!ReadChannel(llChannelId, &channel)) {
        VTL_LOG("PlaybackTimeAxis::QueryCloudDay", 4, "channel %lld unknown", static_cast<long long>(llChannelId));
        return;
    }
    ui->cloudVideoWnd->SetVideoState(w, 2);
    // Only these fields are replaced; the record list is kept as it is. A caller starting a new
    // day must have closed the window first, or the new pages are added to the old list.
    PlaybackWndInfo_t info;
    GetRecord(true, w, &info);
    info.llChannelId = llChannelId;
    info.date = day;
    info.bCloudRecord = true;
    info.bRecordListArrived = false;
    SetRecord(true, w, info);
    RequestCloudPage(llChannelId, day, "-1", w);
}

// The shown month is sent as both start and end, so one month is asked for. The request is stored
// with window -1, and a failed one changes nothing on screen.
void PlaybackTimeAxis::QueryCloudBitmap(int64_t llChannelId)
{
    int year = 0;
    int month = 0;
    ui->cloudBottomBar->GetShownMonth(year, month);
    QMutexLocker lock(&m_mutex);
    if (!theClientApp.m_pRecordManager)
        return;
    const int seq = theClientApp.m_pRecordManager->QueryCloudRecordBitmap(llChannelId, "", year, month, year, month);
    if (seq != -1)
        m_mapRecordPending.insert(seq, {Pending::kCloudMonth, -1, llChannelId});
}

void PlaybackTimeAxis::RequestDevicePage(int64_t llChannelId, const QDateTime& begin, const QDate& day, int iWindow)
{
    ZRLogic::ChannelInfo_t channel;
    int seq = -1;
    // An unknown channel leaves seq at -1 and so ends in the same error path as a request that
    // could not be sent.
    if (ReadChannel(llChannelId, &channel)) {
        // The end stays at 23:59:59 of the day while the begin moves forward from page to page.
        // The range "1-50" therefore stays the same and counts from the moved begin.
        const std::string params =
            DeviceOperation::LocalRecordListParams(begin, QDateTime(day, QTime(23, 59, 59)), QStringLiteral("1-50"));
        // Held over sending and storing for the same reason as in RequestCloudPage: the answer
        // must find its number.
        QMutexLocker lock(&m_mutex);
        seq = m_deviceOperation.Send(theClientApp.m_pDeviceManager, DeviceOperation::kLocalRecordList,
                                     QString::fromStdString(channel.strDeviceId), channel.iChannelId, params);
        if (seq != -1)
            m_mapDevicePending.insert(seq, {Pending::kDeviceDay, iWindow, llChannelId});
    }
    if (seq == -1)
        ShowRequestFailed(false, iWindow, llChannelId);
}

void PlaybackTimeAxis::PrepareDeviceDay(int64_t llChannelId, const QDate& day, int iWindow)
{
    const int w = iWindow == -1 ? SelectedWindow(1) : iWindow;
    if (!ValidWindow(w) || !m_pPlayBackFunction)
        return;
    ForgetWindowRequests(false, w);
    ZRLogic::ChannelInfo_t channel;
    const bool known = ReadChannel(llChannelId, &channel);
    // An offline channel gets no request, and the window's record is not filled with it. After the
    // usual close the window therefore holds no channel. Closing also disabled the title bar, so
    // it is enabled again here.
    if (known && !channel.bOnline) {
        ui->deviceVideoWnd->SetVideoState(w, 4, OfflineText(channel.strLastOffLineTime));
        ui->deviceVideoWnd->SetBarEnable(w, true);
        return;
    }
    ui->deviceVideoWnd->SetVideoState(w, 2);
    PlaybackWndInfo_t info;
    GetRecord(false, w, &info);
    info.llChannelId = llChannelId;
    info.date = day;
    info.bCloudRecord = false;
    info.bRecordListArrived = false;
    SetRecord(false, w, info);
    if (known)
        RequestDevicePage(llChannelId, QDateTime(day, QTime(0, 0, 0)), day, w);
}

void PlaybackTimeAxis::QueryDeviceBitmap(int64_t llChannelId)
{
    int year = 0;
    int month = 0;
    ui->deviceBottomBar->GetShownMonth(year, month);
    ZRLogic::ChannelInfo_t channel;
    // Nothing is sent for an unknown or offline channel, and the calendar marks stay as they are.
    if (!ReadChannel(llChannelId, &channel) || !channel.bOnline)
        return;
    QMutexLocker lock(&m_mutex);
    const int seq = m_deviceOperation.Send(theClientApp.m_pDeviceManager, DeviceOperation::kLocalRecordBitmap,
                                           QString::fromStdString(channel.strDeviceId), channel.iChannelId,
                                           DeviceOperation::LocalRecordBitmapParams(year, month));
    if (seq != -1)
        m_mapDevicePending.insert(seq, {Pending::kDeviceMonth, -1, llChannelId});
}

// ---- Answers (bus thread) ----

int PlaybackTimeAxis::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    const int type = pEvent->iType;
    if (type == DeviceOperation::kAnswerType) {
        DeviceOperation::Answer_t answer;
        // False means that the answer is not to an operation of this page's own m_deviceOperation,
        // so it is left alone.
        if (!m_deviceOperation.TakeAnswer(pEvent, &answer))
            return 0;
        Pending pending;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_mapDevicePending.contains(answer.iSeq))
                return 0;  // its window was closed or asked again since
            // Taking the entry out lets a number be answered once; a second event with it finds
            // nothing.
            pending = m_mapDevicePending.take(answer.iSeq);
        }
        if (pending.eKind == Pending::kDeviceDay) {
            std::vector<ZRLogic::LocalRecordInfo_t> records;
            int result = answer.iResult;
            // A successful answer that cannot be read is turned into result 1. The slot then shows
            // its general failure state instead of mistaking it for a day without records.
            if (result == 0 && !DeviceOperation::ReadLocalRecordList(answer.strResponse, &records))
                result = 1;
            emit SignalQueryLocalRecordResponse(result, pending.llChannelId, records, pending.iWindow);
        } else {
            std::map<std::string, std::string> bitmaps;
            std::string month;
            std::string bitmap;
            int result = answer.iResult;
            // The month is read from the request's parameters and the days from the response,
            // giving a map with a single entry in the form the record manager's events also use.
            if (result == 0 && DeviceOperation::ReadLocalRecordBitmap(answer.strParams, answer.strResponse, &month, &bitmap))
                bitmaps[month] = bitmap;
            else if (result == 0)
                result = 1;
            emit SignalUpdateRecordDate(result, pending.llChannelId, bitmaps, false);
        }
        return 0;
    }
    Pending pending;
    // These four types are checked against m_mapRecordPending. Device operations count their
    // numbers separately, so the same number can be waiting in both maps for different requests.
    if (type == ZRLogic::RecordManagerQueryCloudRecordBitmapEvent::kTypeId ||
        type == ZRLogic::RecordManagerQueryCloudRecordEvent::kTypeId ||
        type == ZRLogic::RecordManagerQueryLocalRecordBitmapEvent::kTypeId ||
        type == ZRLogic::RecordManagerQueryLocalRecordEvent::kTypeId) {
        QMutexLocker lock(&m_mutex);
        if (!m_mapRecordPending.contains(pEvent->iSeq))
            return 0;
        pending = m_mapRecordPending.take(pEvent->iSeq);
    }
    switch (type) {
    case ZRLogic::RecordManagerQueryCloudRecordBitmapEvent::kTypeId: {
        const auto* e = static_cast<const ZRLogic::RecordManagerQueryCloudRecordBitmapEvent*>(pEvent);
        // The signal's arguments are copied when the call is queued, so the slot does not depend
        // on the event after this method has returned.
        emit SignalUpdateRecordDate(e->iResult, e->iChnlUID, e->mapBitmap, true);
        break;
    }
    case ZRLogic::RecordManagerQueryCloudRecordEvent::kTypeId: {
        const auto* e = static_cast<const ZRLogic::RecordManagerQueryCloudRecordEvent*>(pEvent);
        emit SignalQueryCloudRecordResponse(e->iResult, e->iChnlUID, e->vecRecord, pending.iWindow);
        break;
    }
    case ZRLogic::RecordManagerQueryLocalRecordBitmapEvent::kTypeId: {
        const auto* e = static_cast<const ZRLogic::RecordManagerQueryLocalRecordBitmapEvent*>(pEvent);
        emit SignalUpdateRecordDate(e->iResult, e->iChnlUID, e->mapBitmap, false);
        break;
    }
    case ZRLogic::RecordManagerQueryLocalRecordEvent::kTypeId: {
        const auto* e = static_cast<const ZRLogic::RecordManagerQueryLocalRecordEvent*>(pEvent);
        emit SignalQueryLocalRecordResponse(e->iResult, e->iChnlUID, e->vecRecord, pending.iWindow);
        break;
    }
    // This event is not matched to a pending request. It names a device and channel number, which
    // are turned into the channel's id, and window -1 lets the slot pick the window on the GUI
    // thread.
    case ZRLogic::RecordManagerQueryDevRecordFileEvent::kTypeId: {
        const auto* e = static_cast<const ZRLogic::RecordManagerQueryDevRecordFileEvent*>(pEvent);
        const int64_t ch = theClientApp.m_pDeviceManager
                               ? theClientApp.m_pDeviceManager->GetChannelUID(e->strDeviceId.c_str(), e->iChannelId)
                               : -1;
        if (ch != -1)
            emit SignalQueryLocalRecordResponse(e->iResult, ch, e->vecRecord, -1);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Runs on the bus thread, so it passes on the id alone and touches neither windows nor play
// records.
int PlaybackTimeAxis::OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (pEvent && pEvent->iType == ZRLogic::DeviceManagerNotifyChannelDelEvent::kTypeId)
        emit SignalDeleteChannel(static_cast<const ZRLogic::DeviceManagerNotifyChannelDelEvent*>(pEvent)->iChnlUID);
    return 0;
}

// ---- Answers (GUI thread) ----

bool PlaybackTimeAxis::ShowWindowTitle(QVideoWindow* pVideo, int iWindow, int64_t llChannelId)
{
    // The channel may have been deleted while its list was on the way. False tells the caller so,
    // and the window keeps its former title.
    ZRLogic::ChannelInfo_t channel;
    if (!ReadChannel(llChannelId, &channel))
        return false;
    pVideo->SetBarTitle(iWindow, QString::fromStdString(channel.strDisplayName), true);
    pVideo->SetBarEnable(iWindow, true);
    return true;
}

// Sets the same state, 7 or 8, as an answer with a general error, so a request that was not posted
// looks the same to the user as one that failed.
void PlaybackTimeAxis::ShowRequestFailed(bool bCloud, int iWindow, int64_t llChannelId)
{
    if (!ValidWindow(iWindow))
        return;
    QVideoWindow* pVideo = VideoWindow(bCloud ? 0 : 1);
    pVideo->SetVideoState(iWindow, bCloud ? 7 : 8);
    ShowWindowTitle(pVideo, iWindow, llChannelId);
    VTL_LOG("PlaybackTimeAxis::ShowRequestFailed", 4, "the %s list request of window %d was not posted",
            bCloud ? "cloud" : "device", iWindow);
}

void PlaybackTimeAxis::OnQueryCloudRecordResponse(int iResult, int64_t llChannelId,
                                                  std::vector<ZRLogic::CloudRecordInfo_t> vecRecord, int iWindow)
{
    if (!m_pPlayBackFunction)
        return;
    // ForgetWindowRequests cannot reach an answer that is already queued to this thread. The
    // window's channel is therefore compared again here before the answer is used.
    const int w = iWindow == -1 ? WindowOfChannel(true, llChannelId) : iWindow;
    PlaybackWndInfo_t info;
    if (!GetRecord(true, w, &info) || info.llChannelId != llChannelId)
        return;  // no window shows the channel any more
    QVideoWindow* pVideo = ui->cloudVideoWnd;
    if (iResult != 0) {
        // State 7 is the general failure and stays for results without a state of their own. Pages
        // received earlier remain in the record but are not put on the axis.
        pVideo->SetVideoState(w, 7);
        if (!ShowWindowTitle(pVideo, w, llChannelId))
            return;
        if (iResult == 12)
            pVideo->SetVideoState(w, 6);
        return;
    }
    // Fewer than 50 records end the list. A day with 120 comes as 50, 50 and 20; one with exactly
    // 100 needs a third request, whose empty page ends it.
    const bool lastPage = static_cast<int>(vecRecord.size()) < kCloudPage;
    const std::string lastId = vecRecord.empty() ? std::string() : vecRecord.back().strRecordId;
    info.vecCloudRecord.insert(info.vecCloudRecord.end(), vecRecord.begin(), vecRecord.end());
    // Each page is stored before the next is asked for, because the next answer starts from the
    // engine's record and not from this copy.
    SetRecord(true, w, info);
    if (!lastPage) {
        // The next page of the window's own day.
        RequestCloudPage(llChannelId, info.date, lastId, w);
        return;
    }
    pVideo->SetVideoState(w, 3);
    if (!ShowWindowTitle(pVideo, w, llChannelId))
        return;
    if (!info.vecCloudRecord.empty()) {
        // Sorting waits until all pages are in. The sorted list has to be stored before playing,
        // since PlayCloudRecord is given only the window and takes the record to play from the
        // engine.
        TimeAxisRules::SortByBegin(info.vecCloudRecord);
        SetRecord(true, w, info);
        ui->cloudBottomBar->SetCloudRecords(w, info.vecCloudRecord);
        if (PlayCloudRecord(w, llChannelId, 0, false, false))
            MarkListArrived(true, w);
    } else {
        pVideo->SetVideoState(w, 18);
    }
    UpdateBottomBar();
}

void PlaybackTimeAxis::OnQueryLocalRecordResponse(int iResult, int64_t llChannelId,
                                                  std::vector<ZRLogic::LocalRecordInfo_t> vecRecord, int iWindow)
{
    if (!m_pPlayBackFunction)
        return;
    const int w = iWindow == -1 ? WindowOfChannel(false, llChannelId) : iWindow;
    PlaybackWndInfo_t info;
    if (!GetRecord(false, w, &info) || info.llChannelId != llChannelId)
        return;
    QVideoWindow* pVideo = ui->deviceVideoWnd;
    if (iResult != 0) {
        // State 8 is the general failure. Results 12, 16 and 17 replace it below; the others, such
        // as the 1 for an unreadable answer, leave it.
        pVideo->SetVideoState(w, 8);
        ZRLogic::ChannelInfo_t channel;
        if (!ShowWindowTitle(pVideo, w, llChannelId) || !ReadChannel(llChannelId, &channel))
            return;
        if (iResult == 12)
            pVideo->SetVideoState(w, 6);
        else if (iResult == 16)
            pVideo->SetVideoState(w, 4, OfflineText(channel.strLastOffLineTime));
        else if (iResult == 17)
            pVideo->SetVideoState(w, 11);
        return;
    }
    info.vecLocalRecord.insert(info.vecLocalRecord.end(), vecRecord.begin(), vecRecord.end());
    SetRecord(false, w, info);
    ZRLogic::ChannelInfo_t channel;
    if (!ReadChannel(llChannelId, &channel))
        return;
    // A full page of the window's own list goes on one second after its last record's end.
    if (iWindow != -1 && static_cast<int>(vecRecord.size()) >= kDevicePage) {
        const QString next = DeviceOperation::NextPageBeginTime(vecRecord.back().strEndTime);
        const QDateTime begin = QDateTime::fromString(next, QStringLiteral("yyyyMMddTHHmmss"));
        // A last record ending at 13:20:05 continues at 13:20:06. One ending at 23:59:59 would
        // continue at midnight of the next day, so the date test ends the list there.
        if (begin.isValid() && begin.date() == info.date) {
            RequestDevicePage(llChannelId, begin, info.date, w);
            return;
        }
    }
    pVideo->SetVideoState(w, 3);
    ShowWindowTitle(pVideo, w, llChannelId);
    if (!info.vecLocalRecord.empty()) {
        TimeAxisRules::SortByBegin(info.vecLocalRecord);
        // As for cloud records, the sorted list must be in the engine before PlayDeviceRecord
        // starts from it.
        SetRecord(false, w, info);
        ui->deviceBottomBar->InitTimeAxis(w);
        ui->deviceBottomBar->SetLocalRecords(w, info.vecLocalRecord);
        if (PlayDeviceRecord(w, llChannelId, 0, false))
            MarkListArrived(false, w);
    } else {
        pVideo->SetVideoState(w, 9);
        ui->deviceBottomBar->SetDateNavigationEnabled(true);
    }
    UpdateBottomBar();
}

void PlaybackTimeAxis::OnUpdateRecordDate(int iResult, int64_t llChannelId, std::map<std::string, std::string> mapBitmap,
                                          bool bCloud)
{
    if (iResult == 0) {
        // The month goes to the first window showing the channel. If none does any more, w is -1,
        // GetRecord refuses it and the answer is dropped.
        const int w = WindowOfChannel(bCloud, llChannelId);
        PlaybackWndInfo_t info;
        if (GetRecord(bCloud, w, &info)) {
            // Replaces the former map instead of adding to it, so the calendar shows the marks of
            // the latest answer.
            info.mapRecordDate = mapBitmap;
            SetRecord(bCloud, w, info);
        }
    }
    UpdateBottomBar();
}

// ---- Bar day and month, split ----

void PlaybackTimeAxis::OnQueryRecord(QDate& date)
{
    const bool cloud = m_iMode == 0;
    const int w = SelectedWindow(m_iMode);
    PlaybackWndInfo_t info;
    if (!GetRecord(cloud, w, &info) || info.llChannelId == -1)
        return;
    // Closing resets the window's record, so the channel is taken from the copy read before it.
    const int64_t channel = info.llChannelId;
    if (cloud) {
        CloseCloudWindow(w);
        QueryCloudDay(channel, date, w);
    } else {
        CloseDeviceWindow(w);
        PrepareDeviceDay(channel, date, w);
    }
}

// The year and month arguments are not used: the bitmap queries read the shown month from the bar
// themselves.
void PlaybackTimeAxis::OnMonthChanged(int, int)
{
    const bool cloud = m_iMode == 0;
    PlaybackWndInfo_t info;
    if (!GetRecord(cloud, SelectedWindow(m_iMode), &info) || info.llChannelId == -1)
        return;
    if (cloud)
        QueryCloudBitmap(info.llChannelId);
    else
        QueryDeviceBitmap(info.llChannelId);
    // Shows the marks held so far; those of the new month follow when OnUpdateRecordDate gets the
    // answer.
    UpdateBottomBar();
}

void PlaybackTimeAxis::OnSplitChanged(int iSplit)
{
    QSystem* system = QSystem::Instance();
    // Each page has its own split setting, and the choice is saved at once.
    if (m_iMode == 0) {
        ui->cloudVideoWnd->SetWndNum(iSplit);
        system->CloudRecSplit = iSplit;
    } else {
        ui->deviceVideoWnd->SetWndNum(iSplit);
        system->DevRecSplit = iSplit;
    }
    system->SaveSettings(false);
}

// ---- Closing, stopping, the bar ----

void PlaybackTimeAxis::OnCloseRecord(int iWindow)
{
    // The signal carries just a window index, the same for both pages, so the current mode decides
    // which one is meant.
    if (m_iMode == 1)
        CloseDeviceWindow(iWindow);
    else
        CloseCloudWindow(iWindow);
}

void PlaybackTimeAxis::CloseCloudWindow(int iWindow)
{
    if (!m_pPlayBackFunction || !ValidWindow(iWindow))
        return;
    // The order matters. Requests are forgotten first, so that no late list fills the window
    // again. StopWindow comes before Reset because it reads the recording flag and play state from
    // the record; after a reset it would find nothing to stop and the play would run on.
    ForgetWindowRequests(true, iWindow);
    StopWindow(iWindow, true, true);
    PlaybackWndInfo_t info;
    GetRecord(true, iWindow, &info);
    info.Reset();
    SetRecord(true, iWindow, info);
    ui->cloudVideoWnd->SetVideoState(iWindow, 3);
    ui->cloudVideoWnd->SetWndUpdatesEnabled(iWindow, true);
    ui->cloudVideoWnd->SetBarEnable(iWindow, false);
    ui->cloudBottomBar->InitTimeAxis(iWindow);
    UpdateBottomBar();
}

// Keeps the same order as CloseCloudWindow: forget, stop, then reset.
void PlaybackTimeAxis::CloseDeviceWindow(int iWindow)
{
    if (!m_pPlayBackFunction || !ValidWindow(iWindow))
        return;
    ForgetWindowRequests(false, iWindow);
    StopWindow(iWindow, false, true);
    PlaybackWndInfo_t info;
    GetRecord(false, iWindow, &info);
    info.Reset();
    SetRecord(false, iWindow, info);
    ui->deviceVideoWnd->SetVideoState(iWindow, 3);
    ui->deviceVideoWnd->SetWndUpdatesEnabled(iWindow, true);
    ui->deviceVideoWnd->SetBarEnable(iWindow, false);
    ui->deviceBottomBar->InitTimeAxis(iWindow);
    UpdateBottomBar();
}

void PlaybackTimeAxis::StopWindow(int iWindow, bool bCloud, bool bFinal)
{
    PlaybackWndInfo_t info;
    if (!GetRecord(bCloud, iWindow, &info))
        return;
    const int id = PlayId(bCloud, iWindow);
    // Recording is ended while its play still exists. The mark on the window goes out only when
    // the engine reports success.
    if (info.bRecording && m_pPlayBackFunction->StopRecord(id) == 0)
        VideoWindow(bCloud ? 0 : 1)->SetRecordStatus(iWindow, false);
    // A play still starting (no picture yet) is ended too, or it would run on unseen.
    if (info.iPlayState == PlaybackWndInfo_t::kPlaying || info.iPlayState == PlaybackWndInfo_t::kPaused ||
        info.iPlayState == PlaybackWndInfo_t::kStarting) {
        // A final stop is used when the window is given up. The other form leaves the last picture
        // standing in the cell.
        if (bFinal)
            m_pPlayBackFunction->Stop(id);
        else
            m_pPlayBackFunction->StopKeepLastFrame(id);
    }
}

void PlaybackTimeAxis::OnSelWndChanged()
{
    UpdateBottomBar();
}

// Works on the selected window of the current page, whichever window caused the call. A list
// arriving for window 2 while window 0 is selected therefore leaves the bar on window 0.
void PlaybackTimeAxis::UpdateBottomBar()
{
    const bool cloud = m_iMode == 0;
    const int w = SelectedWindow(m_iMode);
    PlaybackWndInfo_t info;
    if (!GetRecord(cloud, w, &info))
        return;
    PlaybackBottomBar* pBar = CurrentBar();
    pBar->ShowTimeAxis(w);
    // A window without month data clears the marks, or those of the window selected before would
    // stay on the calendar.
    if (info.mapRecordDate.empty())
        pBar->ClearCalendarMarks();
    else
        pBar->SetCalendarMarks(info.mapRecordDate);
    pBar->UpdatePlayState(info);
}
