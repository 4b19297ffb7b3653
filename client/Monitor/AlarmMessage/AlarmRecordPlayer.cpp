/*
 * Finds the recording that belongs to an alarm and plays it in a dialog. The search goes from the
 * alarm's token to cloud records around the alarm time, then to the device's own records; each
 * step starts the next when it fails or finds nothing. Answers come in through OnLogicEvent, are
 * matched by request number and reach the GUI thread as signals. SetAlarmInfo must run before
 * PlayAlarmRecord, as the search reads the channel it stores. A found record goes through
 * PlayFound to PreparePlay and the playback engine, whose signals then drive the dialog's state.
 */
#include "Monitor/AlarmMessage/AlarmRecordPlayer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTimer>
#include <QWidget>

#include "AlarmManagerEvents.h"
#include "Common/AppClock.h"
#include "Common/CryptoHelper.h"
#include "Common/DesktopServices.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "Common/ModalPrompts.h"
#include "Common/QCommon.h"
#include "Common/SinglePlayerDlg.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/AlarmMessage/AlarmMetaTypes.h"
#include "Monitor/AlarmMessage/AlarmRecordRules.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "RecordManager/IRecordManager.h"
#include "RecordManagerEvents.h"
#include "desktop/KeepAwake.h"
#include "vtl/DPrintLog.h"

namespace {
// Names the request in QueryLocalRecordAroundAlarm and is compared again in
// OnDeviceOperatingResponse, so both must use this one constant.
const char kLocalRecordList[] = "LOCAL_RECORD_LIST";

// True only when there is a device manager and it returned 0 for the channel; callers must not use
// the output otherwise. A true result also proves that the device manager pointer is not null.
bool ChannelRecord(int64_t uid, ZRLogic::ChannelInfo_t* channel)
{
    ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
    return devices && devices->GetChannelInfo(uid, channel) == 0;
}

QString DecryptSpare(const std::string& serial, const std::string& text)
{
    // An empty field stays an empty string and is not handed to the decryption.
    if (text.empty())
        return QString();
    return CryptoHelper::Instance()->DecryptDevicePassword(QString::fromStdString(serial),
                                                           QString::fromStdString(text));
}
}  // namespace

AlarmRecordPlayer::AlarmRecordPlayer(QObject* parent) : QObject(parent)
{
    // The answer signals are emitted on the logic's thread and queued to this one. Qt can copy
    // their arguments into the queue only when the types are registered under the names used in
    // the signals; without this the call is dropped with a warning.
    qRegisterMetaType<ZRLogic::CloudRecordInfo_t>("ZRLogic::CloudRecordInfo_t");
    qRegisterMetaType<std::vector<ZRLogic::CloudRecordInfo_t>>("std::vector<ZRLogic::CloudRecordInfo_t>");
    qRegisterMetaType<std::vector<ZRLogic::LocalRecordInfo_t>>("std::vector<ZRLogic::LocalRecordInfo_t>");
    qRegisterMetaType<std::string>("std::string");

    // Events can arrive from here on, before the dialogs below exist. None is passed on, because
    // OnLogicEvent forwards only request numbers in the pending list and that is still empty.
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->AddObserver(this);
    if (theClientApp.m_pRecordManager)
        theClientApp.m_pRecordManager->AddObserver(this);

    // The cast gives null when the parent is not a widget, and the dialogs then have no parent.
    QWidget* parentWidget = qobject_cast<QWidget*>(parent);
    m_pPlayDlg = new SinglePlayerDlg(parentWidget);
    m_pPlayDlg->hide();
    m_pFunction = new PlayBackFunction(this);
    m_pUnlockDlg = new UnlockVideoDlg(parentWidget);
    m_pUnlockDlg->SetCenterWidget(m_pPlayDlg);
    m_pPasswordDlg = new RtspPasswordVerifyDlg(parentWidget);

    connect(m_pPlayDlg, &SinglePlayerDlg::SignalPause, this, &AlarmRecordPlayer::OnPlayDlgPause);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalResume, this, &AlarmRecordPlayer::OnPlayDlgResume);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalStop, this, &AlarmRecordPlayer::OnPlayDlgStop);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalSeek, this, &AlarmRecordPlayer::OnPlayDlgSeek);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalPrev, this, &AlarmRecordPlayer::OnPlayDlgPrev);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalNext, this, &AlarmRecordPlayer::OnPlayDlgNext);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalCapture, this, &AlarmRecordPlayer::OnPlayDlgCapture);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalSound, this, &AlarmRecordPlayer::OnPlayDlgSound);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalRecord, this, &AlarmRecordPlayer::OnPlayDlgRecord);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalRefreshVideo, this, &AlarmRecordPlayer::OnPlayDlgRefreshBtnClicked);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalReplayVideo, this, &AlarmRecordPlayer::OnPlayDlgReplayBtnClicked);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalUnlockVideo, this, &AlarmRecordPlayer::OnPlayDlgUnlockBtnClicked);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalUnlockDevice, this, &AlarmRecordPlayer::OnPlayDlgUnlockBtnClicked);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalContinueVideo, this, &AlarmRecordPlayer::OnPlayDlgContinuePlay);
    connect(m_pPlayDlg, &SinglePlayerDlg::SignalSetPlaySpeed, this, &AlarmRecordPlayer::OnPlayDlgSetPlaySpeed);

    connect(m_pFunction, &PlayBackFunction::SignalSolutionChanged, this,
            &AlarmRecordPlayer::OnFunctionSolutionChanged);
    connect(m_pFunction, &PlayBackFunction::SignalPlayerTime, this, &AlarmRecordPlayer::OnFunctionPlayerTime);
    connect(m_pFunction, &PlayBackFunction::SignalPlayBegan, this, &AlarmRecordPlayer::OnFunctionPlayBegan);
    connect(m_pFunction, &PlayBackFunction::SignalPlayFinished, this, &AlarmRecordPlayer::OnFunctionPlayFinished);
    connect(m_pFunction, &PlayBackFunction::SignalPlayResult, this, &AlarmRecordPlayer::OnFunctionPlayResult);

    // These signals connect the object to itself to change threads: OnLogicEvent emits them on the
    // logic's thread, and the automatic connection runs the slots on the thread this object lives
    // in.
    connect(this, &AlarmRecordPlayer::SignalGetCloudRecordByTokenResponse, this,
            &AlarmRecordPlayer::OnGetCloudRecordByTokenResponse);
    connect(this, &AlarmRecordPlayer::SignalGetCloudRecordResponse, this,
            &AlarmRecordPlayer::OnGetCloudRecordResponse);
    connect(this, &AlarmRecordPlayer::SignalDeviceOperatingResponse, this,
            &AlarmRecordPlayer::OnDeviceOperatingResponse);

    // The timer runs for the whole life of the object; OnVideoTimerOut itself decides whether a
    // tick does something.
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &AlarmRecordPlayer::OnVideoTimerOut);
    m_pTimer->start(kKeepAwakeMs);
}

