// The control API's media calls over a stand-in media server, the generator's device options
// and the talk word of the fixture, in-process.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ControlApi.h"
#include "DevCloudOptions.h"
#include "FaultInjector.h"
#include "FixtureModel.h"
#include "Journal.h"
#include "OrgGenerator.h"
#include "SessionStore.h"
#include "vtl/JsonText.h"

namespace devcloud {
namespace {

// Drives the control API directly through its request handler, with a recording fake in place of
// the media server, so each test can compare the HTTP answer with the arguments that got through.
// Media calls answer 404 until the fake is attached with SetMediaControl; after that, bad bodies
// must be stopped before they reach it. The remaining tests generate organisations and check which
// device positions get each option, parse the matching command line, and check in the demo fixture
// that channel rights agree with device abilities. Every test builds its own objects, so no state
// passes between them.
class MediaStandIn : public MediaControl {
public:
    vtl::Json::Value SessionsJson() const override {
        vtl::Json::Value out(vtl::Json::objectValue);
        vtl::Json::Value item(vtl::Json::objectValue);
        item["serial"] = "SN1";
        item["channel"] = 1;
        item["stream"] = "sub";
        out["sessions"].append(item);
        out["talkBytes"] = 640;
        return out;
    }
    int Drop(const std::string& serial, int channel, int refuse) override {
        drops.emplace_back(serial, channel, refuse);
        // A fixed count that differs from the refuse values the tests send, so a "dropped" of 2 in
        // the answer can only come from this return value.
        return 2;
    }
    int RestartLive(int downMs) override {
        restarts.push_back(downMs);
        // A down time of 7 plays the server that does not come back: -1 must turn into a 503,
        // while other values report port 5554. The call is recorded either way.
        return downMs == 7 ? -1 : 5554;
    }
    std::vector<std::tuple<std::string, int, int>> drops;
    std::vector<int> restarts;
};

struct ControlWorld {
    Journal journal{10};
    FaultInjector faults;
    SessionStore sessions;
    // Built from the three members above it. Members are initialised in declaration order, so this
    // one must stay below them.
    ControlApi control{"token", journal, faults, sessions};

