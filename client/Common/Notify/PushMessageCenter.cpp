/*
 * Takes events on the logic's bus thread and carries their content to the GUI thread, where it
 * reaches the pop-up's message list or the main window. Device notices travel as signal arguments,
 * while pushed messages are copied into a queue under the mutex and announced by one signal. On
 * the GUI side OnNotificationsWaiting takes a batch out of the queue and HandOver converts it
 * message by message with ToMessage. The queue is the only state shared between the threads, and
 * the lock is held just to move messages in or out, never during conversion or delivery.
 */
#include "Common/Notify/PushMessageCenter.h"

#include <QDateTime>
#include <QMetaObject>
#include <iterator>
#include <utility>

#include "Common/AppClock.h"
#include "Common/TextCut.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "PushManager/IPushManager.h"
#include "PushManagerEvents.h"
#include "System/QSystem.h"
#include "ZRLogicEvent.h"
#include "vtl/DPrintLog.h"

namespace {

// The length is passed on explicitly, so a zero byte inside the text does not end it.
QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Null while there is no main window; the callers check for that and then drop the notice.
IMainWindow* MainWindow()
{
    return theClientApp.m_pMainFrame;
}

}  // namespace

PushMessageCenter::PushMessageCenter(QObject* parent) : QObject(parent)
{
    // The signals are emitted on the bus thread and delivered on the GUI thread, so their
    // arguments are stored in queued events; Qt can do that only for types registered under the
    // names used in the signals.
    qRegisterMetaType<ZRLogic::PushMessage_t>("ZRLogic::PushMessage_t");
    qRegisterMetaType<int64_t>("int64_t");
    connect(this, &PushMessageCenter::SignalNotification, this, &PushMessageCenter::OnNotification);
    connect(this, &PushMessageCenter::SignalNotificationsWaiting, this, &PushMessageCenter::OnNotificationsWaiting,
            Qt::QueuedConnection);
    connect(this, &PushMessageCenter::SignalChannelOnline, this, &PushMessageCenter::OnChannelOnline);
    connect(this, &PushMessageCenter::SignalUpgradeStatus, this, &PushMessageCenter::OnUpgradeStatus);
    connect(this, &PushMessageCenter::SignalNotifySdState, this, &PushMessageCenter::OnNotifySdState);
    // Connected before observing: the first event may come at once.
    if (theClientApp.m_pPushManager)
        theClientApp.m_pPushManager->AddObserver(this);
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->AddObserver(this);
}

PushMessageCenter::~PushMessageCenter()
{
    if (theClientApp.m_pPushManager)
        theClientApp.m_pPushManager->RemoveObserver(this);
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->RemoveObserver(this);
}

int PushMessageCenter::OnLogicEvent(ZRLogic::ZRLogicEvent* /*pEvent*/)
{
    return 0;
}

int PushMessageCenter::OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    // An event that carries a failure is answered with -1 and its content is not looked at; null
    // and unhandled events give 0.
    if (pEvent->iResult != 0)
        return -1;
    // The type id decides the cast, so each case may only cast to the event class whose kTypeId it
    // names.
    switch (pEvent->iType) {
    case ZRLogic::DeviceManagerNotifyChannelOnlineEvent::kTypeId: {
        auto* event = static_cast<ZRLogic::DeviceManagerNotifyChannelOnlineEvent*>(pEvent);
        emit SignalChannelOnline(event->iChnlUID, event->bOnline);
        break;
    }
    case ZRLogic::DeviceManagerNotifyUpgradeEvent::kTypeId: {
        auto* event = static_cast<ZRLogic::DeviceManagerNotifyUpgradeEvent*>(pEvent);
        emit SignalUpgradeStatus(event->iChnlUID, event->bSuccess);
        break;
    }
    case ZRLogic::DeviceManagerSdStateEvent::kTypeId: {
        auto* event = static_cast<ZRLogic::DeviceManagerSdStateEvent*>(pEvent);
        emit SignalNotifySdState(FromUtf8(event->strJson));
        break;
    }
    case ZRLogic::PushManagerNotifyMessageEvent::kTypeId: {
        auto* event = static_cast<ZRLogic::PushManagerNotifyMessageEvent*>(pEvent);
        if (!event->pPushMessage)
            break;
        // Whether the queue was empty is read under the same lock as the append, so the turn
        // announced below finds the message. The signal itself is emitted after the lock is
        // released.
        bool first = false;
        {
            QMutexLocker lock(&m_mutex);
            first = m_waiting.empty();
            m_waiting.push_back(*event->pPushMessage);
        }
        if (first)
            emit SignalNotificationsWaiting();
        break;
    }
    default:
        break;
    }
    return 0;
}

