#pragma once
// The push manager, module 5 of the library: owns the push client, starts it after a login
// (internal event 1135), stops it at logout (1136) and at UnInit, restarts it after a lost,
// failed or refused connection with a bounded back-off (1137), registers the client push id with the
// cloud once online (1138), and turns each delivery into push messages (1139): 1110 to the
// observers, 1131 to the device manager for channels going online or offline.
//
// Threads:
//  - Init, UnInit: the thread that creates or removes the manager (UnInit after the bus stopped).
//  - SetAlarmPushEnable, SetAppPush, CleanAppPush: any thread.
//  - OnRequest, OnNotification and every handler they call: the bus thread; all members but
//    the alarm flag (atomic) and the back-off (own lock) are touched only there.
//  - PushStatusCallback, PushMessageCallback: the push client's thread (the mock timer's
//    thread in test mode); they only read the client, post to the bus and schedule restarts.
//  - OnTimer, OnMockTimer: the mock timer's thread (test mode only).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <push/CPManager.h>

#include "PushManager/IPushManager.h"
#include "PushManager/IPushRestartTimer.h"
#include "vtl/LogBudget.h"
#include "PushManager/PushRestartBackoff.h"
#include "ZRLogicBase.h"
#include "ZRLogicRecords.h"
#include "vtl/DTimerMgr.h"

namespace ZRLogic {

class PushManager : public ZRLogicBase<IPushManager>, public vtl::DTimerHandler {
public:
    // pRestartTimer: runs the delayed restarts; null makes the default PushRestartTimer.
    PushManager(ZRLogicImpl* pImpl, int iModuleId,
                std::unique_ptr<IPushRestartTimer> pRestartTimer = nullptr);
    ~PushManager() override;

    int Init() override;
    int UnInit() override;

    int SetAlarmPushEnable(bool bEnable) override;
    int SetAppPush(const char* szAppId) override;
    int CleanAppPush(const char* szAppId) override;

    // Bus thread.
    int OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override;
    int OnNotification(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override;

    // Bus thread: parses one delivery, posts 1131 and 1110 per usable message. -1 when the
    // text is not JSON, else 0.
    int OnHandlePushMessage(const char* szText);

    // Callbacks registered with the push client (push client's thread).
    static void PushStatusCallback(Tarvolin::SDK::loginStatus status, void* pUser);
    static void PushMessageCallback(char* szTopic, int iQos, char* szMessage, int iMessageLen, char* szReply,
                                    int& iReplyLen, void* pUser);

    // Mock timer (test mode): the timer callback hands each tick to OnMockTimer, which
    // delivers the first line of the mock file as a push message.
    void OnTimer(int iTimerId) override;
    void OnMockTimer(int iTimerId);

    // The remembered subscriptions and the client push id (bus thread; tests).
    const std::string& GetClientPushId() const { return m_strClientPushId; }

    // Internal events about devices for the device manager (1129, 1130, 1132-1134, 1143-1146)
    // and the window strategy for the monitor manager (1142). No push message leads to them
    // today. Any thread; each copies its arguments into the event's fields in declared order
    // and returns the event's sequence number, or -1 when the target manager has no handler
    // (nothing is posted then).
    int PostAddDevice(const std::string& strDeviceId, int iChannelId, int iArg1);
    int PostDelDevice(const std::string& strDeviceId, int iChannelId, int iArg1);
    int PostUpgradeStatus(const std::string& strDeviceId, int iChannelId, bool bSuccess);
    int PostDelFriend(int64_t iFriendId);
    int PostSdState(const std::string& strJson);
    int PostWindowStrategy(int64_t lUserId, const std::vector<int>& vecWindowNums);
    int PostSecretKeyChanged(const std::string& strDeviceId, bool bArg1);
    int PostSirenStatus(const std::string& strDeviceId, int iChannelId, bool bOn);
    int PostWhiteLightStatus(const std::string& strDeviceId, int iChannelId, bool bOn);
    int PostCameraStatus(const std::string& strDeviceId, int iChannelId, bool bOn);

private:
    // To the device manager: an event of a device channel (serial, number) with one more field,
    // the number argument of 1129/1130 or the flag of 1132 and 1144-1146.
    template <class TEvent, class TValue>
    int PostDeviceChannel(const std::string& strDeviceId, int iChannelId, TValue TEvent::*pField, TValue value);
    void HandlePushStatus(int iStatus);
    void HandlePushMessage(const char* szMessage, int iLength);
    void OnStartPush(const PushStartInfo_t& info);
    void OnStopPush();
    void OnRestartPush();
    void SetClientPushConfig(const std::string& strPushId);
    int OnRequestSetAppPush(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    int OnRequestCleanAppPush(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent);
    std::string MakePushParam(const char* szAppId) const;
    RestClientHandle RestClient() const;

    Tarvolin::SDK::CPManager* m_pPushClient;  // owned
    std::string m_strPushHost;
    uint32_t m_uPushPort = 0;
    bool m_bPushSecure = false;
    std::atomic<bool> m_bAlarmPushEnable{true};  // written on any thread, read on the bus thread
    // The cloud chooses how many deliveries come and how long each is: their trace lines pass
    // this budget (any thread; it locks).
    vtl::LogBudget m_deliveryLog;
    std::string m_strClientPushId;
    std::string m_strEmployeePushParam;
    // App subscriptions in order of subscription; a second SetAppPush of one app stays a second
    // entry (each registered at a reconnect), a CleanAppPush removes every entry of it.
    std::vector<std::string> m_vecAppPushParams;
    vtl::DTimerMgr* m_pMockTimerMgr = nullptr;  // owned; test mode only
    unsigned m_uMockTimerId = static_cast<unsigned>(-1);

    bool m_bStarted = false;  // bus thread: between a start and a stop
    std::unique_ptr<IPushRestartTimer> m_pRestartTimer;
    std::mutex m_backoffMutex;
    PushRestartBackoff m_backoff;  // guarded by m_backoffMutex
};

}  // namespace ZRLogic
