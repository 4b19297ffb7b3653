#pragma once
// The program's receiver of what the logic pushes unasked: pushed messages (alarms, system
// messages, "remoteLogin", channel on-line changes ...) of the push manager, and channel
// on-line, upgrade and storage-card notices of the device manager. The device notices are
// re-emitted to the centre itself, so that the work goes on on the GUI thread, where they go to
// the main window.
//
// Pushed messages cross in batches: the bus thread appends each to a waiting queue and emits
// SignalNotificationsWaiting only when the queue was empty, so a burst costs the GUI thread one
// queued call per event-loop turn, not one per message. There the waiting messages, at most
// kMaxBatch a turn (the rest in the next turn), become MessageInfo_t records in their order and
// go together to QGRTClientApp::AddNotifyMessages; the device messages among them (on-line,
// off-line and other types) go to the main window for the device-configuration page in their
// place, each at most kMaxPageMessageBytes long. SignalNotification / OnNotification take one
// message the same way.
//
// Threads: construct and destroy on the GUI thread (the destructor stops the observing);
// OnLogicEvent and OnNotifyEvent run on the logic's bus thread and only queue or emit; the
// slots and ToMessage run on the GUI thread (ToMessage is pure: any thread).
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <string>

#include "Common/Notify/MessageInfo.h"
#include "Common/TextCut.h"
#include "IZRLogicObserver.h"
#include "ZRLogicRecords.h"

Q_DECLARE_METATYPE(ZRLogic::PushMessage_t)

class PushMessageCenter : public QObject, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    // What a push message turns into.
    struct Conversion {
        MessageInfo_t record;         // iChannelUID left at -1 (the device manager knows it)
        bool bToMainWindow = false;   // its alert JSON goes to MainFrame::PushSilenceMessage
    };

    // Pushed messages handled in one turn of the GUI thread at most.
    static constexpr int kMaxBatch = 1000;
    // The longest device message (its alert JSON, UTF-8) handed to the main window for the
    // device-configuration page: a detail text's bound; a longer one goes no further.
    static constexpr int kMaxPageMessageBytes = TextCut::kDetail;

    explicit PushMessageCenter(QObject* parent = nullptr);
    ~PushMessageCenter() override;

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

    // The record of one push message: kind and alarm type by category and type, the times
    // (bNative: the domestic edition; iNowSec: the receive time, seconds since 1970 UTC; a local
    // time text is read in the local time zone) and every copied field.
    static Conversion ToMessage(const ZRLogic::PushMessage_t& msg, bool bNative, int64_t iNowSec);
    // Whether a device message's alert JSON is handed on to the page (at most
    // kMaxPageMessageBytes).
    static bool IsPageMessage(const std::string& strAlertJson);

    // Pushed messages waiting for the GUI thread (any thread).
    int WaitingCount() const;

Q_SIGNALS:
    void SignalNotification(ZRLogic::PushMessage_t msg);
    // Pushed messages wait in the queue (emitted on the bus thread when the first arrives).
    void SignalNotificationsWaiting();
    void SignalChannelOnline(int64_t iChannelId, bool bOnline);
    void SignalUpgradeStatus(int64_t iId, bool bStatus);
    void SignalNotifySdState(QString strText);

public Q_SLOTS:
    void OnNotification(ZRLogic::PushMessage_t msg);
    void OnNotificationsWaiting();
    void OnChannelOnline(int64_t iChannelId, bool bOnline);
    void OnUpgradeStatus(int64_t iId, bool bStatus);
    void OnNotifySdState(QString strText);

private:
    // GUI thread: the records of the messages, in order, to QGRTClientApp::AddNotifyMessages;
    // the alerts the main window reads itself go to it at their place among them.
    void HandOver(const std::deque<ZRLogic::PushMessage_t>& msgs);

    mutable QMutex m_mutex;
    std::deque<ZRLogic::PushMessage_t> m_waiting;  // guarded by m_mutex
};
