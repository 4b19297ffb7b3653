// The event factory: the class of every type id that has one.
#include "AlarmManagerEvents.h"
#include "DeviceManagerEvents.h"
#include "InternalEvents.h"
#include "MonitorManagerEvents.h"
#include "PushManagerEvents.h"
#include "RecordManagerEvents.h"
#include "UserManagerEvents.h"
#include "VideoPlayerEvents.h"
#include "ZRLogicMsg.h"

// One case per class, keyed by the class's own type id (a repeated id fails to compile).
#define ZRLOGIC_MAKE_EVENT(Class) \
    case Class::kTypeId:          \
        return new Class()

namespace ZRLogic {

// Turns a type id into a new event of the class that declares this id. The caller receives a raw
// pointer to an object nothing else refers to yet, so it must take ownership. The event starts
// with the base defaults, such as kind 0, sequence number 0 and result 1; the posting code stamps
// the kind and the sequence number later.
ZRLogicEvent* ZRLogicMsg::CreateEvent(int type) {
    // The labels are constexpr members of the classes, so the order of the cases has no effect and
    // each one returns without a break. For example, 1115 gives a VideoPlayerNotifyPlayResultEvent
    // with play id -1 and status -4, while 1116 reaches the default and gives null.
    switch (type) {
        // user manager, 1002-1033
        ZRLOGIC_MAKE_EVENT(UserManagerConnectEvent);
        // The 32 cases of this group fill 1002 to 1033 without a gap, so another class here needs
        // an id from outside that range.
        ZRLOGIC_MAKE_EVENT(UserManagerDisconnectEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerLoginEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerLogoutEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerModifyPasswordEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerModifyNicknameEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerModifyAvatarEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerModifyCountryEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerQueryUpgradeInfoEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerAcceptFriendEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerDelFriendEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerGetAdvertisementEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerOperateAdvertisementEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerGetImageValidCodeEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerVerifyImageValidCodeEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerSuggestEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerGetEncryptPermissionEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerSetEncryptPermissionEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerGetSignDomainEvent);
        // This class and the next have names that do not end in Event. The macro needs only a
        // kTypeId and a default constructor, so the name plays no part in the choice.
        ZRLOGIC_MAKE_EVENT(UserManagerGetPushMessageDetail);
        ZRLOGIC_MAKE_EVENT(UserManagerSetLogReportInfo);
        ZRLOGIC_MAKE_EVENT(UserManagerGetH5PagesEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerTransmitInfoEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerGetLoginQRCodeEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerCheckLoginQRCodeEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerLoginAccountEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerModifyUserIconEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerGetTempOSSKeyEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerGetBannerListEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerGetLatestVersionEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerGetCoreMiniAppListEvent);
        ZRLOGIC_MAKE_EVENT(UserManagerRefreshMiniAppListEvent);
        // device manager, 1036-1074 and 1077-1093 (1075 and 1076 have no event)
        ZRLOGIC_MAKE_EVENT(DeviceManagerChangeCorpEvent);
        // The two ranges hold 39 and 17 ids, together the 56 cases of this group.
        ZRLOGIC_MAKE_EVENT(DeviceManagerSetPriorityEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerReloadEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerAddGroupEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerDelGroupEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerModifyGroupEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerAddDeviceEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerModifyDeviceEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerDelChannelEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerMoveChannelEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerModifyChannelEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerStartSearchDeviceEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerStopSearchDeviceEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerInitDeviceAccountEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerVerifyPasswordEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerSetChannelCoverEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerGetRegionDetectEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerSetRegionDetectEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerGetPushRemindSwitchEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerSetPushRemindSwitchEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerGetTransferEnableEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerSetTransferEnableEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerSetDeviceAbilityConfigEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerGetParvixHandleEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerGetDeviceAbilityEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerGetDeviceConfigEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerSetDeviceConfigEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerSetSubscribeEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerQueryDevStateEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerControlDiskEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerUpgradeDeviceEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerUpgradeQueryEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerQuerySirenEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerStartSirenEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerStopSirenEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerSetWhiteLightEnableEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerSetDefenceSceneModeEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerSetCallDevActionEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerDeviceOperatingEvent);
        // A notification class leaves the factory with kind 0 and result 1, just like a request.
        // PostNotification, through PostToSelf, changes these to kind 2 and result 0, so an event
        // must not be judged by its kind before it is posted.
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyClearEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyLoadFinishEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyGroupAddEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyGroupDelEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyChannelAddEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyChannelDelEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyChannelMoveEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyChannelOnlineEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyUpgradeEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerSdStateEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyChannelPlayEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyAlarmNewEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifySearchDeviceEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifySirenStatusEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyWhiteLightStatusEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyCameraStatusEvent);
        ZRLOGIC_MAKE_EVENT(DeviceManagerNotifyParvixLoginResultEvent);
        // record manager, 1096-1102
        ZRLOGIC_MAKE_EVENT(RecordManagerQueryCloudRecordBitmapEvent);
        // A request needs no second class for its answer: AnswerRequest posts the same message
        // back with its event changed to kind 1. The fields of one class therefore carry both the
        // arguments and the results.
        ZRLOGIC_MAKE_EVENT(RecordManagerQueryCloudRecordEvent);
        ZRLOGIC_MAKE_EVENT(RecordManagerDeleteCloudRecordEvent);
        ZRLOGIC_MAKE_EVENT(RecordManagerQueryLocalRecordBitmapEvent);
        ZRLOGIC_MAKE_EVENT(RecordManagerQueryLocalRecordEvent);
        ZRLOGIC_MAKE_EVENT(RecordManagerQueryDevRecordFileEvent);
        ZRLOGIC_MAKE_EVENT(RecordManagerGetCloudRecordByTokenEvent);
        // alarm manager, 1105-1107
        ZRLOGIC_MAKE_EVENT(AlarmManagerQueryAlarmBitmapEvent);
        // The class made for an id must be the one the poster names, or one derived from it.
        // MakeFilledMsg casts the event to TEvent and returns an empty reference on a mismatch;
        // PostRequest then returns -1 and uses up no sequence number.
        ZRLOGIC_MAKE_EVENT(AlarmManagerQueryAlarmEvent);
        ZRLOGIC_MAKE_EVENT(AlarmManagerDeleteAlarmEvent);
        // push manager, 1110-1112
        ZRLOGIC_MAKE_EVENT(PushManagerNotifyMessageEvent);
        // Renumbering a class touches more than this switch: the base OnNotification passes an
        // event to the observers only when NotifyWindowPasses accepts its type id for the module.
        ZRLOGIC_MAKE_EVENT(PushManagerSetAppPushEvent);
        ZRLOGIC_MAKE_EVENT(PushManagerCleanAppPushEvent);
        // video player, 1115
        ZRLOGIC_MAKE_EVENT(VideoPlayerNotifyPlayResultEvent);
        // monitor manager, 1118-1125
        ZRLOGIC_MAKE_EVENT(MonitorGetTourSettingEvent);
        // Eight cases for the eight ids 1118 to 1125; ids 1126 and 1127 separate them from the
        // internal events.
        ZRLOGIC_MAKE_EVENT(MonitorSetTourSettingEvent);
        ZRLOGIC_MAKE_EVENT(MonitorGetAllTourSettingEvent);
        ZRLOGIC_MAKE_EVENT(MonitorPTZControlEvent);
        ZRLOGIC_MAKE_EVENT(MonitorGetZoomFocusEvent);
        ZRLOGIC_MAKE_EVENT(MonitorSetZoomFocusEvent);
        ZRLOGIC_MAKE_EVENT(MonitorGetUnlimitPlayWindow);
        ZRLOGIC_MAKE_EVENT(MonitorNotifyUnlimitWindowExpire);
        // internal events between the managers, 1128-1146
        ZRLOGIC_MAKE_EVENT(InternalNotifyLoadDeviceEvent);
        // These 19 classes travel as kind 2, the same as notifications, and HandleMsg sends both
        // to OnNotification. The receiving manager can tell them apart only by type id or class,
        // so its override must deal with them before it calls the base.
        ZRLOGIC_MAKE_EVENT(InternalNotifyAddDeviceEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyDelDeviceEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyChannelStatusEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyUpgradeStatusEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyDelFriendEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifySdStateEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyStartPushEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyStopPushEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyRestartPushEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifySetPushConfigEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyPushMessageEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyOpenStreamEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyCloseStreamEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyWindowStrategy);
        ZRLOGIC_MAKE_EVENT(InternalNotifySecretKeyChanged);
        // This class and the next two resemble DeviceManagerNotify classes of the device group in
        // name, but they are separate classes with ids of their own. Posting with the id of one
        // and the class of the other fails in the cast, unless the classes are related by
        // inheritance.
        ZRLOGIC_MAKE_EVENT(InternalNotifySirenStatusEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyWhiteLightStatusEvent);
        ZRLOGIC_MAKE_EVENT(InternalNotifyCameraStatusEvent);
        // The span 1002 to 1146 holds 145 ids; without the 16 listed below, 129 remain, one for
        // each case above. A class left out of the switch still compiles, but its id ends here
        // with null. Callers must expect that: a message without an event makes HandleMsg return
        // -1, and MakeFilledMsg then has nothing to fill and returns an empty reference.
        default:
            // 1034, 1035, 1075, 1076, 1094, 1095, 1103, 1104, 1108, 1109, 1113, 1114, 1116,
            // 1117, 1126, 1127 and everything outside 1002-1146: no event.
            return nullptr;
    }
}

}  // namespace ZRLogic