AlarmRecordPlayer::~AlarmRecordPlayer()
{
    // Observers are removed first, so that no new event is sent here while the members that the
    // answers lead to are being destroyed.
    if (theClientApp.m_pRecordManager)
        theClientApp.m_pRecordManager->RemoveObserver(this);
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->RemoveObserver(this);
    // The play (and a recording of it) ends before the dialog whose video area it draws into:
    // the engine going does not end its players, and the media thread would draw into a freed
    // widget.
    if (m_pFunction && m_pPlayDlg)
        OnPlayDlgStop();
    delete m_pFunction;
    m_pFunction = nullptr;
    delete m_pPlayDlg;
    delete m_pUnlockDlg;
    delete m_pPasswordDlg;
}

int AlarmRecordPlayer::PendingCount() const
{
    // The list is also changed by OnLogicEvent on another thread, so even reading its size needs
    // the lock.
    QMutexLocker lock(&m_pendingMutex);
    return m_listPending.size();
}

void AlarmRecordPlayer::Toast(const QString& strText)
{
    ToastParam_t param;
    param.parent = m_pPlayDlg ? m_pPlayDlg->parentWidget() : nullptr;
    param.text = strText;
    param.success = false;
    // Told once the alarm page is shown (the window restored); a page left ends the search first.
    ModalPrompts::ShowOutcomeToast(param);
}

// ---- the search ----

void AlarmRecordPlayer::SetAlarmInfo(int64_t iChannelUid, const QString& strAlarmId, int iListPosition)
{
    // The position decides which neighbour buttons PreparePlay enables: 1 turns off previous, 3
    // turns off next, and 0 is an alarm from outside the list.
    m_iChannelUid = iChannelUid;
    m_strAlarmId = strAlarmId;
    m_iListPosition = iListPosition;
}

// Each step of a search calls this with true again, which restarts the clock. The timeout
// therefore measures the wait for one answer and not the whole search.
void AlarmRecordPlayer::SetBusy(bool bBusy)
{
    m_bBusy = bBusy;
    if (bBusy)
        m_llBusySinceMs = AppClock::Instance().MonotonicMs();
}

// A call during a running search is ignored, unless the current step has waited kBusyTimeoutMs or
// longer; then the old request numbers are forgotten and a new search begins.
void AlarmRecordPlayer::PlayAlarmRecord(const QString& strToken, int64_t alarmTime, int64_t recordLength)
{
    if (m_bBusy) {
        if (AppClock::Instance().MonotonicMs() - m_llBusySinceMs < kBusyTimeoutMs)
            return;
        // The answer of the search in flight never came: forget it.
        VTL_LOG("AlarmRecordPlayer::PlayAlarmRecord", 6, "record search timed out, starting again");
        // With the numbers gone, a late answer finds no match in TakePending. The lock ends with
        // this block, before QueryCloudRecordByToken takes the same mutex.
        QMutexLocker lock(&m_pendingMutex);
        m_listPending.clear();
    }
    // A record found earlier may still be waiting for the page to show; it must not open on top of
    // the new search.
    DropWaitingPlay();
    m_strToken = strToken;
    m_llAlarmTime = alarmTime;
    // Zero or a negative length means unknown and is replaced by the default. The value is used
    // only when a device record is trimmed around the alarm.
    m_llRecordLength = recordLength > 0 ? recordLength : AlarmRecordRules::kDefaultLength;
    QueryCloudRecordByToken();
}

