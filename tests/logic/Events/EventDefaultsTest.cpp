// Defaults of the event fields and records that are not zero, false or empty.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AlarmManagerEvents.h"
#include "DeviceManagerEvents.h"
#include "InternalEvents.h"
#include "MonitorManagerEvents.h"
#include "PushManagerEvents.h"
#include "RecordManagerEvents.h"
#include "UserManagerEvents.h"
#include "VideoPlayerEvents.h"
#include "ZRLogicMsg.h"

namespace {

using namespace ZRLogic;

// One row: the event made for a type id must be of class T and its field must hold the value.
struct DefaultRow {
    // Goes to the factory to make the event, and into the failure message.
    int iType;
    // Used just for the failure message; the field itself is reached through the member pointer
    // inside check.
    std::string field;
    // Hides the event class and the field type behind one signature, so rows for bool, integer and
    // string fields fit into one vector.
    std::function<::testing::AssertionResult(const ZRLogicEvent*)> check;
};

// Builds a row from a pointer to member. The type id comes from T::kTypeId, so a row also fails
// when the factory makes a class for that id which is not a T.
template <class T, class M>
DefaultRow Row(M T::*member, const char* name, M expected) {
    // Captures by value: the row lives on in the static table long after this call, so references
    // to the parameters would dangle.
    return {T::kTypeId, name, [member, expected](const ZRLogicEvent* ev) -> ::testing::AssertionResult {
                // The factory hands out base pointers. A checked cast turns a wrong class into a
                // readable failure instead of a read from an object of another type.
                const T* typed = dynamic_cast<const T*>(ev);
                if (!typed)
                    return ::testing::AssertionFailure() << "the factory made another class";
                if (typed->*member == expected)
                    return ::testing::AssertionSuccess();
                // PrintToString handles each field type in the table, so a wrong iStatus would
                // read like: is 0, expected -4.
                return ::testing::AssertionFailure() << "is " << ::testing::PrintToString(typed->*member)
                                                     << ", expected " << ::testing::PrintToString(expected);
            }};
}

// Names both template arguments. If M were deduced, it would come from the field and from the
// value, and a 64-bit field with a plain -1 would not compile; this way the value converts to the
// field's type. Naming Class also lets a member inherited from a base convert to a pointer to
// member of Class. The value must not hold a bare comma, since the preprocessor would split it.
#define DEFAULT_ROW(Class, field, value) Row<Class, decltype(Class::field)>(&Class::field, #field, value)

// One row per field, so an event with several such defaults has several rows, and each row gets a
// fresh event. Do not infer a default from the field name: iArg1 starts at 1 in the local record
// query but at 2 in MonitorSetZoomFocusEvent, and lUserId at 0 in one event and -1 in another.
const std::vector<DefaultRow>& Rows() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<DefaultRow> rows = {
        // user manager
        DEFAULT_ROW(UserManagerQueryUpgradeInfoEvent, bForce, true),
        DEFAULT_ROW(UserManagerAcceptFriendEvent, iMsgId, -1),
        DEFAULT_ROW(UserManagerDelFriendEvent, iFriendId, -1),
        DEFAULT_ROW(UserManagerOperateAdvertisementEvent, iAdvertisementId, -1),
        DEFAULT_ROW(UserManagerGetEncryptPermissionEvent, bPermission, true),
        DEFAULT_ROW(UserManagerSetEncryptPermissionEvent, bPermission, true),
        DEFAULT_ROW(UserManagerGetPushMessageDetail, iMsgId, -1),
        DEFAULT_ROW(UserManagerTransmitInfoEvent, bSaas, true),
        DEFAULT_ROW(UserManagerTransmitInfoEvent, iTimeout, 1),
        DEFAULT_ROW(UserManagerTransmitInfoEvent, iHttpCode, 200),
        // device manager requests
        DEFAULT_ROW(DeviceManagerSetPriorityEvent, iGroupUID, -1),
        DEFAULT_ROW(DeviceManagerAddGroupEvent, iParentUID, -1),
        DEFAULT_ROW(DeviceManagerAddGroupEvent, iGroupUID, -1),
        DEFAULT_ROW(DeviceManagerDelGroupEvent, iGroupUID, -1),
        DEFAULT_ROW(DeviceManagerModifyGroupEvent, iGroupUID, -1),
        DEFAULT_ROW(DeviceManagerAddDeviceEvent, iGroupUID, -1),
        DEFAULT_ROW(DeviceManagerModifyDeviceEvent, iUniqueID, -1),
        DEFAULT_ROW(DeviceManagerDelChannelEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerMoveChannelEvent, iGroupUID, -1),
        DEFAULT_ROW(DeviceManagerModifyChannelEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerStartSearchDeviceEvent, lSearchHandle, -1),
        DEFAULT_ROW(DeviceManagerStopSearchDeviceEvent, lSearchHandle, -1),
        DEFAULT_ROW(DeviceManagerVerifyPasswordEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerSetChannelCoverEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerGetRegionDetectEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerSetRegionDetectEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerGetPushRemindSwitchEvent, bEnable, true),
        DEFAULT_ROW(DeviceManagerSetPushRemindSwitchEvent, bEnable, true),
        DEFAULT_ROW(DeviceManagerGetParvixHandleEvent, iPort, 36500),
        DEFAULT_ROW(DeviceManagerGetDeviceAbilityEvent, iArg2, 500),
        DEFAULT_ROW(DeviceManagerGetDeviceConfigEvent, iArg2, 500),
        DEFAULT_ROW(DeviceManagerSetDeviceConfigEvent, iArg2, 500),
        DEFAULT_ROW(DeviceManagerQuerySirenEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerStartSirenEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerStopSirenEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerSetWhiteLightEnableEvent, iChnlUID, -1),
        // device manager notifications
        DEFAULT_ROW(DeviceManagerNotifyGroupAddEvent, iGroupUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyGroupDelEvent, iGroupUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyChannelAddEvent, iGroupUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyChannelAddEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyChannelDelEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyChannelMoveEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyChannelMoveEvent, iGroupUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyChannelOnlineEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyUpgradeEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyChannelPlayEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyAlarmNewEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerNotifySirenStatusEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyWhiteLightStatusEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyCameraStatusEvent, iChnlUID, -1),
        DEFAULT_ROW(DeviceManagerNotifyParvixLoginResultEvent, iErrorCode, -1),
        // record manager
        DEFAULT_ROW(RecordManagerQueryCloudRecordBitmapEvent, iChnlUID, -1),
        DEFAULT_ROW(RecordManagerQueryCloudRecordEvent, iChnlUID, -1),
        DEFAULT_ROW(RecordManagerQueryCloudRecordEvent, strLastRecordId, std::string("-1")),
        DEFAULT_ROW(RecordManagerQueryCloudRecordEvent, iCount, 1),
        DEFAULT_ROW(RecordManagerDeleteCloudRecordEvent, iChnlUID, -1),
        DEFAULT_ROW(RecordManagerQueryLocalRecordBitmapEvent, iChnlUID, -1),
        DEFAULT_ROW(RecordManagerQueryLocalRecordEvent, iChnlUID, -1),
        DEFAULT_ROW(RecordManagerQueryLocalRecordEvent, iArg1, 1),
        DEFAULT_ROW(RecordManagerQueryLocalRecordEvent, iArg2, 1),
        // alarm manager
        DEFAULT_ROW(AlarmManagerQueryAlarmBitmapEvent, iChnlUID, -1),
        DEFAULT_ROW(AlarmManagerQueryAlarmEvent, iChnlUID, -1),
        DEFAULT_ROW(AlarmManagerQueryAlarmEvent, iCount, 1),
        DEFAULT_ROW(AlarmManagerDeleteAlarmEvent, iChnlUID, -1),
        // video player and monitor manager
        DEFAULT_ROW(VideoPlayerNotifyPlayResultEvent, iPlayId, -1),
        DEFAULT_ROW(VideoPlayerNotifyPlayResultEvent, iStatus, -4),
        DEFAULT_ROW(MonitorPTZControlEvent, iChnlUID, -1),
        DEFAULT_ROW(MonitorGetZoomFocusEvent, iChnlUID, -1),
        DEFAULT_ROW(MonitorSetZoomFocusEvent, iChnlUID, -1),
        DEFAULT_ROW(MonitorSetZoomFocusEvent, iArg1, 2),
        DEFAULT_ROW(MonitorNotifyUnlimitWindowExpire, lUserId, 0),
        // internal events
        DEFAULT_ROW(InternalNotifyAddDeviceEvent, iChannelId, -1),
        DEFAULT_ROW(InternalNotifyDelDeviceEvent, iChannelId, -1),
        DEFAULT_ROW(InternalNotifyChannelStatusEvent, iChannelId, -1),
        DEFAULT_ROW(InternalNotifyUpgradeStatusEvent, iChannelId, -1),
        DEFAULT_ROW(InternalNotifyDelFriendEvent, iFriendId, -1),
        DEFAULT_ROW(InternalNotifyOpenStreamEvent, iChnlUID, -1),
        DEFAULT_ROW(InternalNotifyCloseStreamEvent, iChnlUID, -1),
        DEFAULT_ROW(InternalNotifyWindowStrategy, lUserId, -1),
        DEFAULT_ROW(InternalNotifySirenStatusEvent, iChannelId, -1),
        DEFAULT_ROW(InternalNotifyWhiteLightStatusEvent, iChannelId, -1),
        DEFAULT_ROW(InternalNotifyCameraStatusEvent, iChannelId, -1),
    };
    return rows;
}

