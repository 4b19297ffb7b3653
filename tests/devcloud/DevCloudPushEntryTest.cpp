// devcloud started with a push broker names that broker in its "pns" server entry, as it names
// its media server in the "open" entry; a sign-in while devcloud connects to a restarted broker
// again still gets the client its broker user.
#include <gtest/gtest.h>

#include <ZRSecurity.h>
#include <push/PushIdentity.h>

#include <string>

#include "CloudPushUsers.h"
#include "DevCloudFixture.h"
#include "MosquittoBroker.h"
#include "MqttTestClient.h"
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

TEST(DevCloudPushEntryTest, ASignInWhileTheBrokerComesBackGetsItsUser) {
    MosquittoBroker broker;
    std::string error;
    ASSERT_TRUE(broker.Start(&error)) << error;
    CloudPushUsers users(broker, "{test-app}", "test-app-secret");
    ASSERT_TRUE(users.Start(&error)) << error;

    // Signed in at once after the broker came back, before devcloud's connection is made
    // again (it tries every 1-2 s): the sign-in waits for it instead of leaving the client
    // without a user, whose push connection the broker would then refuse for good.
    ASSERT_TRUE(broker.Restart(&error)) << error;
    ASSERT_TRUE(users.SignIn("client-after-restart", &error)) << error;

    using Tarvolin::SDK::PushIdentity;
    const std::string pushId = PushIdentity::MakePushId("pc", "client-after-restart", "{test-app}");
    MqttTestClient client;
    EXPECT_EQ(client.Connect(broker.Host(), broker.Port(), pushId, PushIdentity::MakePassword(pushId, "test-app-secret")),
              0);
}
