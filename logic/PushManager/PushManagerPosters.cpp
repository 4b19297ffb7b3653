// The push manager's posters of the internal events about devices (to the device manager)
// and of the window strategy (to the monitor manager).
#include "InternalEvents.h"
#include "PushManager/PushManager.h"
#include "ZRLogicModule.h"

namespace ZRLogic {

// Shared by the six posters below that name a device channel. TEvent is deduced from the member
// pointer, so the field must be declared in the event class itself: for an inherited member the
// pointer has the base class's type, and TEvent would become that base. TValue is deduced from
// both the field and the argument, so the two must have exactly the same type.
template <class TEvent, class TValue>
int PushManager::PostDeviceChannel(const std::string& strDeviceId, int iChannelId, TValue TEvent::*pField,
                                   TValue value) {
    // The lambda captures by reference, so it relies on being run before PostInternalEvent
    // returns.
    return PostInternalEvent<TEvent>(MODULE_DEVICE, TEvent::kTypeId, [&](TEvent& e) {
        e.strDeviceId = strDeviceId;
        e.iChannelId = iChannelId;
        // PostSirenStatus(id, 2, true) ends here as e.bOn = true, with e.iChannelId already set to
        // 2.
        e.*pField = value;
    });
}

int PushManager::PostAddDevice(const std::string& strDeviceId, int iChannelId, int iArg1) {
    return PostDeviceChannel(strDeviceId, iChannelId, &InternalNotifyAddDeviceEvent::iArg1, iArg1);
}

int PushManager::PostDelDevice(const std::string& strDeviceId, int iChannelId, int iArg1) {
    return PostDeviceChannel(strDeviceId, iChannelId, &InternalNotifyDelDeviceEvent::iArg1, iArg1);
}

int PushManager::PostUpgradeStatus(const std::string& strDeviceId, int iChannelId, bool bSuccess) {
    return PostDeviceChannel(strDeviceId, iChannelId, &InternalNotifyUpgradeStatusEvent::bSuccess, bSuccess);
}

int PushManager::PostSirenStatus(const std::string& strDeviceId, int iChannelId, bool bOn) {
    return PostDeviceChannel(strDeviceId, iChannelId, &InternalNotifySirenStatusEvent::bOn, bOn);
}

int PushManager::PostWhiteLightStatus(const std::string& strDeviceId, int iChannelId, bool bOn) {
    return PostDeviceChannel(strDeviceId, iChannelId, &InternalNotifyWhiteLightStatusEvent::bOn, bOn);
}

int PushManager::PostCameraStatus(const std::string& strDeviceId, int iChannelId, bool bOn) {
    return PostDeviceChannel(strDeviceId, iChannelId, &InternalNotifyCameraStatusEvent::bOn, bOn);
}

int PushManager::PostDelFriend(int64_t iFriendId) {
    // No device channel is involved, so the event is filled directly instead of through
    // PostDeviceChannel.
    return PostInternalEvent<InternalNotifyDelFriendEvent>(
        MODULE_DEVICE, InternalNotifyDelFriendEvent::kTypeId,
        [iFriendId](InternalNotifyDelFriendEvent& e) { e.iFriendId = iFriendId; });
}

int PushManager::PostSdState(const std::string& strJson) {
    // The JSON text is passed on as received; nothing here parses it.
    return PostInternalEvent<InternalNotifySdStateEvent>(MODULE_DEVICE, InternalNotifySdStateEvent::kTypeId,
                                                         [&](InternalNotifySdStateEvent& e) { e.strJson = strJson; });
}

int PushManager::PostWindowStrategy(int64_t lUserId, const std::vector<int>& vecWindowNums) {
    // The one poster here that targets MODULE_MONITOR. The vector is copied into the event, and an
    // empty list is posted like any other.
    return PostInternalEvent<InternalNotifyWindowStrategy>(MODULE_MONITOR, InternalNotifyWindowStrategy::kTypeId,
                                                           [&](InternalNotifyWindowStrategy& e) {
                                                               e.lUserId = lUserId;
                                                               e.vecWindowNums = vecWindowNums;
                                                           });
}

int PushManager::PostSecretKeyChanged(const std::string& strDeviceId, bool bArg1) {
    // Filled directly because this event gets a device id but no channel number, which
    // PostDeviceChannel would set as well.
    return PostInternalEvent<InternalNotifySecretKeyChanged>(MODULE_DEVICE, InternalNotifySecretKeyChanged::kTypeId,
                                                             [&](InternalNotifySecretKeyChanged& e) {
                                                                 e.strDeviceId = strDeviceId;
                                                                 e.bArg1 = bArg1;
                                                             });
}

}  // namespace ZRLogic