// The category sets a first kind, then a known message type overrides it: category "user" gives 8,
// but with type "videoMotion" the record ends with kind 3 and alarm type 0. An "online" message of
// category "system" keeps kind 6 and alarm type 3, has an empty text and is marked for the main
// window.
PushMessageCenter::Conversion PushMessageCenter::ToMessage(const ZRLogic::PushMessage_t& msg, bool bNative,
                                                           int64_t iNowSec)
{
    Conversion out;
    MessageInfo_t& record = out.record;
    int kind = 9;
    int alarmType = 3;
    QString body;

    if (msg.strCategory == "user")
        kind = 8;
    else if (msg.strCategory == "system")
        kind = 6;

    if (msg.strMsgType == "videoMotion") {
        alarmType = 0;
        kind = 3;
        body = TextCut::CutUtf8(msg.strMsgBody, TextCut::kBody);
    } else if (msg.strMsgType == "human") {
        alarmType = 1;
        kind = 3;
        body = TextCut::CutUtf8(msg.strMsgBody, TextCut::kBody);
    } else if (msg.strMsgType == "system") {
        kind = 6;
        if (bNative)
            record.strTitle = TextCut::CutUtf8(msg.strMsgTitle, TextCut::kLine);
        body = TextCut::CutUtf8(msg.strMsgBody, TextCut::kBody);
    } else {
        // "online", "offline" and every other type: the main window reads the alert itself.
        out.bToMainWindow = true;
    }

    record.iMsgId = msg.iMsgId;
    record.strMsgType = FromUtf8(msg.strMsgType);
    record.iMsgKind = kind;
    record.iAlarmType = alarmType;
    record.strLocalTime = msg.strLocalTime;
    record.strDetailUrl = FromUtf8(msg.strExtra5);

    // Only alarms (kind 3) outside the native edition take their time from the local time text; a
    // text that does not parse leaves the record's initial time in place.
    if (bNative || kind != 3) {
        record.iMsgTime = msg.iMsgTime;
    } else {
        const QDateTime local = QDateTime::fromString(FromUtf8(msg.strLocalTime), QStringLiteral("yyyyMMddTHHmmss"));
        if (local.isValid())
            record.iMsgTime = local.toSecsSinceEpoch();
    }
    record.iRecvTime = iNowSec;
    // A message without a time of its own counts as sent when it was received.
    if (record.iMsgTime == 0)
        record.iMsgTime = iNowSec;

    record.strText = body;
    record.strDeviceId = FromUtf8(msg.strDeviceId);
    record.iChannelNo = msg.iChannelId;
    record.strPicUrl = FromUtf8(msg.strPicUrl);
    record.bRemotePic = true;
    record.iExtValue = msg.iExtraNumber;
    record.bRelatedPic = msg.bExtraFlag;
    record.strExtText1 = FromUtf8(msg.strExtra4);
    record.strExtText2 = FromUtf8(msg.strExtra1);
    record.strToken = FromUtf8(msg.strToken);
    record.vecRelated = msg.vecRelatedItems;
    record.vecLinkChannels = msg.vecLinkChannels;
    record.strChannelName = TextCut::CutUtf8(msg.strChannelName, TextCut::kName);
    return out;
}

int PushMessageCenter::WaitingCount() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_waiting.size());
}

// Goes past the waiting queue, so this message can overtake others that still wait there.
void PushMessageCenter::OnNotification(ZRLogic::PushMessage_t msg)
{
    HandOver(std::deque<ZRLogic::PushMessage_t>{std::move(msg)});
}

