// The alarm push control call in-process: the alert it builds for a fixture channel (id from
// the time and the channel, local-time text, name, the latest record's token, its picture on the
// media path) and its refusals. Publishing through a broker is covered by the program's tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "AlarmGenerator.h"
#include "AlarmPushControl.h"
#include "CloudTime.h"
#include "FixtureModel.h"
#include "PushControl.h"
#include "PushSubscriptions.h"
#include "vtl/JsonText.h"

namespace devcloud {
namespace {

constexpr int64_t kNowSec = 1768467600;  // 2026-01-15 09:00:00 UTC

class AlarmPushControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        std::string error;
        ASSERT_TRUE(m_fixture.LoadFile(DEVCLOUD_DEMO_FIXTURE, &error)) << error;
    }
    const FixtureChannel& Channel(const std::string& id) const {
        for (const FixtureChannel& c : m_fixture.channels) {
            if (c.id == id) {
                return c;
            }
        }
        return m_fixture.channels.front();
    }
    vtl::Json::Value Body(const HttpAnswer& a) const {
        vtl::Json::Value v;
        EXPECT_TRUE(vtl::JsonText::Read(a.body, &v, vtl::JsonReadOptions::Strict(100)));
        return v;
    }

    FixtureModel m_fixture;
    PushSubscriptions m_subscriptions;
    PushControl m_push{m_subscriptions, nullptr};
    AlarmPushHistory m_history;
    AlarmPushControl m_control{m_fixture, m_push, "http://127.0.0.1:8080", [] { return kNowSec * 1000 + 250; },
                               m_history};
};

TEST_F(AlarmPushControlTest, AlertIsBuiltLikeTheGeneratedAlarms) {
    const FixtureChannel& aisle = Channel("c-0002");
    vtl::Json::Value alert;
    ASSERT_TRUE(m_control.BuildAlert(aisle, "videoMotion", kNowSec, &alert));
    const AlarmGenerator gen(aisle.deviceId, aisle.channelId, aisle.cloudRecordsPerDay);
    // Its id counts local calendar seconds, as the generated alarms' ids do (UTC+1 here), so it
    // is above every alarm raised before it, also those of the last hour.
    const int64_t localNow = LocalCalendarSeconds(kNowSec * 1000);
    EXPECT_EQ(localNow, kNowSec + 3600);
    const int64_t id = localNow * 1000 + gen.Records().IdSuffix();
    EXPECT_EQ(alert["msgId"].asInt64(), id);
    // On a channel that raised an alarm in the last hour, a push now heads the list.
    bool seen = false;
    for (const FixtureChannel& c : m_fixture.channels) {
        const AlarmGenerator channelAlarms(c.deviceId, c.channelId, c.cloudRecordsPerDay, c.alarmsPerDay);
        const auto earlier = channelAlarms.ListDecrease(localNow - 3600, localNow, INT64_MAX, localNow, 1, "-1", nullptr);
        vtl::Json::Value pushed;
        if (earlier.empty() || !m_control.BuildAlert(c, "videoMotion", kNowSec, &pushed)) {
            continue;
        }
        seen = true;
        EXPECT_GT(pushed["msgId"].asInt64(), earlier.front().id) << c.id;
    }
    EXPECT_TRUE(seen) << "no fixture channel raised an alarm in the hour before the push";
    EXPECT_EQ(alert["msgType"].asString(), "videoMotion");
    EXPECT_EQ(alert["msgTime"].asInt64(), kNowSec);
    EXPECT_EQ(alert["localTime"].asString(), "20260115T100000");  // UTC+1
    EXPECT_EQ(alert["msgDeviceId"].asString(), "DEMO00000002");
    EXPECT_EQ(alert["msgChannelId"].asInt(), 1);
    EXPECT_EQ(alert["msgChannelName"].asString(), "Aisle 1");
    EXPECT_EQ(alert["msgPicUrl"].asString(),
              "http://127.0.0.1:8080/media/picture/DEMO00000002/1/a" + std::to_string(id) + "-1.jpg");

    // The token names the channel's latest record that began by now, on the local clock (the
    // calendar frame of the records' times).
    int64_t recordId = 0;
    ASSERT_TRUE(AlarmGenerator::RecordIdOfToken(alert["msgToken"].asString(), &recordId));
    GeneratedRecord record;
    ASSERT_TRUE(gen.Records().FindRecord(recordId, localNow, &record));
    EXPECT_LE(record.beginSec, localNow);
    const auto later = gen.Records().ListDecrease(record.beginSec + 1, localNow, INT64_MAX, localNow, 1,
                                                  [](int64_t) { return false; });
    EXPECT_TRUE(later.empty());

    vtl::Json::Value human;
    ASSERT_TRUE(m_control.BuildAlert(aisle, "human", kNowSec, &human));
    EXPECT_EQ(human["msgType"].asString(), "human");
}

TEST_F(AlarmPushControlTest, Refusals) {
    struct Case {
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"not json", 400},
        {"[]", 400},
        {R"({"pushId":"p1"})", 400},
        {R"({"channel":7,"pushId":"p1"})", 400},
        {R"({"channel":"c-0002","pushId":"p1","type":"fire"})", 400},
        {R"({"channel":"c-9999","pushId":"p1"})", 404},
        {R"({"channel":"c-0002"})", 400},                 // no target: the push control refuses
        {R"({"channel":"c-0002","account":"nobody"})", 404},  // no subscription
        {R"({"channel":"c-0002","pushId":"p1"})", 503},   // no broker in this test
    };
    for (const Case& c : cases) {
        const HttpAnswer a = m_control.Handle("POST", "/_control/alarm/push", c.body);
        EXPECT_EQ(a.status, c.status) << c.body << " -> " << a.body;
        EXPECT_FALSE(Body(a)["ok"].asBool()) << c.body;
    }
    EXPECT_EQ(m_control.Handle("GET", "/_control/alarm/push", "{}").status, 404);
}

}  // namespace
}  // namespace devcloud
