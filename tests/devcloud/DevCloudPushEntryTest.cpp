// devcloud started with a push broker names that broker in its "pns" server entry, as it names
// its media server in the "open" entry.
#include <gtest/gtest.h>

#include <ZRSecurity.h>

#include <string>

#include "DevCloudFixture.h"
#include "MosquittoBroker.h"
#include "SignedTestClient.h"

using devcloudtest::ApiReply;
using devcloudtest::SignedTestClient;

namespace {

std::string Md5(const std::string& s) {
    return ZRSecurity::Md5Digest(s.data(), static_cast<int>(s.size()));
}

// The host and port of one server entry in GetServerConfig's answer; ("", -1) when absent.
std::pair<std::string, int> Entry(devcloudtest::DevCloudFixture& cloud, const std::string& service) {
    SignedTestClient c(cloud.Host(), cloud.HttpPort());
    c.SetAuth("account\\" + cloud.DemoAccount(), Md5(cloud.DemoPassword()));
    ApiReply login = c.Post("smbAccount", "LoginAccount");
    EXPECT_EQ(login.Code(), 10000) << login.body;
    c.SetAuth("uuid\\" + login.json["data"]["uuid"].asString(), login.json["data"]["token"].asString());
    c.SetSession(login.json["data"]["sessionId"].asString());
    ApiReply config = c.Post("smbClient", "GetServerConfig", R"({"configVersion":""})");
    EXPECT_EQ(config.Code(), 10000) << config.body;
    for (const auto& s : config.json["data"]["servers"]) {
        if (s["service"].asString() == service)
            return {s["host"].asString(), s["port"].asInt()};
    }
    return {"", -1};
}

}  // namespace

TEST(DevCloudPushEntryTest, PnsEntryNamesTheBrokerGiven) {
    MosquittoBroker broker;
    std::string error;
    ASSERT_TRUE(broker.Start(&error)) << error;
    {
        devcloudtest::DevCloudFixture cloud(broker.DevCloudArgs("{test-app}", "test-app-secret"));
        ASSERT_TRUE(cloud.Started()) << cloud.StartError();
        EXPECT_EQ(Entry(cloud, "pns"), std::make_pair(broker.Host(), broker.Port()));
    }

    // Without a broker the fixture's own entry stands.
    devcloudtest::DevCloudFixture plain;
    ASSERT_TRUE(plain.Started()) << plain.StartError();
    EXPECT_EQ(Entry(plain, "pns"), std::make_pair(std::string("127.0.0.1"), 1883));
}
