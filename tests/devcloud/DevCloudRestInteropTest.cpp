// The REST client library against devcloud: the two sides agree on paths, headers,
// signatures, sessions, JSON names and TLS trust.
#include <gtest/gtest.h>

#include <ZRSecurity.h>
#include <tamrix/tamrix.h>

#include <string>

#include "DevCloudFixture.h"

namespace devcloudtest {
namespace {

// Reply strings are C strings that may be null. Building a std::string from null is undefined, so
// null becomes "" here and shows up as a failed check instead of a crash.
std::string Text(const char* s) {
    return s == nullptr ? std::string() : std::string(s);
}

// The parameter picks the transport: true for HTTPS, false for plain HTTP.
class DevCloudRestInteropTest : public ::testing::TestWithParam<bool> {};

// One client handle goes through three identities in turn: pre-login, account, then the session's
// uuid. Each set_auth replaces the one before, so the order of the blocks matters.
TEST_P(DevCloudRestInteropTest, LoginSessionCallAndEndedSession) {
    const bool https = GetParam();
    DevCloudFixture cloud;
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    tamrix_client_handle client =
        tamrix_client_create(cloud.Host().c_str(), https ? cloud.HttpsPort() : cloud.HttpPort(), https);
    ASSERT_NE(client, 0);
    ASSERT_EQ(tamrix_client_set_ca_file(client, cloud.CaFile().c_str()), 0);

    // Before a login: the pre-login identity.
    const std::string preLogin = "default\\" + cloud.PreLoginIdentity();
    ASSERT_EQ(tamrix_client_set_auth(client, preLogin.c_str(), cloud.PreLoginKey().c_str()), 0);
    auto* imgReq = tamrix_api_init_smbAccount_GetImageCodeRequest();
    auto* imgRes = tamrix_api_init_smbAccount_GetImageCodeResponse();
    imgReq->height = 40;
    imgReq->width = 120;
    int c1 = 0, c2 = 0;
    // Two results are checked apart: the return value 0 for the request itself, and the service's
    // own code in the header, where 10000 means success.
    EXPECT_EQ(tamrix_client_request_with_cost(client, imgReq, imgRes, 10, &c1, &c2, "", false), 0);
    EXPECT_EQ(imgRes->header.http_status, 200);
    EXPECT_EQ(imgRes->header.code, 10000) << Text(imgRes->header.content);
    EXPECT_FALSE(Text(imgRes->imageId).empty());
    tamrix_object_release(imgReq);
    tamrix_object_release(imgRes);

    // Login with the account and the digest of its password.
    const std::string account = "account\\" + cloud.DemoAccount();
    const std::string password = cloud.DemoPassword();
    const std::string key = ZRSecurity::Md5Digest(password.data(), static_cast<int>(password.size()));
    ASSERT_EQ(tamrix_client_set_auth(client, account.c_str(), key.c_str()), 0);
    auto* loginReq = tamrix_api_init_smbAccount_LoginAccountRequest();
    auto* loginRes = tamrix_api_init_smbAccount_LoginAccountResponse();
    EXPECT_EQ(tamrix_client_request_with_cost(client, loginReq, loginRes, 10, &c1, &c2, "", false), 0);
    ASSERT_EQ(loginRes->header.code, 10000) << Text(loginRes->header.content);
    // Copied into std::string before loginRes is released below, since its fields must not be read
    // after that.
    const std::string sessionId = Text(loginRes->sessionId);
    const std::string identity = "uuid\\" + Text(loginRes->uuid);
    const std::string token = Text(loginRes->token);
    EXPECT_EQ(Text(loginRes->account), cloud.DemoAccount());
    tamrix_object_release(loginReq);
    tamrix_object_release(loginRes);
    ASSERT_FALSE(sessionId.empty());

    ASSERT_EQ(tamrix_client_set_sessionid(client, sessionId.c_str()), 0);
    // From here the login's token is the key, in place of the password digest.
    ASSERT_EQ(tamrix_client_set_auth(client, identity.c_str(), token.c_str()), 0);
    // Makes the same session call each time, so that only the session's state can change the code.
    // Code and count are read before the release.
    auto call = [&](int* count) {
        auto* req = tamrix_api_init_smbClient_GetServerConfigRequest();
        auto* res = tamrix_api_init_smbClient_GetServerConfigResponse();
        req->configVersion = const_string_new("");
        tamrix_client_request_with_cost(client, req, res, 10, &c1, &c2, "", false);
        const int code = res->header.code;
        *count = res->servers.count;
        tamrix_object_release(req);
        tamrix_object_release(res);
        return code;
    };
    int servers = 0;
    EXPECT_EQ(call(&servers), 10000);
    EXPECT_GT(servers, 0);

    // The session is ended on the service's side only; the client keeps its id and token, and its
    // next call must get the chosen 10003 instead of 10000.
    ASSERT_TRUE(cloud.EndSession(sessionId, 10003));
    EXPECT_EQ(call(&servers), 10003);
    tamrix_client_destroy(client);

    // The journal never holds the session key.
    for (const DevCloudCall& c : cloud.Journal()) {
        EXPECT_EQ(c.body.toStyledString().find(token), std::string::npos);
    }
}

// Gives two runs: index 0 over HTTP, index 1 over HTTPS.
INSTANTIATE_TEST_SUITE_P(HttpAndHttps, DevCloudRestInteropTest, ::testing::Values(false, true));

}  // namespace
}  // namespace devcloudtest