// Takes no lock itself: the caller must hold m_pendingMutex from before the request is posted. A
// number of -1 means the request was not posted, and the caller then moves to its fallback.
bool AlarmRecordPlayer::AddPending(int iSeq)
{
    if (iSeq == -1)
        return false;
    m_listPending.append(iSeq);
    return true;
}

// Looks up and removes in one locked step, so a number is accepted once. With 41 pending, the
// first event numbered 41 gives true and a second one gives false.
bool AlarmRecordPlayer::TakePending(int iSeq)
{
    QMutexLocker lock(&m_pendingMutex);
    return m_listPending.removeOne(iSeq);
}

// Callers store the record in m_cloudRecord or m_localRecord first, because the callback captures
// only which of the two to play and reads the record when it runs. Dropping the earlier waiter
// keeps at most one play waiting.
void AlarmRecordPlayer::PlayFound(bool bCloud)
{
    DropWaitingPlay();
    QWidget* page = m_pPlayDlg->parentWidget();
    m_pPlayWaiter = ModalPrompts::WhenPageShown(page, this, [this, bCloud] {
        if (bCloud)
            PlayCloudRecord(false, false);
        else
            PlayLocalRecord(false, false);
    });
}

void AlarmRecordPlayer::DropWaitingPlay()
{
    // With no waiter the pointer is null, and deleting null does nothing.
    delete m_pPlayWaiter.data();
}

void AlarmRecordPlayer::DropSearch()
{
    // This comes before the busy check because PlayFound runs after the search has stopped being
    // busy, so a play can be waiting while m_bBusy is false.
    DropWaitingPlay();
    if (!m_bBusy)
        return;
    // Its answers, still to come or already on their way to this thread, open nothing.
    {
        QMutexLocker lock(&m_pendingMutex);
        m_listPending.clear();
    }
    // The cleared list turns back answers that OnLogicEvent has yet to see; the false flag turns
    // back those already queued, since the answer slots test it first. Both are needed.
    SetBusy(false);
}

// The signal goes out before the busy flag falls, so a directly connected slot still runs inside
// the search, and a PlayAlarmRecord call from it is ignored until the timeout has passed.
void AlarmRecordPlayer::EndSearch(const QString& strToast, bool bSignal)
{
    if (!strToast.isEmpty())
        Toast(strToast);
    if (bSignal)
        emit SignalNoRecord(m_iChannelUid);
    SetBusy(false);
}

// First step of the search. A channel that cannot be read, or a missing record manager, ends it
// without a message or signal.
void AlarmRecordPlayer::QueryCloudRecordByToken()
{
    ZRLogic::ChannelInfo_t channel;
    ZRLogic::IRecordManager* records = theClientApp.m_pRecordManager;
    if (!ChannelRecord(m_iChannelUid, &channel) || !records) {
        SetBusy(false);
        return;
    }
    bool posted = false;
    {
        // The lock covers both the posting and the storing of the number. Otherwise the answer
        // could reach OnLogicEvent before its number is in the list and be thrown away as foreign.
        QMutexLocker lock(&m_pendingMutex);
        const std::string number = std::to_string(channel.iChannelId);
        const std::string token = m_strToken.toStdString();
        posted = AddPending(records->GetCloudRecordByToken(channel.strDeviceId.c_str(), number.c_str(), token.c_str()));
    }
    // Setting the flag after the post is early enough: the answer is queued to this thread and its
    // slot cannot run before this method returns. It is also set when the post failed, because the
    // next step continues the same search.
    SetBusy(true);
    if (!posted)
        QueryCloudRecordAroundAlarm();
}

void AlarmRecordPlayer::OnGetCloudRecordByTokenResponse(int iResult, ZRLogic::CloudRecordInfo_t stuRecordInfo)
{
    if (!m_bBusy)
        return;  // the search was dropped
    // Any failure, not just a missing record, leads to the search by time.
    if (iResult != 0) {
        QueryCloudRecordAroundAlarm();
        return;
    }
    // The record is copied before PlayFound, as PlayCloudRecord reads the member, possibly much
    // later.
    m_cloudRecord = stuRecordInfo;
    SetBusy(false);
    PlayFound(true);
}

// Second step: asks the cloud for the channel's records in a range that AlarmRecordRules derives
// from the alarm time. Without a record manager nothing is posted and the search goes straight on
// to the device.
void AlarmRecordPlayer::QueryCloudRecordAroundAlarm()
{
    QString begin;
    QString end;
    AlarmRecordRules::QueryTimeRange(m_llAlarmTime, &begin, &end);
    ZRLogic::IRecordManager* records = theClientApp.m_pRecordManager;
    bool posted = false;
    if (records) {
        QMutexLocker lock(&m_pendingMutex);
        posted = AddPending(records->QueryCloudRecord(m_iChannelUid, "", begin.toLocal8Bit().constData(),
                                                      end.toLocal8Bit().constData(), "-1", 50));
    }
    SetBusy(true);
    if (!posted)
        QueryLocalRecordAroundAlarm();
}