void PushMessageCenter::OnNotificationsWaiting()
{
    std::deque<ZRLogic::PushMessage_t> batch;
    bool more = false;
    {
        QMutexLocker lock(&m_mutex);
        // Up to kMaxBatch messages are taken by a swap, which leaves the queue empty so that the
        // next arrival signals again. With 2,500 waiting, three turns take 1,000, 1,000 and 500;
        // between them the queue is not empty, so the follow-up call below is what keeps the work
        // going.
        if (m_waiting.size() <= static_cast<size_t>(kMaxBatch)) {
            batch.swap(m_waiting);
        } else {
            const auto end = m_waiting.begin() + kMaxBatch;
            batch.assign(std::make_move_iterator(m_waiting.begin()), std::make_move_iterator(end));
            m_waiting.erase(m_waiting.begin(), end);
            more = true;
        }
    }
    // The rest in the next turn, after what else waits (the bus thread emits again only once
    // the queue is empty).
    if (more)
        QMetaObject::invokeMethod(this, &PushMessageCenter::OnNotificationsWaiting, Qt::QueuedConnection);
    // Runs without the lock, so the bus thread can go on appending during the conversion.
    HandOver(batch);
}

// A message for the main window splits the batch, yet still gets a record. For motion, online,
// human: the list receives [motion], the window receives the online alert, then the list receives
// [online, human]. If the batch starts with such a message, the first list is empty.
void PushMessageCenter::HandOver(const std::deque<ZRLogic::PushMessage_t>& msgs)
{
    const bool native = QSystem::Instance()->Native;
    // Read once, so all messages of a batch share one receive time.
    const int64_t nowSec = AppClock::Instance().NowMs() / 1000;
    ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
    QList<MessageInfo_t> records;
    records.reserve(static_cast<int>(msgs.size()));
    int tooLong = 0;
    for (const ZRLogic::PushMessage_t& msg : msgs) {
        Conversion conversion = ToMessage(msg, native, nowSec);
        if (conversion.bToMainWindow) {
            // In its place: what came before it reaches the pop-up first.
            theClientApp.AddNotifyMessages(records, -1);
            records.clear();
            // A device message is a JSON text for the page: one longer than a detail text is
            // no device's, and a cut one would not parse; it does not reach the page.
            if (IsPageMessage(msg.strAlertJson)) {
                if (IMainWindow* main = MainWindow())
                    main->PushSilenceMessage(FromUtf8(msg.strAlertJson));
            } else {
                // Only the page misses this message; its record is still added below. Counting
                // gives one log line for the batch instead of one for each message.
                ++tooLong;
            }
        }
        MessageInfo_t& record = conversion.record;
        // Without a device manager the record keeps its initial channel UID.
        if (devices)
            record.iChannelUID = devices->GetChannelUID(msg.strDeviceId.c_str(), msg.iChannelId);
        records.append(std::move(record));
    }
    theClientApp.AddNotifyMessages(records, -1);
    if (tooLong > 0)
        VTL_LOG("PushMessageCenter::HandOver", 4, "%d device messages longer than %d bytes not handed to the page",
                tooLong, kMaxPageMessageBytes);
}

bool PushMessageCenter::IsPageMessage(const std::string& strAlertJson)
{
    // Counts UTF-8 bytes, not characters; a text of exactly the limit still passes.
    return strAlertJson.size() <= static_cast<size_t>(kMaxPageMessageBytes);
}

void PushMessageCenter::OnChannelOnline(int64_t iChannelId, bool bOnline)
{
    if (IMainWindow* main = MainWindow())
        main->SetChannelOnline(iChannelId, bOnline);
}

void PushMessageCenter::OnUpgradeStatus(int64_t iId, bool bStatus)
{
    if (IMainWindow* main = MainWindow())
        main->SetUpgradeStatus(iId, bStatus);
}

void PushMessageCenter::OnNotifySdState(QString strText)
{
    if (IMainWindow* main = MainWindow())
        main->SetSdState(strText);
}