    HttpAnswer Call(const std::string& method, const std::string& path, const std::string& body = "") {
        // The token always matches here, so a status seen through Call depends on the method, path
        // and body. A test of the token itself has to use Handle directly.
        return control.Handle(method, path, "token", "127.0.0.1", body);
    }
};

vtl::Json::Value Body(const HttpAnswer& answer) {
    vtl::Json::Value v;
    vtl::JsonText::Read(answer.body, &v, vtl::JsonReadOptions::Standard());
    return v;
}

TEST(MediaControlApi, WithoutAMediaServerTheCallsAreUnknown) {
    ControlWorld w;
    EXPECT_EQ(w.Call("GET", "/_control/media/sessions").status, 404);
    // The body is well formed, so the 404 comes from the absent media server and not from the
    // checks on the body.
    EXPECT_EQ(w.Call("POST", "/_control/media/drop", R"({"serial":"SN1","channel":1,"refuse":1})").status, 404);
}

TEST(MediaControlApi, SessionsAndDrop) {
    ControlWorld w;
    MediaStandIn media;
    w.control.SetMediaControl(&media);
    const HttpAnswer sessions = w.Call("GET", "/_control/media/sessions");
    ASSERT_EQ(sessions.status, 200);
    const vtl::Json::Value list = Body(sessions);
    EXPECT_TRUE(list["ok"].asBool());
    ASSERT_EQ(list["sessions"].size(), 1u);
    EXPECT_EQ(list["sessions"][0]["serial"].asString(), "SN1");
    EXPECT_EQ(list["sessions"][0]["stream"].asString(), "sub");
    EXPECT_EQ(list["talkBytes"].asInt(), 640);

    const HttpAnswer drop = w.Call("POST", "/_control/media/drop", R"({"serial":"SN1","channel":1,"refuse":3})");
    ASSERT_EQ(drop.status, 200);
    EXPECT_EQ(Body(drop)["dropped"].asInt(), 2);
    // Without "refuse" nothing is refused afterwards.
    EXPECT_EQ(w.Call("POST", "/_control/media/drop", R"({"serial":"SN1","channel":2})").status, 200);
    ASSERT_EQ(media.drops.size(), 2u);
    EXPECT_EQ(media.drops[0], std::make_tuple(std::string("SN1"), 1, 3));
    EXPECT_EQ(media.drops[1], std::make_tuple(std::string("SN1"), 2, 0));
}

TEST(MediaControlApi, BadDropRequestsAreRefused) {
    ControlWorld w;
    MediaStandIn media;
    w.control.SetMediaControl(&media);
    const char* const bodies[] = {
        "",                                              // no body
        "[1]",                                           // not an object
        R"({"channel":1,"refuse":1})",                   // no serial
        R"({"serial":"SN1","channel":"1","refuse":1})",  // channel as text
        R"({"serial":"SN1","channel":1,"refuse":"2"})",  // refuse as text
        R"({"serial":"SN1","channel":1,"refuse":-1})",   // negative
        R"({"serial":"SN1","channel":1,"refuse":5000})", // too many
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // With a media server attached, the path is known and a bad body gives 400 instead of 404.
        EXPECT_EQ(w.Call("POST", "/_control/media/drop", body).status, 400);
    }
    EXPECT_EQ(w.Call("GET", "/_control/media/drop").status, 404);
    EXPECT_TRUE(media.drops.empty());
    // The control token still guards the media calls.
    EXPECT_EQ(w.control.Handle("GET", "/_control/media/sessions", "wrong", "127.0.0.1", "").status, 403);
}

TEST(MediaControlApi, RestartTakesItsDownTimeAndSaysWhetherTheServerCameBack) {
    ControlWorld w;
    EXPECT_EQ(w.Call("POST", "/_control/media/restart", R"({"downMs":10})").status, 404);
    MediaStandIn media;
    w.control.SetMediaControl(&media);
    const HttpAnswer done = w.Call("POST", "/_control/media/restart", R"({"downMs":1500})");
    ASSERT_EQ(done.status, 200);
    EXPECT_EQ(Body(done)["port"].asInt(), 5554);
    // 7 is a valid down time, so the request is passed on and the 503 reports the failed restart,
    // not a bad body.
    EXPECT_EQ(w.Call("POST", "/_control/media/restart", R"({"downMs":7})").status, 503);
    for (const char* body : {"", "[1]", "{}", R"({"downMs":-1})", R"({"downMs":60001})", R"({"downMs":1.5})"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(w.Call("POST", "/_control/media/restart", body).status, 400);
    }
    // The failed restart is recorded too. The 404 before the server was attached and the six bad
    // bodies left nothing.
    EXPECT_EQ(media.restarts, (std::vector<int>{1500, 7}));
}

TEST(GeneratorDeviceOptions, EveryNthDeviceAndTheTalkWord) {
    struct Case {
        int offline, custom, password;
        std::vector<int> offlineDevices, customDevices, passwordDevices;
    };
    // The lists hold zero-based positions. Every Nth device counts from one, so N = 7 among 15
    // devices picks the 7th and 14th, at 6 and 13; 0 picks none.
    const Case cases[] = {
        {10, 7, 0, {9}, {6, 13}, {}},  // the defaults
        {0, 0, 5, {}, {}, {4, 9, 14}},  // bench: everything online and open, some with a password
        {3, 0, 0, {2, 5, 8, 11, 14}, {}, {}},
    };
    for (const Case& c : cases) {
        OrgGeneratorSettings settings;
        settings.channels = 60;  // 15 devices of four channels
        settings.offlineEvery = c.offline;
        settings.customKeyEvery = c.custom;
        settings.passwordEvery = c.password;
        const FixtureModel m = GenerateOrganisation(settings);
        // The expected positions hold only for 15 devices, so another count ends the test here.
        ASSERT_EQ(m.devices.size(), 15u);
        std::vector<int> offline, custom, password;
        for (size_t i = 0; i < m.devices.size(); ++i) {
            const FixtureDevice& d = m.devices[i];
            // "AudioTalk" offers talk; the plain word "Talk" never stands alone.
            EXPECT_NE(d.deviceAbility.find("AudioTalk"), std::string::npos) << d.deviceAbility;
            if (d.status == "offline")
                offline.push_back(static_cast<int>(i));
            if (d.encryptMode == "custom")
                custom.push_back(static_cast<int>(i));
            if (d.deviceAbility.find("TCM") != std::string::npos)
                password.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(offline, c.offlineDevices);
        EXPECT_EQ(custom, c.customDevices);
        EXPECT_EQ(password, c.passwordDevices);
    }
}

TEST(GeneratorDeviceOptions, CommandLine) {
    ParsedOptions ok = ParseOptions({"--generate-channels", "100", "--password-every", "4", "--offline-every", "0",
                                     "--custom-key-every", "0"});
    ASSERT_EQ(ok.error, "");
    EXPECT_EQ(ok.options.generatePasswordEvery, 4);
    EXPECT_EQ(ok.options.generateOfflineEvery, 0);
    EXPECT_EQ(ok.options.generateCustomKeyEvery, 0);
    ParsedOptions defaults = ParseOptions({"--generate-channels", "100"});
    ASSERT_EQ(defaults.error, "");
    // -1 marks an option that was not given, which keeps it apart from an explicit 0 that switches
    // the feature off.
    EXPECT_EQ(defaults.options.generatePasswordEvery, -1);
    EXPECT_NE(ParseOptions({"--password-every", "3"}).error, "");  // needs generated channels
    EXPECT_NE(ParseOptions({"--generate-channels", "10", "--offline-every", "-2"}).error, "");
    // The option comes last with no value after it, which must be an error.
    EXPECT_NE(ParseOptions({"--generate-channels", "10", "--custom-key-every"}).error, "");
}

TEST(DemoFixture, TalkCapableDevicesCarryTheTalkWord) {
    FixtureModel m;
    std::string error;
    ASSERT_TRUE(m.LoadFile(DEVCLOUD_DEMO_FIXTURE, &error)) << error;
    int talking = 0;
    for (const FixtureDevice& d : m.devices) {
        bool talkRight = false;
        for (const FixtureChannel& ch : m.channels) {
            // One channel of the device with the talk right is enough. The search is for a
            // substring, so the word may stand anywhere in the rights text.
            if (ch.deviceId == d.deviceId && ch.rights.find("Talk") != std::string::npos)
                talkRight = true;
        }
        if (talkRight) {
            ++talking;
            EXPECT_NE(d.deviceAbility.find("AudioTalk"), std::string::npos) << d.deviceId;
        }
    }
    // Without this lower bound, a fixture with no talking devices would pass, since the loop would
    // have checked nothing.
    EXPECT_GE(talking, 2);
}

}  // namespace
}  // namespace devcloud
