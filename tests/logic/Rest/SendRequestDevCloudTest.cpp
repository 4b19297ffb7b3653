// SendRequest against devcloud: a login with the trace on leaves no secret in the log; a
// login over TLS with the test CA works and fails with another CA; a session that the
// cloud ended makes the next request answer 8 or 9.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <DevCloudFixture.h>
#include <ZRSecurity.h>
#include <vtl/DPrintLog.h>

#include "ZRLogicCommon.h"

namespace {

// Gathers the log text for as long as the object lives. The log instance is shared by the whole
// process, so level and sink are changed for everyone and have to be put back.
class LogCapture {
public:
    // The old level is read in the initialiser list, before the body changes it; read later, it
    // would be lost.
    LogCapture() : m_oldLevel(vtl::DPrintLog::instance()->GetLevel()) {
        vtl::DPrintLog::instance()->SetLevel(2);
        vtl::DPrintLog::instance()->SetCaptureSink([this](int, const std::string& line) {
            // Log lines may come from other threads while a test reads the text, so both sides
            // take the lock.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_text += line + "\n";
        });
    }
    // The sink holds a pointer to this object, so it is removed before the members go away.
    ~LogCapture() {
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        vtl::DPrintLog::instance()->SetLevel(m_oldLevel);
    }
    std::string Text() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

private:
    int m_oldLevel;
    mutable std::mutex m_mutex;
    std::string m_text;
};

// Starts out as a failure with empty strings. Token, session id and uuid are filled only when the
// login succeeds, the signature whenever the request carries one.
struct LoginResult {
    int result = 1;
    std::string token;
    std::string sessionId;
    std::string uuid;
    std::string signature;
};

// Signs in on `client` as the demo account and, on success, switches the client to the
// session (as the user manager does).
LoginResult Login(tamrix_client_handle client, const devcloudtest::DevCloudFixture& cloud) {
    const std::string password = cloud.DemoPassword();
    // The MD5 digest of the password serves as the signing key; the password itself is not passed
    // to the client.
    const std::string key = ZRSecurity::Md5Digest(password.data(), static_cast<int>(password.size()));
    tamrix_client_set_auth(client, ("account\\" + cloud.DemoAccount()).c_str(), key.c_str());
    auto* request = tamrix_api_init_smbAccount_LoginAccountRequest();
    auto* response = tamrix_api_init_smbAccount_LoginAccountResponse();
    LoginResult out;
    out.result = ZRLogic::SendRequest(client, request, response, 10, true, false);
    // Read after the call and before the release. It is kept even for a failed login, and it may
    // be null.
    if (request->header.signature) {
        out.signature = request->header.signature;
    }
    if (out.result == 0) {
        // The response's strings can be null, and building a std::string from null is undefined,
        // so null becomes empty.
        out.token = response->token ? response->token : "";
        out.sessionId = response->sessionId ? response->sessionId : "";
        out.uuid = response->uuid ? response->uuid : "";
        // From here on the client identifies itself by uuid and token instead of account and
        // password digest. Without this switch, requests that need the session would not carry it.
        tamrix_client_set_sessionid(client, out.sessionId.c_str());
        tamrix_client_set_auth(client, ("uuid\\" + out.uuid).c_str(), out.token.c_str());
    }
    // Released only now that everything needed has been copied into strings.
    tamrix_object_release(request);
    tamrix_object_release(response);
    return out;
}

// A request that needs the session.
int ServerConfig(tamrix_client_handle client, int timeout = 10) {
    // Returns just the mapped result, which lets the tests use it as a probe: 0 means the session
    // works.
    auto* request = tamrix_api_init_smbClient_GetServerConfigRequest();
    auto* response = tamrix_api_init_smbClient_GetServerConfigResponse();
    request->configVersion = const_string_new("");
    const int result = ZRLogic::SendRequest(client, request, response, timeout, true, false);
    tamrix_object_release(request);
    tamrix_object_release(response);
    return result;
}

// One devcloud serves the whole suite, while each test creates and destroys its own client, so no
// session carries over between tests.
class SendRequestDevCloudTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_cloud = new devcloudtest::DevCloudFixture(); }
    static void TearDownTestSuite() {
        delete s_cloud;
        s_cloud = nullptr;
    }
    // Checked before each test, so a devcloud that did not start is reported with its reason
    // instead of as a failed login.
    void SetUp() override { ASSERT_TRUE(s_cloud->Started()) << s_cloud->StartError(); }

    static devcloudtest::DevCloudFixture* s_cloud;
};
devcloudtest::DevCloudFixture* SendRequestDevCloudTest::s_cloud = nullptr;

TEST_F(SendRequestDevCloudTest, LoginTraceCarriesNoSecret) {
    // Capturing begins before the client exists, so the complete login exchange is in the text.
    LogCapture log;
    const tamrix_client_handle client =
        tamrix_client_create(s_cloud->Host().c_str(), s_cloud->HttpPort(), false);
    ASSERT_NE(client, 0u);
    const LoginResult login = Login(client, *s_cloud);
    ASSERT_EQ(login.result, 0);
    // An empty string is found in any text at position 0, so an empty token would make the search
    // below fail for the wrong reason.
    ASSERT_FALSE(login.token.empty());
    ASSERT_FALSE(login.sessionId.empty());
    EXPECT_EQ(ServerConfig(client), 0);
    tamrix_client_destroy(client);

    const std::string text = log.Text();
    // These two checks prove that the trace was really written. With an empty log the search for
    // secrets would pass without showing anything.
    EXPECT_NE(text.find("[RestApi INFO]"), std::string::npos);
    EXPECT_NE(text.find("/api/smbAccount/LoginAccount"), std::string::npos);
    const std::string password = s_cloud->DemoPassword();
    const std::string key = ZRSecurity::Md5Digest(password.data(), static_cast<int>(password.size()));
    // The digest is searched for as well as the password, because it is what signs the login.
    for (const std::string& secret : {password, key, login.token, login.sessionId, login.signature}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << "a secret reached the log";
    }
}

