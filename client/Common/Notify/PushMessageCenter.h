#pragma once
// The program's receiver of what the logic pushes unasked: pushed messages (alarms, system
// messages, "remoteLogin", channel on-line changes ...) of the push manager, and channel
// on-line, upgrade and storage-card notices of the device manager. Each event is re-emitted to
// the centre itself, so that the work goes on on the GUI thread, where a pushed message becomes
// a MessageInfo_t handed to QGRTClientApp::AddNotifyMessage and the device notices go to the
// main window.
//
// Threads: construct and destroy on the GUI thread (the destructor stops the observing);
// OnLogicEvent and OnNotifyEvent run on the logic's bus thread and only emit; the slots and
// ToMessage run on the GUI thread (ToMessage is pure: any thread).
#include <QObject>
#include <QString>
#include <cstdint>

#include "Common/Notify/MessageInfo.h"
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

    explicit PushMessageCenter(QObject* parent = nullptr);
    ~PushMessageCenter() override;

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

    // The record of one push message: kind and alarm type by category and type, the times
    // (bNative: the domestic edition; iNowSec: the receive time, seconds since 1970 UTC; a local
    // time text is read in the local time zone) and every copied field.
    static Conversion ToMessage(const ZRLogic::PushMessage_t& msg, bool bNative, int64_t iNowSec);

Q_SIGNALS:
    void SignalNotification(ZRLogic::PushMessage_t msg);
    void SignalChannelOnline(int64_t iChannelId, bool bOnline);
    void SignalUpgradeStatus(int64_t iId, bool bStatus);
    void SignalNotifySdState(QString strText);

public Q_SLOTS:
    void OnNotification(ZRLogic::PushMessage_t msg);
    void OnChannelOnline(int64_t iChannelId, bool bOnline);
    void OnUpgradeStatus(int64_t iId, bool bStatus);
    void OnNotifySdState(QString strText);
};