// Picks the record that fits the alarm time. A failed request, an empty list and a list without a
// fitting record all leave the index at -1 and lead to the device's own records.
void AlarmRecordPlayer::OnGetCloudRecordResponse(int iResult, std::vector<ZRLogic::CloudRecordInfo_t> vecRecord)
{
    if (!m_bBusy)
        return;  // the search was dropped
    int index = -1;
    if (iResult == 0 && !vecRecord.empty()) {
        // One span is added for each record in the same order, so an index into the spans is also
        // an index into the records: a choice of 1 means vecRecord[1].
        std::vector<std::pair<int64_t, int64_t>> spans;
        for (const auto& record : vecRecord)
            spans.emplace_back(AlarmRecordRules::ParseTime(QString::fromStdString(record.strBeginTime)),
                               AlarmRecordRules::ParseTime(QString::fromStdString(record.strEndTime)));
        index = AlarmRecordRules::ChooseRecord(m_llAlarmTime, spans);
        if (index < 0 && m_llAlarmTime < 0)
            VTL_LOG("AlarmRecordPlayer::GetAlarmRecordByQueryResult", 6, "time is invalid");
    }
    if (index < 0) {
        QueryLocalRecordAroundAlarm();
        return;
    }
    m_cloudRecord = vecRecord[static_cast<size_t>(index)];
    SetBusy(false);
    PlayFound(true);
}

// Last step: asks the device for its own records. There is no fallback after it, so its outcomes
// either play a record or end the search.
void AlarmRecordPlayer::QueryLocalRecordAroundAlarm()
{
    ZRLogic::ChannelInfo_t channel;
    ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
    if (!ChannelRecord(m_iChannelUid, &channel)) {
        SetBusy(false);
        return;
    }
    // An offline device cannot answer, so the search ends here with a message but without
    // SignalNoRecord, unlike the failures in OnGetLocalRecordResponse.
    if (!channel.bOnline) {
        EndSearch(tr("No cloud record and local record"), false);
        return;
    }
    QString begin;
    QString end;
    AlarmRecordRules::QueryTimeRange(m_llAlarmTime, &begin, &end);
    QJsonObject params;
    params.insert(QStringLiteral("beginTime"), begin);
    params.insert(QStringLiteral("endTime"), end);
    params.insert(QStringLiteral("queryRange"), QStringLiteral("1-10"));
    params.insert(QStringLiteral("type"), QStringLiteral("All"));
    const QByteArray json = QJsonDocument(params).toJson(QJsonDocument::Compact);
    bool posted = false;
    {
        QMutexLocker lock(&m_pendingMutex);
        const std::string number = std::to_string(channel.iChannelId);
        // The device manager needs no null check of its own here, because ChannelRecord above
        // succeeds only when it exists.
        posted = AddPending(devices->DeviceOperating(kLocalRecordList, channel.strDeviceId.c_str(), number.c_str(),
                                                     json.constData()));
    }
    SetBusy(true);
    // A request that could not be posted is treated as a failed answer: -1 with no records ends in
    // the service message and SignalNoRecord.
    if (!posted)
        OnGetLocalRecordResponse(-1, {});
}

// Text that is not a JSON object gives an empty list, as does a missing "records" array. Missing
// or wrongly typed fields become empty strings or 0, so an incomplete entry is still added and is
// judged later by its times.
std::vector<ZRLogic::LocalRecordInfo_t> AlarmRecordPlayer::ParseDeviceRecords(const std::string& strJson)
{
    std::vector<ZRLogic::LocalRecordInfo_t> out;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(strJson));
    if (!doc.isObject())
        return out;
    const QJsonArray records = doc.object().value(QStringLiteral("records")).toArray();
    for (const QJsonValue& value : records) {
        const QJsonObject item = value.toObject();
        ZRLogic::LocalRecordInfo_t record;
        record.strRecordId = item.value(QStringLiteral("recordId")).toString().toStdString();
        // Qt holds JSON numbers as doubles here, which are exact for whole numbers up to 2 to the
        // power 53.
        record.iFileLength = static_cast<int64_t>(item.value(QStringLiteral("fileLength")).toDouble());
        record.strType = item.value(QStringLiteral("type")).toString().toStdString();
        record.strBeginTime = item.value(QStringLiteral("beginTime")).toString().toStdString();
        record.strEndTime = item.value(QStringLiteral("endTime")).toString().toStdString();
        out.push_back(record);
    }
    return out;
}

void AlarmRecordPlayer::OnDeviceOperatingResponse(int iResult, std::string strCommond, std::string,
                                                  std::string strResult)
{
    if (!m_bBusy)
        return;  // the search was dropped
    // Device operations share one event type, so the name of the command tells whether the result
    // is a record list.
    if (strCommond != kLocalRecordList)
        return;
    OnGetLocalRecordResponse(iResult, ParseDeviceRecords(strResult));
}

