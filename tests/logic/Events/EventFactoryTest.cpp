// The event factory: which type ids make an event, of which class, with which header values.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "AlarmManagerEvents.h"
#include "DeviceManagerEvents.h"
#include "InternalEvents.h"
#include "MonitorManagerEvents.h"
#include "PushManagerEvents.h"
#include "RecordManagerEvents.h"
#include "UserManagerEvents.h"
#include "VideoPlayerEvents.h"
#include "ZRLogicMsg.h"
#include "vtl/DRef.h"

namespace {

using ZRLogic::ZRLogicEvent;
using ZRLogic::ZRLogicMsg;
using ZRLogic::ZRLogicParvixEvent;

// The class name of every type id that has an event class, as the system names them.
const std::map<int, std::string>& ExpectedClasses() {
    // The ids are written as numbers and not as kTypeId, so a changed id in a header makes the
    // tests fail instead of moving the table along with it. The ids form nine blocks with two
    // unused ids between neighbours, such as 1034 and 1035. A new event needs a row here and a
    // higher count in the sweep, and its id must leave the list of ids without a class.
    static const std::map<int, std::string> classes = {
        {1002, "UserManagerConnectEvent"},
        {1003, "UserManagerDisconnectEvent"},
        {1004, "UserManagerLoginEvent"},
        {1005, "UserManagerLogoutEvent"},
        {1006, "UserManagerModifyPasswordEvent"},
        {1007, "UserManagerModifyNicknameEvent"},
        {1008, "UserManagerModifyAvatarEvent"},
        {1009, "UserManagerModifyCountryEvent"},
        {1010, "UserManagerQueryUpgradeInfoEvent"},
        {1011, "UserManagerAcceptFriendEvent"},
        {1012, "UserManagerDelFriendEvent"},
        {1013, "UserManagerGetAdvertisementEvent"},
        {1014, "UserManagerOperateAdvertisementEvent"},
        {1015, "UserManagerGetImageValidCodeEvent"},
        {1016, "UserManagerVerifyImageValidCodeEvent"},
        {1017, "UserManagerSuggestEvent"},
        {1018, "UserManagerGetEncryptPermissionEvent"},
        {1019, "UserManagerSetEncryptPermissionEvent"},
        {1020, "UserManagerGetSignDomainEvent"},
        {1021, "UserManagerGetPushMessageDetail"},
        {1022, "UserManagerSetLogReportInfo"},
        {1023, "UserManagerGetH5PagesEvent"},
        {1024, "UserManagerTransmitInfoEvent"},
        {1025, "UserManagerGetLoginQRCodeEvent"},
        {1026, "UserManagerCheckLoginQRCodeEvent"},
        {1027, "UserManagerLoginAccountEvent"},
        {1028, "UserManagerModifyUserIconEvent"},
        {1029, "UserManagerGetTempOSSKeyEvent"},
        {1030, "UserManagerGetBannerListEvent"},
        {1031, "UserManagerGetLatestVersionEvent"},
        {1032, "UserManagerGetCoreMiniAppListEvent"},
        {1033, "UserManagerRefreshMiniAppListEvent"},
        {1036, "DeviceManagerChangeCorpEvent"},
        {1037, "DeviceManagerSetPriorityEvent"},
        {1038, "DeviceManagerReloadEvent"},
        {1039, "DeviceManagerAddGroupEvent"},
        {1040, "DeviceManagerDelGroupEvent"},
        {1041, "DeviceManagerModifyGroupEvent"},
        {1042, "DeviceManagerAddDeviceEvent"},
        {1043, "DeviceManagerModifyDeviceEvent"},
        {1044, "DeviceManagerDelChannelEvent"},
        {1045, "DeviceManagerMoveChannelEvent"},
        {1046, "DeviceManagerModifyChannelEvent"},
        {1047, "DeviceManagerStartSearchDeviceEvent"},
        {1048, "DeviceManagerStopSearchDeviceEvent"},
        {1049, "DeviceManagerInitDeviceAccountEvent"},
        {1050, "DeviceManagerVerifyPasswordEvent"},
        {1051, "DeviceManagerSetChannelCoverEvent"},
        {1052, "DeviceManagerGetRegionDetectEvent"},
        {1053, "DeviceManagerSetRegionDetectEvent"},
        {1054, "DeviceManagerGetPushRemindSwitchEvent"},
        {1055, "DeviceManagerSetPushRemindSwitchEvent"},
        {1056, "DeviceManagerGetTransferEnableEvent"},
        {1057, "DeviceManagerSetTransferEnableEvent"},
        {1058, "DeviceManagerSetDeviceAbilityConfigEvent"},
        {1059, "DeviceManagerGetParvixHandleEvent"},
        {1060, "DeviceManagerGetDeviceAbilityEvent"},
        {1061, "DeviceManagerGetDeviceConfigEvent"},
        {1062, "DeviceManagerSetDeviceConfigEvent"},
        {1063, "DeviceManagerSetSubscribeEvent"},
        {1064, "DeviceManagerQueryDevStateEvent"},
        {1065, "DeviceManagerControlDiskEvent"},
        {1066, "DeviceManagerUpgradeDeviceEvent"},
        {1067, "DeviceManagerUpgradeQueryEvent"},
        {1068, "DeviceManagerQuerySirenEvent"},
        {1069, "DeviceManagerStartSirenEvent"},
        {1070, "DeviceManagerStopSirenEvent"},
        {1071, "DeviceManagerSetWhiteLightEnableEvent"},
        {1072, "DeviceManagerSetDefenceSceneModeEvent"},
        {1073, "DeviceManagerSetCallDevActionEvent"},
        {1074, "DeviceManagerDeviceOperatingEvent"},
        {1077, "DeviceManagerNotifyClearEvent"},
        {1078, "DeviceManagerNotifyLoadFinishEvent"},
        {1079, "DeviceManagerNotifyGroupAddEvent"},
        {1080, "DeviceManagerNotifyGroupDelEvent"},
        {1081, "DeviceManagerNotifyChannelAddEvent"},
        {1082, "DeviceManagerNotifyChannelDelEvent"},
        {1083, "DeviceManagerNotifyChannelMoveEvent"},
        {1084, "DeviceManagerNotifyChannelOnlineEvent"},
        {1085, "DeviceManagerNotifyUpgradeEvent"},
        {1086, "DeviceManagerSdStateEvent"},
        {1087, "DeviceManagerNotifyChannelPlayEvent"},
        {1088, "DeviceManagerNotifyAlarmNewEvent"},
        {1089, "DeviceManagerNotifySearchDeviceEvent"},
        {1090, "DeviceManagerNotifySirenStatusEvent"},
        {1091, "DeviceManagerNotifyWhiteLightStatusEvent"},
        {1092, "DeviceManagerNotifyCameraStatusEvent"},
        {1093, "DeviceManagerNotifyParvixLoginResultEvent"},
        {1096, "RecordManagerQueryCloudRecordBitmapEvent"},
        {1097, "RecordManagerQueryCloudRecordEvent"},
        {1098, "RecordManagerDeleteCloudRecordEvent"},
        {1099, "RecordManagerQueryLocalRecordBitmapEvent"},
        {1100, "RecordManagerQueryLocalRecordEvent"},
        {1101, "RecordManagerQueryDevRecordFileEvent"},
        {1102, "RecordManagerGetCloudRecordByTokenEvent"},
        {1105, "AlarmManagerQueryAlarmBitmapEvent"},
        {1106, "AlarmManagerQueryAlarmEvent"},
        {1107, "AlarmManagerDeleteAlarmEvent"},
        {1110, "PushManagerNotifyMessageEvent"},
        {1111, "PushManagerSetAppPushEvent"},
        {1112, "PushManagerCleanAppPushEvent"},
        {1115, "VideoPlayerNotifyPlayResultEvent"},
        {1118, "MonitorGetTourSettingEvent"},
        {1119, "MonitorSetTourSettingEvent"},
        {1120, "MonitorGetAllTourSettingEvent"},
        {1121, "MonitorPTZControlEvent"},
        {1122, "MonitorGetZoomFocusEvent"},
        {1123, "MonitorSetZoomFocusEvent"},
        {1124, "MonitorGetUnlimitPlayWindow"},
        {1125, "MonitorNotifyUnlimitWindowExpire"},
        {1128, "InternalNotifyLoadDeviceEvent"},
        {1129, "InternalNotifyAddDeviceEvent"},
        {1130, "InternalNotifyDelDeviceEvent"},
        {1131, "InternalNotifyChannelStatusEvent"},
        {1132, "InternalNotifyUpgradeStatusEvent"},
        {1133, "InternalNotifyDelFriendEvent"},
        {1134, "InternalNotifySdStateEvent"},
        {1135, "InternalNotifyStartPushEvent"},
        {1136, "InternalNotifyStopPushEvent"},
        {1137, "InternalNotifyRestartPushEvent"},
        {1138, "InternalNotifySetPushConfigEvent"},
        {1139, "InternalNotifyPushMessageEvent"},
        {1140, "InternalNotifyOpenStreamEvent"},
        {1141, "InternalNotifyCloseStreamEvent"},
        {1142, "InternalNotifyWindowStrategy"},
        {1143, "InternalNotifySecretKeyChanged"},
        {1144, "InternalNotifySirenStatusEvent"},
        {1145, "InternalNotifyWhiteLightStatusEvent"},
        {1146, "InternalNotifyCameraStatusEvent"},
    };
    return classes;
}

// typeid on a reference to a polymorphic object gives the class the object really has, not the
// static type ZRLogicEvent. Demangling turns it into a name such as
// ZRLogic::UserManagerLoginEvent.
std::string ClassName(const ZRLogicEvent& ev) {
    int status = 0;
    // With null for the buffer and the length, the function allocates the result with malloc and
    // the caller must free it. A status of 0 means success.
    char* demangled = abi::__cxa_demangle(typeid(ev).name(), nullptr, nullptr, &status);
    // Falls back to the mangled name, so a failed demangling shows as a name mismatch and not as a
    // null read. The text is copied into the string before the buffer is freed.
    std::string name = status == 0 && demangled ? demangled : typeid(ev).name();
    // Must be free and not delete, because the buffer comes from malloc; a null pointer is fine
    // here.
    std::free(demangled);
    return name;
}

// Tries each id from 1000 to 1150, so it also finds an id that makes an event without being in the
// table. Of these 151 ids, 129 must give an event and 22 must give null.
TEST(EventFactoryTest, SweepMakesTheClassOfEachTypeId) {
    int made = 0;
    for (int type = 1000; type <= 1150; ++type) {
        std::unique_ptr<ZRLogicEvent> ev(ZRLogicMsg::CreateEvent(type));
        const auto it = ExpectedClasses().find(type);
        if (it == ExpectedClasses().end()) {
            EXPECT_EQ(ev, nullptr) << "type " << type;
            continue;
        }
        // Stops the test before the null event would be dereferenced below.
        ASSERT_NE(ev, nullptr) << "type " << type;
        ++made;
        // The class sets its own id, so this catches a class whose id differs from the one the
        // factory used to choose it.
        EXPECT_EQ(ev->iType, type);
        // Compares the exact class name. A dynamic_cast would also accept a class derived from the
        // expected one; this does not.
        EXPECT_EQ(ClassName(*ev), "ZRLogic::" + it->second) << "type " << type;
    }
    // Guards the table itself. If a row and its factory case were both dropped, the loop would
    // still pass, but the count would be 128.
    EXPECT_EQ(made, 129);
}

TEST(EventFactoryTest, IdsWithoutClassMakeNothing) {
    // The gaps between the blocks, plus 0, a negative id and a large one that the sweep does not
    // reach. For all of them the factory must return null, so callers have to check its result.
    for (int type : {0,    -1,   1001, 1034, 1035, 1075, 1076, 1094, 1095, 1103,  1104,
                     1108, 1109, 1113, 1114, 1116, 1117, 1126, 1127, 1147, 100000}) {
        EXPECT_EQ(ZRLogicMsg::CreateEvent(type), nullptr) << "type " << type;
    }
}

// Reads the header through the base class for each id in the table, so an event class that changes
// one of these values in its constructor is caught.
TEST(EventFactoryTest, NewEventHasTheHeaderDefaults) {
    for (const auto& entry : ExpectedClasses()) {
        std::unique_ptr<ZRLogicEvent> ev(ZRLogicMsg::CreateEvent(entry.first));
        ASSERT_NE(ev, nullptr);
        EXPECT_EQ(ev->iKind, 0) << entry.second;
        EXPECT_EQ(ev->iSeq, 0) << entry.second;
        // A new event starts with 1 and not 0, so a result that nobody has set yet differs from
        // the 0 the copy tests store.
        EXPECT_EQ(ev->iResult, 1) << entry.second;
        // The factory leaves the time at 0; an event that comes with a message has it filled in,
        // as the last test shows.
        EXPECT_EQ(ev->iCreateTime, 0) << entry.second;
        // Reads iTimeout through the base class. EventDefaultsTest expects 1 for the iTimeout
        // named through UserManagerTransmitInfoEvent (id 1024), while this loop expects 10 for the
        // same event. Both hold only if that class has an iTimeout of its own that hides this one,
        // so the value seen depends on the type of the pointer.
        EXPECT_EQ(ev->iTimeout, 10) << entry.second;
    }
}

TEST(EventFactoryTest, ExactlyTheDeviceSdkRequestsCarryTheParvixValues) {
    // The ids whose class must derive from ZRLogicParvixEvent. Neighbours can differ: 1062 is in
    // the set, 1058 and 1063 are not.
    const std::set<int> parvix = {1047, 1048, 1049, 1052, 1053, 1059, 1060,
                                  1061, 1062, 1064, 1065, 1101, 1121};
    for (const auto& entry : ExpectedClasses()) {
        std::unique_ptr<ZRLogicEvent> ev(ZRLogicMsg::CreateEvent(entry.first));
        // The cast gives null when the class does not derive from ZRLogicParvixEvent, which is the
        // answer expected for most ids.
        const auto* pe = dynamic_cast<const ZRLogicParvixEvent*>(ev.get());
        // Compares two yes-or-no answers, so it fails both when a listed class lacks the base and
        // when an unlisted class has it.
        EXPECT_EQ(pe != nullptr, parvix.count(entry.first) == 1) << entry.second;
        if (pe) {
            EXPECT_EQ(pe->lParvixRet, 0) << entry.second;
            EXPECT_EQ(pe->lParvixLastError, 0) << entry.second;
        }
    }
}

// These two classes have ids 1075 and 1076, for which the factory returns null, so they can only
// be made directly. The ids must stay reserved even though the table has no row for them.
TEST(EventFactoryTest, ClassesTheFactoryDoesNotMakeStillCarryTheirIds) {
    ZRLogic::DeviceManagerNotifyCacheChnlEvent cache;
    ZRLogic::DeviceManagerNotifyChnlUpdateEvent update;
    EXPECT_EQ(cache.iType, 1075);
    EXPECT_EQ(update.iType, 1076);
    EXPECT_TRUE(cache.strData.empty());
    EXPECT_EQ(cache.iResult, 1);
}

TEST(EventFactoryTest, MessageOwnsTheEventOfItsType) {
    // The message makes its event from the type id while it is constructed; the test neither
    // creates the event nor deletes it.
    vtl::DRef<ZRLogicMsg> msg(new ZRLogicMsg(1146));
    ASSERT_NE(msg->GetEvent(), nullptr);
    EXPECT_EQ(ClassName(*msg->GetEvent()), "ZRLogic::InternalNotifyCameraStatusEvent");
    // An event straight from the factory has 0 here, so the time is set while the message is
    // built.
    EXPECT_GT(msg->GetEvent()->iCreateTime, 0);
    // 1034 has no event class. The message itself is still created, but GetEvent returns null, so
    // code that receives a message has to check before it uses the event.
    vtl::DRef<ZRLogicMsg> none(new ZRLogicMsg(1034));
    EXPECT_EQ(none->GetEvent(), nullptr);
}

}  // namespace