// Goes through the factory and not the constructors, so it checks the values that code asking for
// an event by its id gets.
TEST(EventDefaultsTest, FieldsStartWithTheirDefaults) {
    for (const DefaultRow& row : Rows()) {
        // CreateEvent returns a raw pointer that the caller has to delete; the unique_ptr does so
        // at the end of each round, also when an assertion leaves the test early.
        std::unique_ptr<ZRLogicEvent> ev(ZRLogicMsg::CreateEvent(row.iType));
        // A missing event ends the whole test here, so later rows are not reached; the id in the
        // message tells which row it was.
        ASSERT_NE(ev, nullptr) << row.iType;
        // check returns an AssertionResult, so its text becomes part of the failure. EXPECT lets
        // the loop go on and report each wrong default in one run, as in 1115 iStatus.
        EXPECT_TRUE(row.check(ev.get())) << row.iType << " " << row.field;
    }
}

// The owning events do not all start alike: four have a null pointer, while the advertisement
// event has an empty vector ready. Code that reads such a pointer must allow for null, and code
// that replaces it must free what is there.
TEST(EventDefaultsTest, PointerFieldsStartAsDocumented) {
    UserManagerConnectEvent connect;
    EXPECT_EQ(connect.pConnectParam, nullptr);
    UserManagerGetAdvertisementEvent adverts;
    // The next line dereferences the pointer, so a null has to end the test here.
    ASSERT_NE(adverts.pVecAdvertisement, nullptr);
    EXPECT_TRUE(adverts.pVecAdvertisement->empty());
    DeviceManagerMoveChannelEvent move;
    EXPECT_EQ(move.pVecItem, nullptr);
    PushManagerNotifyMessageEvent push;
    EXPECT_EQ(push.pPushMessage, nullptr);
    InternalNotifyStartPushEvent start;
    EXPECT_EQ(start.pStartInfo, nullptr);
}