void AlarmRecordPlayer::OnGetLocalRecordResponse(int iResult, std::vector<ZRLogic::LocalRecordInfo_t> vecRecord)
{
    if (iResult == 0 && !vecRecord.empty()) {
        std::vector<std::pair<int64_t, int64_t>> spans;
        for (const auto& record : vecRecord)
            spans.emplace_back(AlarmRecordRules::ParseTime(QString::fromStdString(record.strBeginTime)),
                               AlarmRecordRules::ParseTime(QString::fromStdString(record.strEndTime)));
        const int index = AlarmRecordRules::ChooseRecord(m_llAlarmTime, spans);
        if (index >= 0) {
            m_localRecord = vecRecord[static_cast<size_t>(index)];
            int64_t begin = spans[static_cast<size_t>(index)].first;
            int64_t end = spans[static_cast<size_t>(index)].second;
            // The chosen span is trimmed by the alarm time and the wanted length, then written
            // back into the record as text, because PreparePlay parses begin and end from the
            // record again.
            AlarmRecordRules::TrimDeviceRecord(m_llAlarmTime, m_llRecordLength, &begin, &end);
            m_localRecord.strBeginTime = AlarmRecordRules::FormatTime(begin).toStdString();
            m_localRecord.strEndTime = AlarmRecordRules::FormatTime(end).toStdString();
            SetBusy(false);
            PlayFound(false);
            return;
        }
    }
    // A good answer without a fitting record and result 17 are both reported as no record; other
    // results are reported as a service failure. All of them emit SignalNoRecord.
    if (iResult == 0 || iResult == 17)
        EndSearch(tr("No cloud record and local record"), true);
    else
        EndSearch(tr("Service unavailable"), true);
}

// Runs on the logic's thread, so it touches only the locked pending list and emits signals;
// dialogs and search state belong to the slots. Requests of other observers are skipped because
// their numbers are not in the list.
int AlarmRecordPlayer::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    switch (pEvent->iType) {
    case 1102: {
        if (!TakePending(pEvent->iSeq))
            return 0;
        // The cast is not checked at run time; the event type in the case label is what makes it
        // valid, so the two must be changed together.
        auto* event = static_cast<ZRLogic::RecordManagerGetCloudRecordByTokenEvent*>(pEvent);
        emit SignalGetCloudRecordByTokenResponse(event->iResult, event->stuRecordInfo);
        break;
    }
    case 1097: {
        if (!TakePending(pEvent->iSeq))
            return 0;
        auto* event = static_cast<ZRLogic::RecordManagerQueryCloudRecordEvent*>(pEvent);
        emit SignalGetCloudRecordResponse(event->iResult, event->vecRecord);
        break;
    }
    case 1074: {
        if (!TakePending(pEvent->iSeq))
            return 0;
        auto* event = static_cast<ZRLogic::DeviceManagerDeviceOperatingEvent*>(pEvent);
        emit SignalDeviceOperatingResponse(event->iResult, event->strOperation, event->strParams, event->strResult);
        break;
    }
    default:
        break;
    }
    return 0;
}

int AlarmRecordPlayer::OnNotifyEvent(ZRLogic::ZRLogicEvent*)
{
    return 0;
}

// ---- playing ----

bool AlarmRecordPlayer::PromptForKey(bool bCloud, bool bTcm, const QString& strChannelName,
                                     const QString& strSerial, int iChannelNo, QString* pKey)
{
    // Both prompts block until closed. Cancelling puts the dialog in state 13, leaves the key
    // untouched and returns false, on which the callers start no play.
    if (bTcm) {
        m_pPasswordDlg->Reset();
        m_pPasswordDlg->SetDeviceName(strChannelName);
        m_pPasswordDlg->SetDevice(strSerial, iChannelNo, true);
        if (m_pPasswordDlg->ExecOnScreen(-1) != 1) {
            m_pPlayDlg->SetVideoState(13);
            return false;
        }
        *pKey = m_pPasswordDlg->GetPassword();
        return true;
    }
    m_pUnlockDlg->Reset();
    m_pUnlockDlg->SetDeviceName(strChannelName);
    m_pUnlockDlg->ExecOnScreen(-1);
    if (!m_pUnlockDlg->IsConfirmed()) {
        m_pPlayDlg->SetVideoState(13);
        return false;
    }
    // The stream key made from the text opens a device record (and is remembered as a live-view
    // key); a cloud record is opened with the text as typed.
    *pKey = bCloud ? m_pUnlockDlg->GetText() : m_pUnlockDlg->GetKey();
    return true;
}

