// A running devcloud with a push broker lists the alarm it has just pushed: the control call's
// alert is the newest alarm of its channel's day, with the same id and record token.
#include <gtest/gtest.h>

#include <ZRSecurity.h>
#include <push/PushIdentity.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "DevCloudFixture.h"
#include "MosquittoBroker.h"
#include "SignedTestClient.h"
#include "vtl/JsonText.h"

using devcloudtest::ApiReply;
using devcloudtest::DevCloudFixture;
using devcloudtest::SignedTestClient;
using Tarvolin::SDK::PushIdentity;

namespace {

const char kAppId[] = "{alarm-push-listed-app}";
const char kAppSecret[] = "alarm-push-listed-secret";
const char kClientId[] = "02:00:00:00:02:01";

std::string Md5(const std::string& s) {
    return ZRSecurity::Md5Digest(s.data(), static_cast<int>(s.size()));
}

std::string Compact(const vtl::Json::Value& v) {
    return vtl::JsonText::WriteCompact(v);
}

// A zone 8 or 16 hours east of Greenwich whose clock reads 08:00 or later now: the day has
// hours of alarms raised before the push, all of them later in local time than the push's
// moment read on a UTC clock.
std::string EastZoneAfterEight() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return (utc.tm_hour + 8) % 24 >= 8 ? "TST-8" : "TST-16";
}

TEST(AlarmPushListedTest, ThePushedAlarmIsTheNewestOfItsDay) {
    // The alert's id and the made-up alarms' ids count local calendar seconds alike, so the
    // alarm just raised heads its day's list in a zone far from UTC too.
    setenv("TZ", EastZoneAfterEight().c_str(), 1);
    tzset();
    MosquittoBroker broker;
    std::string error;
    ASSERT_TRUE(broker.Start(&error)) << error;
    DevCloudFixture cloud(broker.DevCloudArgs(kAppId, kAppSecret));
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();

    SignedTestClient api(cloud.Host(), cloud.HttpPort());
    api.SetClientId(kClientId);
    api.SetClientUa("pc");
    api.SetAuth("account\\" + cloud.DemoAccount(), Md5(cloud.DemoPassword()));
    const ApiReply login = api.Post("smbAccount", "LoginAccount");
    ASSERT_EQ(login.Code(), 10000);
    api.SetAuth("uuid\\" + login.json["data"]["uuid"].asString(), login.json["data"]["token"].asString());
    api.SetSession(login.json["data"]["sessionId"].asString());

    const std::string pushId = PushIdentity::MakePushId("pc", kClientId, kAppId);
    std::string answer;
    ASSERT_EQ(cloud.Control("POST", "/_control/alarm/push",
                            R"({"channel":"c-0001","type":"human","pushId":")" + pushId + "\"}", &answer),
              200)
        << answer;
    vtl::Json::Value pushed;
    ASSERT_TRUE(vtl::JsonText::Read(answer, &pushed, vtl::JsonReadOptions::Strict(100)));
    const vtl::Json::Value& alert = pushed["alert"];
    const std::string day = alert["localTime"].asString().substr(0, 8);
    ASSERT_EQ(day.size(), 8u) << answer;

    vtl::Json::Value body(vtl::Json::objectValue);
    body["corpId"] = "corp-demo";
    body["deviceId"] = alert["msgDeviceId"];
    body["channelNo"] = std::to_string(alert["msgChannelId"].asInt());
    body["count"] = 20;
    body["alarmType"] = "-1";
    body["lastAlarmId"] = "-1";
    body["beginTime"] = day + "T000000";
    body["endTime"] = day + "T235959";
    const ApiReply list = api.Post("smbMessage", "AlarmMessageList", Compact(body));
    ASSERT_EQ(list.Code(), 10000) << Compact(list.json);
    const vtl::Json::Value& alarms = list.json["data"]["alarms"];
    ASSERT_GE(alarms.size(), 1u) << Compact(list.json);
    EXPECT_EQ(alarms[0u]["alarmId"].asString(), std::to_string(alert["msgId"].asInt64()));
    EXPECT_EQ(alarms[0u]["alarmType"].asString(), "human");
    EXPECT_EQ(alarms[0u]["token"].asString(), alert["msgToken"].asString());

    // The record the token names holds the alarm's moment, whatever the time of the push.
    vtl::Json::Value byToken(vtl::Json::objectValue);
    byToken["corpId"] = "corp-demo";
    byToken["deviceId"] = body["deviceId"];
    byToken["channelNo"] = body["channelNo"];
    byToken["token"] = alert["msgToken"];
    const ApiReply record = api.Post("smbCloud", "GetCloudRecordByToken", Compact(byToken));
    ASSERT_EQ(record.Code(), 10000) << Compact(record.json);
    EXPECT_LE(record.json["data"]["beginTime"].asString(), alert["localTime"].asString()) << Compact(record.json);
    EXPECT_GE(record.json["data"]["endTime"].asString(), alert["localTime"].asString()) << Compact(record.json);

    // The day bitmap of that month marks the day.
    vtl::Json::Value month(vtl::Json::objectValue);
    month["corpId"] = "corp-demo";
    month["deviceId"] = body["deviceId"];
    month["channelNo"] = body["channelNo"];
    month["year"] = std::stoi(day.substr(0, 4));
    month["month"] = std::stoi(day.substr(4, 2));
    const ApiReply bitmap = api.Post("smbMessage", "AlarmMessageBitmap", Compact(month));
    const std::string bits = bitmap.json["data"]["bitmap"].asString();
    const size_t dayOfMonth = static_cast<size_t>(std::stoi(day.substr(6, 2)));
    ASSERT_GE(bits.size(), dayOfMonth) << Compact(bitmap.json);
    EXPECT_EQ(bits[dayOfMonth - 1], '1');
}

}  // namespace