TEST_F(SendRequestDevCloudTest, LoginOverTlsNeedsTheRightCa) {
    const tamrix_client_handle client =
        tamrix_client_create(s_cloud->Host().c_str(), s_cloud->HttpsPort(), true);
    ASSERT_NE(client, 0u);
    ASSERT_EQ(tamrix_client_set_ca_file(client, s_cloud->CaFile().c_str()), 0);
    // A login and a session request both pass over TLS before the other CA is tried, so the later
    // failure can't be blamed on the server.
    EXPECT_EQ(Login(client, *s_cloud).result, 0);
    EXPECT_EQ(ServerConfig(client), 0);

    // the system's CA store does not know the test CA
    const tamrix_client_handle other =
        tamrix_client_create(s_cloud->Host().c_str(), s_cloud->HttpsPort(), true);
    ASSERT_NE(other, 0u);
    ASSERT_EQ(tamrix_client_set_ca_file(other, "/etc/ssl/certs/ca-certificates.crt"), 0);
    auto* request = tamrix_api_init_smbAccount_LoginAccountRequest();
    auto* response = tamrix_api_init_smbAccount_LoginAccountResponse();
    // The direct call shows the precise cause, a TLS error. SendRequest then reports the same
    // failure as the general result 1, so its callers can't tell it from other transport errors.
    EXPECT_EQ(tamrix_client_request_with_cost(other, request, response, 10, nullptr, nullptr, "", false),
              TAMRIX_ERR_TLS);
    EXPECT_EQ(ZRLogic::SendRequest(other, request, response, 10, true, false), 1);
    tamrix_object_release(request);
    tamrix_object_release(response);
    tamrix_client_destroy(other);
    tamrix_client_destroy(client);
}

TEST_F(SendRequestDevCloudTest, EndedSessionGivesEightOrNine) {
    // Each pair is the code the cloud ends the session with and the result the next request must
    // give. Every round signs in anew, since the session of the round before is gone.
    for (const auto& c : {std::make_pair(10003, 8), std::make_pair(10005, 9)}) {
        const tamrix_client_handle client =
            tamrix_client_create(s_cloud->Host().c_str(), s_cloud->HttpPort(), false);
        ASSERT_NE(client, 0u);
        const LoginResult login = Login(client, *s_cloud);
        ASSERT_EQ(login.result, 0);
        // Shows that the session worked before it was ended, so the code below comes from the
        // ending.
        EXPECT_EQ(ServerConfig(client), 0);
        ASSERT_TRUE(s_cloud->EndSession(login.sessionId, c.first));
        EXPECT_EQ(ServerConfig(client), c.second) << c.first;
        tamrix_client_destroy(client);
    }
}

// Failures with a business code keep their own meaning, as 10013 gives 5, while HTTP errors,
// timeouts and broken connections all end up as 1.
TEST_F(SendRequestDevCloudTest, InjectedFaultsGiveTheirResults) {
    const tamrix_client_handle client =
        tamrix_client_create(s_cloud->Host().c_str(), s_cloud->HttpPort(), false);
    ASSERT_NE(client, 0u);
    ASSERT_EQ(Login(client, *s_cloud).result, 0);
    struct Case {
        const char* name;
        devcloudtest::DevCloudFault fault;
        int result;
    };
    // Aims at GetServerConfig alone and fires once, so each fault meets exactly the request made
    // for it.
    auto fault = [](int code, int httpStatus, int delayMs, bool hang, bool drop) {
        devcloudtest::DevCloudFault f;
        f.group = "smbClient";
        f.operation = "GetServerConfig";
        f.code = code;
        f.httpStatus = httpStatus;
        f.delayMs = delayMs;
        f.hang = hang;
        f.drop = drop;
        f.times = 1;
        return f;
    };
    const Case cases[] = {
        {"business code", fault(10013, 0, 0, false, false), 5},
        {"forced logout", fault(10003, 0, 0, false, false), 8},
        {"http status", fault(0, 500, 0, false, false), 1},
        {"late answer", fault(0, 0, 2500, false, false), 1},
        {"hang", fault(0, 0, 0, true, false), 1},
        {"dropped connection", fault(0, 0, 0, false, true), 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(s_cloud->InjectFault(c.fault)) << c.name;
        // The timeout is 1 instead of the usual 10, so the answer delayed by 2500 ms comes too
        // late and the hanging request ends quickly.
        EXPECT_EQ(ServerConfig(client, 1), c.result) << c.name;
        // Removes a fault that was not used up, so it can't spill over into the next case.
        ASSERT_TRUE(s_cloud->ClearFaults());
    }
    // The same client still works without a new login. The injected 10003 was only an answer and
    // did not end the session, and the hang and the dropped connection left the client usable.
    EXPECT_EQ(ServerConfig(client), 0);
    tamrix_client_destroy(client);
}

}  // namespace