bool AlarmRecordPlayer::PreparePlay(bool bCloud, bool bContinue, PlayStart* out)
{
    // Fails before anything is changed, so a play already running goes on.
    if (!ChannelRecord(m_iChannelUid, &out->channel))
        return false;
    // Remembered for PlayAgain, which repeats the same kind of record, and for storing the key
    // once the play has begun.
    m_bCloud = bCloud;
    out->userName = DecryptSpare(out->channel.strDeviceId, out->channel.strSpare1).toStdString();
    out->password = DecryptSpare(out->channel.strDeviceId, out->channel.strSpare3).toStdString();
    // Taken before the stop and the new time range can change the dialog's clock. With a begin of
    // 1000 and a current time of 1045, continuing starts at offset 45; otherwise the offset is 0.
    out->offset = bContinue ? m_pPlayDlg->GetCurrentTime() - m_pPlayDlg->GetBeginTime() : 0;
    // All plays share m_iPlayId, so the previous one, with any recording of it, has to end before
    // the next one starts.
    OnPlayDlgStop();

    out->encrypt = QCommon::GetEncryptMode(m_iChannelUid);
    const std::string& beginText = bCloud ? m_cloudRecord.strBeginTime : m_localRecord.strBeginTime;
    const std::string& endText = bCloud ? m_cloudRecord.strEndTime : m_localRecord.strEndTime;
    out->begin = AlarmRecordRules::ParseTime(QString::fromStdString(beginText));
    out->end = AlarmRecordRules::ParseTime(QString::fromStdString(endText));
    QCommon::GetDeviceIdAndChannelName(m_iChannelUid, &out->deviceId, &out->channelName);

    m_pPlayDlg->SetTitle(QStringLiteral("%1_%2").arg(bCloud ? QStringLiteral("C") : QStringLiteral("L"), out->channelName),
                         QDateTime::fromSecsSinceEpoch(m_llAlarmTime).toString(QStringLiteral("yyyy/M/d HH:mm:ss")));
    // When continuing, the time range and the person's sound choice stay as they are; a fresh
    // start resets the range and mutes.
    if (!bContinue) {
        m_pPlayDlg->SetTimeRange(static_cast<int>(out->begin), static_cast<int>(out->end), true);
        m_pPlayDlg->SetSoundOn(false);
    }
    // The controls stay off until OnFunctionPlayBegan reports a running picture.
    m_pPlayDlg->SetControlsEnabled(false);
    m_pPlayDlg->SetStatusVisible(bCloud);
    // An alarm from outside the list (0) has no neighbours for a cloud record.
    m_pPlayDlg->SetPrevBtnEnabled(m_iListPosition != 1 && !(bCloud && m_iListPosition == 0));
    m_pPlayDlg->SetNextBtnEnabled(m_iListPosition != 3 && !(bCloud && m_iListPosition == 0));
    m_pPlayDlg->show();
    m_pPlayDlg->SetControlVisible(2, QCommon::HasRight(m_iChannelUid, 4));
    m_pPlayDlg->SetControlVisible(3, QCommon::HasRight(m_iChannelUid, 5));
    // Forgets the key typed for an earlier play, so that OnFunctionPlayBegan stores only one typed
    // for this play.
    m_strKeyInUse.clear();
    out->serial = QString::fromStdString(out->channel.strDeviceId);
    out->tcm = QCommon::IsSupportTCM(m_iChannelUid);
    return true;
}

void AlarmRecordPlayer::PlayCloudRecord(bool bContinue, bool bPrompt)
{
    PlayStart start;
    if (!PreparePlay(true, bContinue, &start))
        return;
    QString key;
    KeyMemory* keys = theClientApp.m_pKeyMemory;
    // Key order for a cloud record: the remembered one, else none for a TCM device and the serial
    // for others. A prompt below replaces whichever was chosen.
    if (!(keys && keys->GetPassword(start.serial, &key, 1)))
        key = start.tcm ? QString() : start.serial;
    if (bPrompt) {
        // After a cancelled prompt nothing plays: PreparePlay has already stopped the previous
        // play.
        if (!PromptForKey(true, start.tcm, start.channelName, start.serial, start.channel.iChannelId, &key))
            return;
        m_strKeyInUse = key;
    }

    m_pFunction->SetDeviceChannelName(start.deviceId, start.channelName);
    m_pFunction->SetRecordSpan(m_iPlayId, start.begin, start.end);
    const int result = m_pFunction->StartCloudPlayBack(
        m_iPlayId, start.channel.strDeviceId, m_cloudRecord.iRecordId,
        QCommon::CloudRecordTypeToInt(QString::fromStdString(m_cloudRecord.strRecordType)), m_cloudRecord.strRecordId,
        m_cloudRecord.strRecordPath, 5, start.offset, m_pPlayDlg->GetPlaySpeed(), start.encrypt, key.toStdString(),
        30, start.userName, start.password, m_pPlayDlg->GetPlayWndHandle(), start.channel.iChannelId, false);
    // Zero means only that the start was accepted. State 2 lasts until the engine signals that the
    // play began, which sets state 1, or reports an error.
    if (result == 0) {
        m_pPlayDlg->SetVideoState(2);
        return;
    }
    // The dialog says so, and its refresh tries again.
    VTL_LOG("AlarmRecordPlayer::PlayCloudRecord", 6, "StartCloudPlayBack() failed");
    m_pPlayDlg->ShowDisconnected();
}