// These records are members of the event and not reached through a pointer, so they exist as soon
// as the event does and need no null check.
TEST(EventDefaultsTest, RecordsHeldByValueStartWithTheirDefaults) {
    RecordManagerGetCloudRecordByTokenEvent byToken;
    EXPECT_EQ(byToken.stuRecordInfo.iRecordId, -1);
    EXPECT_TRUE(byToken.stuRecordInfo.strRecordId.empty());
    RecordManagerQueryDevRecordFileEvent devFile;
    for (const DevRecordTime_t* t : {&devFile.stuBeginTime, &devFile.stuEndTime}) {
        // Five fields are checked as one sum, so a failure prints the total and not the field that
        // changed. Months and days start at 0 too, which means a fresh record is not a valid
        // calendar date.
        EXPECT_EQ(t->iYear + t->iMonth + t->iDay + t->iHour + t->iMinute, 0);
        EXPECT_EQ(t->iSecond, 0);
    }
}

// The records are created on their own here, without an event around them, so a failure points at
// the record's own initialisers.
TEST(EventDefaultsTest, RecordDefaults) {
    PushMessage_t msg;
    // A test for 0 does not recognise a fresh message: the ids and the time start at -1, and
    // iExtraNumber starts at 50.
    EXPECT_EQ(msg.iMsgId, -1);
    EXPECT_EQ(msg.iMsgTime, -1);
    EXPECT_EQ(msg.iChannelId, -1);
    EXPECT_EQ(msg.iExtraId, -1);
    EXPECT_EQ(msg.iExtraNumber, 50);
    EXPECT_FALSE(msg.bExtraFlag);
    EXPECT_TRUE(msg.vecRelatedItems.empty());
    EXPECT_TRUE(msg.vecLinkChannels.empty());

    CloudRecordInfo_t cloud;
    // Within one record the defaults differ: the id starts at -1, the encrypt mode at 0.
    EXPECT_EQ(cloud.iRecordId, -1);
    EXPECT_EQ(cloud.iEncryptMode, 0);
    LocalRecordInfo_t local;
    // The two spare fields start with different values, -1 and 0, so they cannot stand in for each
    // other.
    EXPECT_EQ(local.iSpare1, -1);
    EXPECT_EQ(local.iSpare2, 0);
    EXPECT_EQ(local.iFileLength, 0);

    ConnectParam_t connect;
    // The four ports are checked as one sum; all of them start at 0, so whoever fills the record
    // has to set the ones it needs.
    EXPECT_EQ(connect.iPort + connect.iP2PPort + connect.iSparePort + connect.iPnsPort, 0);
    EXPECT_FALSE(connect.bTls);
    PushStartInfo_t start;
    EXPECT_EQ(start.iPort, 0);
    // Like bTls above, the flag starts false and has to be turned on by the code that fills the
    // record, as the push sample in EventCopyTest does.
    EXPECT_FALSE(start.bSecure);
    LogReportInfo_t report;
    EXPECT_EQ(report.lBeginTime, 0);
    EXPECT_EQ(report.lEndTime, 0);
    EXPECT_FALSE(report.bFlush);
    AlarmMsgListInfo_t page;
    // iCount is a field of its own and not the size of the vector, so both are checked.
    EXPECT_EQ(page.iCount, 0);
    EXPECT_TRUE(page.vecAlarmMsg.empty());
}

}  // namespace
