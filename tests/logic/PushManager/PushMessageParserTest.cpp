// The push delivery parser as a table: each message type, absent and wrongly typed members,
// mixed good and bad elements, the alarm switch, documents that are not arrays or not JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PushManager/PushMessageParser.h"

namespace {

using ZRLogic::PushMessage_t;
using ZRLogic::PushMessageParser;

// Wraps alert members in the nesting the parser walks, content and then alert, as one array
// element. The argument is pasted in as raw JSON, so the caller supplies the quotes and the commas
// between members: "msgType":7 becomes {"content":{"alert":{"msgType":7}}}. The outer brackets of
// the array are left to each test.
std::string Element(const std::string& alertMembers) {
    return R"({"content":{"alert":{)" + alertMembers + "}}}";
}

// Carries each member that AnAlarmFillsEveryAlarmField compares, so a value changed here must be
// changed there too. The table needs only its type.
const std::string kAlarm = Element(
    R"("msgType":"videoMotion","msgId":77,"msgTime":1700000000,"msgTitle":"Motion","msgBody":"Lobby",)"
    R"("msgDeviceId":"DEV1","msgChannelId":3,"msgChannelName":"Lobby entrance","msgToken":"tok-1",)"
    R"("msgPicUrl":"http://pic/1.jpg","msgRemark":"rm")");
// The good neighbour in the mixed rows: placed after a bad element, it shows that the parser goes
// on instead of giving up on the delivery.
const std::string kSystem =
    Element(R"("msgType":"system","msgId":5,"msgTime":10,"msgTitle":"T","msgBody":"B")");

// One row: a delivery, the alarm switch and what Parse must make of them. A result of 0 means only
// that the text was readable JSON; it still holds when every element was skipped.
struct Case {
    const char* name;
    std::string text;
    bool alarmOn;
    int result;
    std::vector<std::string> types;  // msgType of each record, in order
    // Elements that gave no record, whether malformed or an alarm while the switch is off. A root
    // that is not an array counts as one; text that fails to parse leaves 0.
    int skipped;
};

// Has no state of its own; the fixture only hands each row to the test body, so a failing row is
// reported under its own name.
class PushMessageParserTable : public ::testing::TestWithParam<Case> {};

TEST_P(PushMessageParserTable, YieldsTheUsableMessagesInOrder) {
    const Case& c = GetParam();
    PushMessageParser::Result result;
    // An expectation rather than an assertion, so that rows with result -1 go on and also prove
    // that no records and no skip count were left behind.
    EXPECT_EQ(PushMessageParser::Parse(c.text.data(), c.text.size(), c.alarmOn, result), c.result);
    std::vector<std::string> types;
    for (const PushMessage_t& m : result.vecMessages)
        types.push_back(m.strMsgType);
    // Compares whole vectors, so a missing, extra or reordered record fails as well as a wrong
    // type.
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(result.iSkipped, c.skipped);
}

// The lambda at the end turns each row's name into a test name, so names must be unique and hold
// only letters, digits and underscores. Some rows sit on a limit: 4294967296 is 2 to the power 32,
// one more than 32 unsigned bits can hold, and costs only its own element. NestedTooDeep is
// well-formed JSON, 200 arrays inside each other, yet the whole text is refused with -1. A wrongly
// typed member matters only if its message type reads it, hence the system message with a text
// channel passes.
INSTANTIATE_TEST_SUITE_P(
    Deliveries, PushMessageParserTable,
    ::testing::Values(
        Case{"EmptyArray", "[]", true, 0, {}, 0}, Case{"NotJson", "this is not json", true, -1, {}, 0},
        Case{"CutOffJson", R"([{"content":{"alert":{"msgType":"system")", true, -1, {}, 0},
        Case{"RootIsAnObject", R"({"content":{"alert":{"msgType":"system"}}})", true, 0, {}, 1},
        Case{"RootIsANumber", "42", true, 0, {}, 1},
        Case{"ElementsWithoutAlert",
             R"([{"content":{}},{"other":1},{"content":{"alert":{"x":1}}}])",
             true,
             0,
             {},
             3},
        Case{"ElementNotAnObject", "[1,\"text\",null," + kSystem + "]", true, 0, {"system"}, 3},
        Case{"ContentNotAnObject", R"([{"content":"alert"},{"content":{"alert":[1]}}])", true, 0, {}, 2},
        Case{"AlarmWithFlagOn", "[" + kAlarm + "]", true, 0, {"videoMotion"}, 0},
        Case{"AlarmWithFlagOff", "[" + kAlarm + "]", false, 0, {}, 1},
        Case{"AlarmOffSkipsOnlyTheAlarm",
             "[" + kSystem + "," + Element(R"("msgType":"human")") + "," + kSystem + "]",
             false,
             0,
             {"system", "system"},
             1},
        Case{"AlarmTypeIsCaseSensitive",
             "[" + Element(R"("msgType":"VideoMotion")") + "]",
             false,
             0,
             {"VideoMotion"},
             0},
        Case{"OnlineAndOffline",
             "[" + Element(R"("msgType":"online","msgDeviceId":"D","msgChannelId":1)") + "," +
                 Element(R"("msgType":"offline","msgDeviceId":"D","msgChannelId":1)") + "," +
                 Element(R"("msgType":"offlineNotify","msgDeviceId":"D","msgChannelId":2)") + "]",
             true,
             0,
             {"online", "offline", "offlineNotify"},
             0},
        Case{"TypeNotAString", "[" + Element(R"("msgType":7)") + "," + kSystem + "]", true, 0, {"system"}, 1},
        Case{"IdNotANumber",
             "[" + Element(R"("msgType":"system","msgId":"abc")") + "," + kSystem + "]",
             true,
             0,
             {"system"},
             1},
        Case{"TimeIsAFraction", "[" + Element(R"("msgType":"system","msgTime":1.5)") + "]", true, 0, {}, 1},
        Case{
            "TitleNotAText", "[" + Element(R"("msgType":"system","msgTitle":{"a":1})") + "]", true, 0, {}, 1},
        Case{"ChannelTooLargeForAnAlarm",
             "[" + Element(R"("msgType":"human","msgChannelId":4294967296)") + "," + kSystem + "]",
             true,
             0,
             {"system"},
             1},
        Case{"DeviceNotATextForOnline",
             "[" + Element(R"("msgType":"online","msgDeviceId":12)") + "]",
             true,
             0,
             {},
             1},
        Case{"MemberNotReadForTheTypeIsNotChecked",
             "[" + Element(R"("msgType":"system","msgChannelId":"x")") + "]",
             true,
             0,
             {"system"},
             0},
        Case{"NestedTooDeep", std::string(200, '[') + std::string(200, ']'), true, -1, {}, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PushMessageParserTest, AnAlarmFillsEveryAlarmField) {
    PushMessageParser::Result result;
    const std::string text = "[" + kAlarm + "]";
    ASSERT_EQ(PushMessageParser::Parse(text.data(), text.size(), true, result), 0);
    // Must stop the test on failure, because the next line indexes the vector.
    ASSERT_EQ(result.vecMessages.size(), 1u);
    const PushMessage_t& m = result.vecMessages[0];
    EXPECT_EQ(m.iMsgId, 77);
    EXPECT_EQ(m.strMsgType, "videoMotion");
    EXPECT_EQ(m.iMsgTime, 1700000000);
    EXPECT_EQ(m.strMsgTitle, "Motion");
    EXPECT_EQ(m.strMsgBody, "Lobby");
    EXPECT_EQ(m.strDeviceId, "DEV1");
    EXPECT_EQ(m.iChannelId, 3);
    EXPECT_EQ(m.strChannelName, "Lobby entrance");
    EXPECT_EQ(m.strToken, "tok-1");
    EXPECT_EQ(m.strPicUrl, "http://pic/1.jpg");
    EXPECT_EQ(m.strRemark, "rm");
    // The alert in styled form: multi-line, with every member (also unread ones).
    EXPECT_NE(m.strAlertJson.find('\n'), std::string::npos);
    // The search text includes the blanks around the colon, so this depends on the layout of the
    // JSON writer and not only on the content.
    EXPECT_NE(m.strAlertJson.find("\"msgToken\" : \"tok-1\""), std::string::npos);
    // Parse leaves this field empty even though the message has a time.
    EXPECT_TRUE(m.strLocalTime.empty());
    // No member of the input holds 50, so this value does not come from the message.
    EXPECT_EQ(m.iExtraNumber, 50);
}

// The input also names the channel, and the name must stay empty: for this type only the device
// and the channel number are taken over from the alarm fields.
TEST(PushMessageParserTest, OnlineFillsDeviceAndChannelButNoAlarmFields) {
    PushMessageParser::Result result;
    const std::string text =
        "[" + Element(R"("msgType":"online","msgDeviceId":"D9","msgChannelId":4,"msgChannelName":"N")") + "]";
    ASSERT_EQ(PushMessageParser::Parse(text.data(), text.size(), true, result), 0);
    ASSERT_EQ(result.vecMessages.size(), 1u);
    EXPECT_EQ(result.vecMessages[0].strDeviceId, "D9");
    EXPECT_EQ(result.vecMessages[0].iChannelId, 4);
    EXPECT_TRUE(result.vecMessages[0].strChannelName.empty());
}

// Separates two kinds of missing value. A member that the type reads but the message lacks becomes
// 0; a member that the type does not read leaves the field at its default, even when the message
// has it.
TEST(PushMessageParserTest, AbsentNumbersReadAsZeroAndOtherTypesKeepTheirDefaults) {
    PushMessageParser::Result result;
    const std::string text = "[" + Element(R"("msgType":"human","extra":true)") + "," +
                             Element(R"("msgType":"system","msgDeviceId":"D","msgChannelId":5)") + "]";
    ASSERT_EQ(PushMessageParser::Parse(text.data(), text.size(), true, result), 0);
    ASSERT_EQ(result.vecMessages.size(), 2u);
    const PushMessage_t& alarm = result.vecMessages[0];
    EXPECT_EQ(alarm.iMsgId, 0);
    EXPECT_EQ(alarm.iMsgTime, 0);
    // An alarm reads the channel, so its absence gives 0 and not the default of -1 seen below.
    EXPECT_EQ(alarm.iChannelId, 0);
    // The parser does not read this member, but the stored alert text keeps it.
    EXPECT_NE(alarm.strAlertJson.find("extra"), std::string::npos);
    const PushMessage_t& system = result.vecMessages[1];
    EXPECT_TRUE(system.strDeviceId.empty());
    // The message says channel 5, but a system message does not read it, so -1 remains.
    EXPECT_EQ(system.iChannelId, -1);
    EXPECT_TRUE(system.strCategory.empty());
}

// Letter case decides the class of a message, and with it whether the alarm switch applies: the
// table's "VideoMotion" is no alarm type and so gets through with the switch off.
TEST(PushMessageParserTest, TypeNamesAreExact) {
    EXPECT_TRUE(PushMessageParser::IsAlarmType("videoMotion"));
    EXPECT_TRUE(PushMessageParser::IsAlarmType("human"));
    EXPECT_FALSE(PushMessageParser::IsAlarmType("Human"));
    EXPECT_TRUE(PushMessageParser::IsOnlineType("online"));
    EXPECT_FALSE(PushMessageParser::IsOnlineType("Online"));
    EXPECT_TRUE(PushMessageParser::IsOfflineType("offline"));
    EXPECT_TRUE(PushMessageParser::IsOfflineType("offlineNotify"));
    EXPECT_FALSE(PushMessageParser::IsOfflineType("offlinenotify"));
}

}  // namespace