// Starts from the serial as key. Only an encrypted device without TCM looks for a remembered key,
// and if there is none the person is asked even though the caller did not request a prompt.
void AlarmRecordPlayer::PlayLocalRecord(bool bContinue, bool bPrompt)
{
    PlayStart start;
    if (!PreparePlay(false, bContinue, &start))
        return;
    QString key = start.serial;
    bool needPrompt = bPrompt;
    if (!bPrompt && !start.tcm && QCommon::IsDeviceEncryptMode(start.serial)) {
        KeyMemory* keys = theClientApp.m_pKeyMemory;
        QString remembered;
        // Kind 0 is the key for device records, kind 1 in PlayCloudRecord the one for cloud
        // records; OnFunctionPlayBegan stores with the same numbers.
        if (keys && keys->GetPassword(start.serial, &remembered, 0))
            key = remembered;
        else
            needPrompt = true;
    }
    if (needPrompt) {
        if (!PromptForKey(false, start.tcm, start.channelName, start.serial, start.channel.iChannelId, &key))
            return;
        m_strKeyInUse = key;
    }

    m_pFunction->SetDeviceChannelName(start.deviceId, start.channelName);
    m_pFunction->SetRecordSpan(m_iPlayId, start.begin, start.end);
    const int result = m_pFunction->PlayDevRecord(
        m_iPlayId, start.channel.strDeviceId, start.channel.iChannelId, m_localRecord.strRecordId, start.begin,
        start.end, start.offset, start.encrypt, key.toStdString(), start.userName, start.password,
        QCommon::IsSupportPBSV1(m_iChannelUid) ? 1 : 0, m_pPlayDlg->GetPlayWndHandle());
    if (result == 0)
        m_pPlayDlg->SetVideoState(2);
    else
        m_pPlayDlg->ShowDisconnected();  // its refresh tries again
}

void AlarmRecordPlayer::PlayAgain(bool bContinue, bool bPrompt)
{
    if (m_bCloud)
        PlayCloudRecord(bContinue, bPrompt);
    else
        PlayLocalRecord(bContinue, bPrompt);
}

// ---- the dialog ----

void AlarmRecordPlayer::OnPlayDlgPause()
{
    // The dialog changes only when the engine accepted the pause, so its button keeps matching
    // what the player does.
    if (m_pFunction->Pause(m_iPlayId) == 0)
        m_pPlayDlg->SetPlaying(false);
    else
        VTL_LOG("AlarmRecordPlayer::OnPlayDlgPause", 6, "Pause() failed");
}

void AlarmRecordPlayer::OnPlayDlgResume()
{
    // The dialog hears that it plays again, so that its next click pauses.
    if (m_pFunction->Resume(m_iPlayId) == 0)
        m_pPlayDlg->SetPlaying(true);
    else
        VTL_LOG("AlarmRecordPlayer::OnPlayDlgResume", 6, "Resume() failed");
}

void AlarmRecordPlayer::OnPlayDlgStop()
{
    // The recording is ended while its play still exists. If that fails, the dialog keeps its
    // recording mark, but the play is stopped all the same.
    if (m_pPlayDlg->IsRecording()) {
        if (m_pFunction->StopRecord(m_iPlayId) == 0)
            m_pPlayDlg->SetRecording(false);
        else
            VTL_LOG("AlarmRecordPlayer::OnPlayDlgStop", 6, "StopRecord() failed");
    }
    m_pFunction->Stop(m_iPlayId);
    m_pPlayDlg->SetPlaying(false);
}

void AlarmRecordPlayer::OnPlayDlgSeek(int iSeekTime)
{
    if (m_pFunction->Seek(m_iPlayId, iSeekTime) != 0)
        VTL_LOG("AlarmRecordPlayer::OnPlayDlgSeek", 6, "Seek() failed");
}

void AlarmRecordPlayer::OnPlayDlgPrev()
{
    emit SignalPlayPrev();
}

void AlarmRecordPlayer::OnPlayDlgNext()
{
    emit SignalPlayNext();
}

void AlarmRecordPlayer::OnPlayDlgCapture()
{
    m_pFunction->Capture(m_iPlayId);
}

void AlarmRecordPlayer::OnPlayDlgSound(bool bOpen)
{
    if (bOpen)
        m_pFunction->OpenAudio(m_iPlayId);
    else
        m_pFunction->CloseAudio(m_iPlayId);
}

void AlarmRecordPlayer::OnPlayDlgRecord(bool bOpen)
{
    if (bOpen) {
        if (m_pFunction->StartRecord(m_iPlayId) == 0)
            m_pPlayDlg->SetRecording(true);
        else
            VTL_LOG("AlarmRecordPlayer::OnPlayDlgRecord", 6, "StartRecord() failed");
        return;
    }
    if (m_pFunction->StopRecord(m_iPlayId) == 0)
        m_pPlayDlg->SetRecording(false);
    else
        VTL_LOG("AlarmRecordPlayer::OnPlayDlgRecord", 6, "StopRecord() failed");
}

void AlarmRecordPlayer::OnPlayDlgRefreshBtnClicked()
{
    // Goes on from the current position, with the known key.
    PlayAgain(true, false);
}

void AlarmRecordPlayer::OnPlayDlgReplayBtnClicked()
{
    // Starts again from the beginning of the record, with the known key.
    PlayAgain(false, false);
}

void AlarmRecordPlayer::OnPlayDlgUnlockBtnClicked()
{
    // Starts from the beginning and asks for the key first, whichever kind of unlock the dialog
    // signalled.
    PlayAgain(false, true);
}

void AlarmRecordPlayer::OnPlayDlgContinuePlay()
{
    PlayAgain(true, false);
}

void AlarmRecordPlayer::OnPlayDlgSetPlaySpeed(int iSpeed)
{
    // Also called when a play begins. That matters for device records, since PlayDevRecord, unlike
    // StartCloudPlayBack, is not given the speed.
    if (m_pFunction->SetPlaySpeed(m_iPlayId, iSpeed) == 0)
        m_pPlayDlg->SetPlaySpeed(iSpeed);
    else
        VTL_LOG("AlarmRecordPlayer::OnPlayDlgSetPlaySpeed", 6, "SetPlaySpeed() failed");
}

