/*
 * Checks how a channel record is turned into JSON text and read back, and what state the record is
 * in after a parse succeeds or is refused. Most tests start from one filled sample, so a value
 * that was cleared, kept or restored shows up in a plain comparison. The parser gets good text,
 * broken text, very deep nesting, members of the wrong type, and files from the folder that
 * VESK_FUZZ_REGRESSIONS names at build time. The last test covers the small functions that turn
 * status, share and encryption words into values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/GroupInfo.h"
#include "vtl/Json.h"

using ZRLogic::ChannelInfo_t;
using ZRLogic::GroupInfo_t;

namespace {

// The status says "offline" but bOnline is left at its default of true, so a test can tell whether
// a parse derived the flag. strDisplayName is not set either, for the same reason. The serial
// holds a single and a double quote, which the JSON writer has to escape and the reader has to
// restore.
ChannelInfo_t SampleChannel() {
    ChannelInfo_t c;
    c.strId = "chn-17";
    c.strDeviceId = "SN'0042\"x";
    c.strCatalog = "IPC";
    // A hex escape takes in every hex digit that follows it, so these bytes must stay at the end
    // of the literal; an "a" straight after \xa8 would be read as part of the last escape.
    c.strDeviceName = "Front door \xe9\x97\xa8";
    c.strDeviceAbility = "ptz,talk";
    c.iEncryptMode = 1;
    c.iChannelId = 3;
    c.strChannelName = "Gate";
    c.strStatus = "offline";
    c.strChannelAbility = "cloud";
    c.strLastOffLineTime = "20240102T030405Z";
    return c;
}

// The files of one fuzz target's regression folder, in name order.
std::vector<std::string> ReadFuzzRegressions(const std::string& target) {
    std::vector<std::filesystem::path> paths;
    // With an error code, opening a missing folder does not throw: the loop runs zero times and
    // the caller gets an empty list, which it has to check for itself.
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VESK_FUZZ_REGRESSIONS) + "/" + target, ec)) {
        if (entry.is_regular_file()) {
            paths.push_back(entry.path());
        }
    }
    // Directory order is unspecified, so the sort makes a failure appear at the same place on each
    // run.
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> texts;
    for (const auto& path : paths) {
        // Binary mode keeps line ends and control bytes as they are in the file, because the
        // parser must see the exact input.
        std::ifstream in(path, std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return texts;
}

}  // namespace

TEST(ChannelInfo, DefaultsDescribeAnOnlineChannelWithoutIds) {
    ChannelInfo_t c;
    EXPECT_EQ(c.iUniqueID, -1);
    EXPECT_FALSE(c.bFromCache);
    EXPECT_EQ(c.strPlatform, "PaaS");
    EXPECT_EQ(c.iChannelId, -1);
    EXPECT_EQ(c.iEncryptMode, 0);
    EXPECT_TRUE(c.strStatus.empty());
    // An empty status and a true online flag belong together: the parser follows the same rule and
    // treats only the word "offline" as offline.
    EXPECT_TRUE(c.bOnline);
    EXPECT_FALSE(c.bPlay);
    EXPECT_FALSE(c.bAlarmNew);
    EXPECT_EQ(c.iLastAlarmTime, 0);

    GroupInfo_t g;
    EXPECT_EQ(g.iUniqueID, -1);
    // The cursor is text, so its start value is the string "-1" and not a number.
    EXPECT_EQ(g.strNextCursor, "-1");
    EXPECT_FALSE(g.bUseCache);
    EXPECT_FALSE(g.bAllLoaded);
    EXPECT_TRUE(g.strCacheTime.empty());
}

TEST(ChannelInfo, RoundTripRestoresEveryWrittenField) {
    const ChannelInfo_t src = SampleChannel();
    ChannelInfo_t dst;
    ASSERT_TRUE(dst.FromJson(src.ToJson()));
    EXPECT_EQ(dst.strId, src.strId);
    EXPECT_EQ(dst.strDeviceId, src.strDeviceId);
    EXPECT_EQ(dst.strCatalog, src.strCatalog);
    EXPECT_EQ(dst.strDeviceName, src.strDeviceName);
    EXPECT_EQ(dst.strDeviceAbility, src.strDeviceAbility);
    EXPECT_EQ(dst.iEncryptMode, src.iEncryptMode);
    EXPECT_EQ(dst.iChannelId, src.iChannelId);
    EXPECT_EQ(dst.strChannelName, src.strChannelName);
    // The JSON carries no display name, so the parser fills it from the channel name;
    // src.strDisplayName was never set and would be the wrong thing to compare with.
    EXPECT_EQ(dst.strDisplayName, src.strChannelName);
    EXPECT_EQ(dst.strStatus, src.strStatus);
    // src.bOnline is still true here; the false in dst comes from the status text alone.
    EXPECT_FALSE(dst.bOnline);
    EXPECT_EQ(dst.strChannelAbility, src.strChannelAbility);
    EXPECT_EQ(dst.strLastOffLineTime, src.strLastOffLineTime);
}

TEST(ChannelInfo, ToJsonWritesOnlyTheCloudFields) {
    ChannelInfo_t c = SampleChannel();
    // These three values must not reach the JSON, and the member count below would give them away.
    c.iUniqueID = 99;
    c.bPlay = true;
    c.strCorpId = "corp";
    vtl::Json::Value root;
    vtl::Json::Reader reader;
    ASSERT_TRUE(reader.parse(c.ToJson(), root));
    ASSERT_TRUE(root.isObject());
    const char* keys[] = {
        "id",        "deviceId",    "catalog", "deviceName",     "deviceAbility",  "encryptMode",
        "channelId", "channelName", "status",  "channelAbility", "lastOffLineTime"};
    // The count and the look-ups work together: eleven members, and each of the eleven names
    // present, leaves no room for an extra one.
    EXPECT_EQ(root.size(), sizeof(keys) / sizeof(keys[0]));
    for (const char* key : keys) {
        EXPECT_TRUE(root.isMember(key)) << key;
    }
    EXPECT_TRUE(root["encryptMode"].isInt());
    EXPECT_TRUE(root["channelId"].isInt());
    EXPECT_TRUE(root["id"].isString());
}

TEST(ChannelInfo, FromJsonOfEmptyObjectClearsToEmptyAndZero) {
    // Starting from a filled record shows that a successful parse clears fields whose members are
    // absent instead of keeping their old values.
    ChannelInfo_t c = SampleChannel();
    ASSERT_TRUE(c.FromJson("{}"));
    EXPECT_TRUE(c.strId.empty());
    EXPECT_TRUE(c.strDeviceId.empty());
    EXPECT_TRUE(c.strChannelName.empty());
    EXPECT_TRUE(c.strDisplayName.empty());
    EXPECT_EQ(c.iEncryptMode, 0);
    EXPECT_EQ(c.iChannelId, 0);  // an absent number reads as 0, not -1
    EXPECT_TRUE(c.bOnline);      // empty status is not "offline"
}

TEST(ChannelInfo, FromJsonRejectsTextThatIsNoObjectAndChangesNothing) {
    // The first four texts are empty, broken or continue after a complete object. The last four
    // are valid JSON, but their root is an array, a number, a string or null.
    const char* cases[] = {"",      "not json", "{\"id\":", "{\"id\":\"a\"} trailing",
                           "[1,2]", "42",       "\"text\"", "null"};
    for (const char* text : cases) {
        ChannelInfo_t c = SampleChannel();
        EXPECT_FALSE(c.FromJson(text)) << text;
        EXPECT_EQ(c.strId, "chn-17") << text;
        EXPECT_EQ(c.iChannelId, 3) << text;
        EXPECT_EQ(c.strStatus, "offline") << text;
    }
}

// Texts nested deeper than the JSON reader allows (it throws then) are refused like any
// other unreadable text.
TEST(ChannelInfo, FromJsonRefusesTextsNestedTooDeeply) {
    // The depth is reached in three ways: arrays at the root, objects that are also left unclosed,
    // and a complete object with 1200 arrays inside one member.
    const std::string texts[] = {
        std::string(5000, '[') + std::string(5000, ']'),
        "{\"id\":" + std::string(2000, '{') + "}",
        "{\"channelName\":" + std::string(1200, '[') + "1" + std::string(1200, ']') + "}",
    };
    for (const std::string& text : texts) {
        ChannelInfo_t c = SampleChannel();
        EXPECT_FALSE(c.FromJson(text)) << text.substr(0, 40);
        EXPECT_EQ(c.strId, "chn-17");
        EXPECT_EQ(c.iChannelId, 3);
    }
}

// The inputs kept from fuzzing (bench/fuzz/regressions) are read without a fault: a
// refused text leaves the record unchanged, an accepted one sets name and online state.
TEST(ChannelInfo, FromJsonReadsTheKeptFuzzInputs) {
    const std::vector<std::string> inputs = ReadFuzzRegressions("channel_info_from_json");
    // An empty list fails the test here; otherwise a missing folder would pass as a run without
    // inputs.
    ASSERT_FALSE(inputs.empty());
    for (const std::string& text : inputs) {
        ChannelInfo_t c = SampleChannel();
        const std::string before = c.ToJson();
        // No outcome is fixed for an input: it may be accepted or refused, as long as the rule for
        // that outcome holds.
        if (c.FromJson(text)) {
            EXPECT_EQ(c.strDisplayName, c.strChannelName);
            EXPECT_EQ(c.bOnline, c.strStatus != "offline");
        } else {
            EXPECT_EQ(c.ToJson(), before);
        }
    }
}

TEST(ChannelInfo, FromJsonToleratesMembersOfOtherTypes) {
    ChannelInfo_t c;
    // A number or a boolean given for a text field is turned into text, while an object or null
    // becomes empty. Number fields are stricter: the string "7" is not converted and gives 0, just
    // as the array does.
    ASSERT_TRUE(c.FromJson(R"({"id":12,"deviceId":{"x":1},"channelId":"7","encryptMode":[1],"status":true,
                                "channelName":null})"));
    EXPECT_EQ(c.strId, "12");
    EXPECT_EQ(c.strDeviceId, "");
    EXPECT_EQ(c.iChannelId, 0);
    EXPECT_EQ(c.iEncryptMode, 0);
    EXPECT_EQ(c.strStatus, "true");
    EXPECT_EQ(c.strChannelName, "");
}

TEST(ChannelInfo, OnlyTheExactLowerCaseOfflineWordClearsOnline) {
    // The word is neither trimmed nor folded to lower case, so " offline" with a leading blank
    // still leaves the channel online.
    struct Case {
        const char* status;
        bool online;
    } cases[] = {{"offline", false}, {"OFFLINE", true}, {"Offline", true},
                 {"online", true},   {"", true},        {" offline", true}};
    for (const Case& k : cases) {
        ChannelInfo_t c;
        ASSERT_TRUE(c.FromJson(std::string("{\"status\":\"") + k.status + "\"}"));
        EXPECT_EQ(c.bOnline, k.online) << k.status;
    }
}

TEST(ChannelInfo, WordHelpers) {
    // This helper accepts only the exact word "online", unlike the parser, where "Online" also
    // leaves the flag true.
    EXPECT_TRUE(ZRLogic::IsOnlineStatusWord("online"));
    EXPECT_FALSE(ZRLogic::IsOnlineStatusWord("Online"));
    // The code for "shareAndAuth" is the sum of the other two, 1 + 2 = 3, and an unknown word
    // gives 0.
    EXPECT_EQ(ZRLogic::ShareWordToCode("share"), 1);
    EXPECT_EQ(ZRLogic::ShareWordToCode("auth"), 2);
    EXPECT_EQ(ZRLogic::ShareWordToCode("shareAndAuth"), 3);
    EXPECT_EQ(ZRLogic::ShareWordToCode("Share"), 0);
    // "default" and an unknown word both give 0, so the result does not tell a caller which of
    // them it was.
    EXPECT_EQ(ZRLogic::EncryptWordToMode("default"), 0);
    EXPECT_EQ(ZRLogic::EncryptWordToMode("custom"), 1);
    EXPECT_EQ(ZRLogic::EncryptWordToMode("other"), 0);
}