void AlarmRecordPlayer::StopRecord()
{
    OnPlayDlgRecord(false);
}

void AlarmRecordPlayer::SetActive(bool bActive)
{
    if (!bActive) {
        // The search goes first, so that no answer or waiting play opens the dialog again after it
        // is closed below.
        DropSearch();
        if (m_pPlayDlg->isVisible()) {
            m_pPlayDlg->OnClose();
            m_pPlayDlg->close();
        }
        // Released here at once, because OnVideoTimerOut does nothing while the page is inactive
        // and would leave the computer held awake.
        if (DesktopServices::HasKeepAwake())
            DesktopServices::KeepAwake().SetAwake(false);
    }
    m_bActive = bActive;
}

void AlarmRecordPlayer::OnVideoTimerOut()
{
    if (!m_bActive || !DesktopServices::HasKeepAwake())
        return;
    // Repeated at each tick, so the hold follows the dialog: it is taken while the dialog is
    // visible and given up at the first tick after it is hidden.
    DesktopServices::KeepAwake().SetAwake(m_pPlayDlg && m_pPlayDlg->isVisible());
}

// ---- the engine ----

void AlarmRecordPlayer::OnFunctionSolutionChanged(int iPlayID, int iWidth, int iHeight)
{
    // The engine's signals carry a play number; those for another play must not touch this dialog.
    if (iPlayID == m_iPlayId)
        m_pPlayDlg->SetVideoSize(iWidth, iHeight);
}

void AlarmRecordPlayer::OnFunctionPlayerTime(int iPlayID, qint64 lTime)
{
    if (iPlayID == m_iPlayId)
        m_pPlayDlg->SetCurrentTime(static_cast<int>(lTime));
}

void AlarmRecordPlayer::OnFunctionPlayBegan(int iPlayID)
{
    if (iPlayID != m_iPlayId)
        return;
    // A new play does not know the dialog's settings, so sound, and below the speed, are applied
    // to it again.
    OnPlayDlgSound(m_pPlayDlg->IsSoundOn());
    m_pPlayDlg->SetPlaying(true);
    m_pPlayDlg->SetVideoState(1);
    m_pPlayDlg->SetVideoUpdatesEnabled(false);
    m_pPlayDlg->SetControlsEnabled(true);
    OnPlayDlgSetPlaySpeed(m_pPlayDlg->GetPlaySpeed());
    // Empty means no key was typed for this play, so there is nothing new to remember.
    if (m_strKeyInUse.isEmpty())
        return;
    // The password typed for a TCM device's own record is not stored here.
    if (QCommon::IsSupportTCM(m_iChannelUid) && !m_bCloud)
        return;
    ZRLogic::ChannelInfo_t channel;
    if (!ChannelRecord(m_iChannelUid, &channel) || !theClientApp.m_pKeyMemory)
        return;
    // The key is stored only now, after the play has begun with it, so that a mistyped key that
    // was refused does not replace a remembered one.
    theClientApp.m_pKeyMemory->UpdatePassword(QString::fromStdString(channel.strDeviceId), m_strKeyInUse,
                                              m_bCloud ? 1 : 0);
}

void AlarmRecordPlayer::OnFunctionPlayFinished(int iPlayID)
{
    if (iPlayID != m_iPlayId)
        return;
    // The play is stopped before the dialog is reset. The controls stay off, and the replay signal
    // starts the record again through PlayAgain.
    OnPlayDlgStop();
    m_pPlayDlg->ResetControls(true);
    m_pPlayDlg->SetControlsEnabled(false);
    m_pPlayDlg->SetVideoState(15);
    m_pPlayDlg->SetVideoText(tr("Play finished, clicked to replay"));
}

void AlarmRecordPlayer::OnFunctionPlayResult(int iPlayID, int iError)
{
    if (iPlayID != m_iPlayId)
        return;
    // A refused key or device password (7; 9 from a device's own records) asks for it as the
    // playback page does: the dialog's unlock picture runs the prompt.
    if (PlayBackFunction::IsKeyRefused(iError)) {
        // OnFunctionPlayBegan switched these updates off for the running video; they are needed
        // again for the dialog to show its unlock picture. The play is not stopped here:
        // PreparePlay does that when the unlock leads to a new start.
        m_pPlayDlg->SetVideoUpdatesEnabled(true);
        m_pPlayDlg->SetVideoState(QCommon::IsSupportTCM(m_iChannelUid) ? 14 : 13);
        return;
    }
    // Codes -3, 2 and 4 end as a lost connection, which the dialog's refresh can resume. Code 12
    // ends in state 17 with the controls off. Other codes change nothing.
    switch (iError) {
    case -3:
    case 2:
    case 4:
        OnPlayDlgStop();
        m_pPlayDlg->ShowDisconnected();
        break;
    case 12:
        OnPlayDlgStop();
        m_pPlayDlg->SetVideoUpdatesEnabled(true);
        m_pPlayDlg->SetVideoState(17);
        m_pPlayDlg->SetControlsEnabled(false);
        break;
    default:
        break;
    }
}
