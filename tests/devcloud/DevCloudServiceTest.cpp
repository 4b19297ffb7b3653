// devcloud as a process, through its HTTP and HTTPS ports and its control API.
#include <gtest/gtest.h>

#include <ZRSecurity.h>
#include <tamrix/Signature.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <chrono>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <thread>
#include <vector>

#include "DayEdgeWait.h"
#include "DevCloudFixture.h"
#include "LocalNoonZone.h"
#include "RawHttpConnection.h"
#include "RawTlsConnection.h"
#include "SignedTestClient.h"

namespace devcloudtest {
namespace {

std::string Md5(const std::string& s) {
    return ZRSecurity::Md5Digest(s.data(), static_cast<int>(s.size()));
}

// A fault on one API; the test sets what it does.
DevCloudFault FaultOn(const std::string& group, const std::string& operation) {
    DevCloudFault f;
    f.group = group;
    f.operation = operation;
    return f;
}

// One of a listener's ("http", "https") traffic counts (-1 when the control API fails).
long long ListenerTraffic(DevCloudFixture& cloud, const char* listener, const char* count) {
    std::string text;
    if (cloud.Control("GET", "/_control/traffic", "", &text) != 200) {
        return -1;
    }
    vtl::Json::Value v;
    std::unique_ptr<vtl::Json::CharReader> reader(vtl::Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &v, nullptr)) {
        return -1;
    }
    return v[listener][count].asInt64();
}

// Waits (up to a minute) until done() holds.
bool EventuallyTrue(const std::function<bool()>& done) {
    for (int wait = 0; wait < 6000; ++wait) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class DevCloudServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_cloud = new DevCloudFixture(); }
    static void TearDownTestSuite() {
        delete s_cloud;
        s_cloud = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_cloud->Started()) << s_cloud->StartError();
        ASSERT_TRUE(s_cloud->ClearFaults());
    }

    static SignedTestClient PreLoginClient() {
        SignedTestClient c(s_cloud->Host(), s_cloud->HttpPort());
        c.SetAuth("default\\" + s_cloud->PreLoginIdentity(), s_cloud->PreLoginKey());
        return c;
    }

    struct Login {
        std::string sessionId, uuid, token;
    };
    // Logs the demo account in on the client and switches it to the session's identity.
    static Login LogIn(SignedTestClient& c) {
        c.SetAuth("account\\" + s_cloud->DemoAccount(), Md5(s_cloud->DemoPassword()));
        c.SetSession("");
        ApiReply r = c.Post("smbAccount", "LoginAccount");
        EXPECT_EQ(r.Code(), 10000) << r.body;
        Login l{r.json["data"]["sessionId"].asString(), r.json["data"]["uuid"].asString(),
                r.json["data"]["token"].asString()};
        c.SetAuth("uuid\\" + l.uuid, l.token);
        c.SetSession(l.sessionId);
        return l;
    }

    static void ExpectServing() {
        SignedTestClient c = PreLoginClient();
        ApiReply r = c.Post("smbClient", "LatestVersion", R"({"clientType":"PC"})");
        EXPECT_EQ(r.httpStatus, 200);
        EXPECT_EQ(r.Code(), 10000) << r.body;
    }

    // Bytes the HTTP listener has read from its clients so far (-1 when the control API fails).
    static long long HttpBytesRead() { return HttpTraffic("bytesRead"); }
    // One of the HTTP listener's traffic counts (-1 when the control API fails).
    static long long HttpTraffic(const char* count) { return ListenerTraffic(*s_cloud, "http", count); }
    // Waits (up to a minute) until done() holds.
    static bool Eventually(const std::function<bool()>& done) { return EventuallyTrue(done); }

    static DevCloudFixture* s_cloud;
};

DevCloudFixture* DevCloudServiceTest::s_cloud = nullptr;

struct BadInputCase {
    const char* name;
    const char* group;
    const char* operation;
    std::string body;
    SignedTestClient::Tweaks tweaks;
    int httpStatus;
    int code;
};

TEST_F(DevCloudServiceTest, BadInputIsRefusedAndServiceGoesOn) {
    SignedTestClient::Tweaks unsignedCall;
    unsignedCall.unsigned_ = true;
    SignedTestClient::Tweaks wrongSignature;
    wrongSignature.signature =
        tamrix::SignRequest("not-the-key", "POST", "/api/smbClient/LatestVersion", "1", "2", "{}");
    SignedTestClient::Tweaks staleTime;
    staleTime.timestamp = "1000000000";
    SignedTestClient::Tweaks badTime;
    badTime.timestamp = "12ab";
    const std::vector<BadInputCase> cases = {
        {"malformed JSON", "smbClient", "LatestVersion", "{\"clientType\": ", {}, 200, 10001},
        {"JSON that is not an object", "smbClient", "LatestVersion", "[1,2]", {}, 200, 10001},
        {"empty body", "smbClient", "LatestVersion", "", {}, 200, 10001},
        {"wrongly typed field",
         "smbAccount",
         "GetImageCode",
         R"({"height":"40","width":100})",
         {},
         200,
         10001},
        {"missing field", "smbAccount", "GetImageCode", R"({"height":40})", {}, 200, 10001},
        {"unknown API", "smbNothing", "DoNothing", "{}", {}, 404, 10404},
        {"unknown operation", "smbAccount", "Nope", "{}", {}, 404, 10404},
        {"unsigned", "smbClient", "LatestVersion", R"({"clientType":"PC"})", unsignedCall, 200, 10006},
        {"wrong signature", "smbClient", "LatestVersion", R"({"clientType":"PC"})", wrongSignature, 200,
         10006},
        {"stale timestamp", "smbClient", "LatestVersion", R"({"clientType":"PC"})", staleTime, 200, 10007},
        {"malformed timestamp", "smbClient", "LatestVersion", R"({"clientType":"PC"})", badTime, 200, 10007},
        {"session API without a session",
         "smbClient",
         "GetServerConfig",
         R"({"configVersion":""})",
         {},
         200,
         10005},
        {"oversize body", "smbClient", "LatestVersion", std::string(1100 * 1024, ' '), {}, 413, 10413},
    };
    for (const BadInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        SignedTestClient client = PreLoginClient();
        ApiReply r = client.Post(c.group, c.operation, c.body, c.tweaks);
        EXPECT_EQ(r.httpStatus, c.httpStatus) << r.body;
        EXPECT_EQ(r.Code(), c.code) << r.body;
        ExpectServing();
    }
}

// Tests with devcloud run at a local noon: at any UTC moment the zone's clock reads 12:xx,
// so devcloud's day filled up to "now" has half of it behind (just after midnight it had none).
TEST(LocalNoonZoneTest, EveryHourOfTheDayReadsNoon) {
    const std::string saved = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
    const std::time_t midnight = 1797465600;  // 2026-12-17 00:00:00 UTC
    for (const int minute : {0, 22, 59, 11 * 60 + 59, 12 * 60, 12 * 60 + 1, 23 * 60 + 59}) {
        const std::time_t moment = midnight + minute * 60 + 7;
        const std::string zone = LocalNoonZone(moment);
        setenv("TZ", zone.c_str(), 1);
        tzset();
        std::tm local{};
        ASSERT_NE(localtime_r(&moment, &local), nullptr);
        EXPECT_EQ(local.tm_hour, 12) << zone << " at UTC minute " << minute;
        EXPECT_EQ(local.tm_min, minute % 60) << zone;
        EXPECT_EQ(local.tm_isdst, 0) << zone;
    }
    setenv("TZ", saved.c_str(), 1);
    tzset();
    // This test's own zone was set so before main, and devcloud and the program inherit it.
    EXPECT_EQ(saved.rfind("TST", 0), 0u) << saved;
}

// A test that keeps the zone it names waits out that zone's midnight: from 90 s before it to
// 90 s after it, until 90 s of the new day have passed; days of 23 and 25 hours as they are.
TEST(DayEdgeWaitTest, WaitsOutMidnightInTheZoneNamed) {
    const std::string saved = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    struct Row {
        const char* local;
        std::time_t moment;
        int wait;
    };
    const Row rows[] = {
        {"2026-12-17 12:00:00", 1797505200, 0},     {"2026-12-17 23:58:29", 1797548309, 0},
        {"2026-12-17 23:58:30", 1797548310, 180},   {"2026-12-17 23:58:31", 1797548311, 179},
        {"2026-12-18 00:00:00", 1797548400, 90},    {"2026-12-18 00:01:29", 1797548489, 1},
        {"2026-12-18 00:01:30", 1797548490, 0},     {"2026-03-28 23:59:00 (before 23 h)", 1774738740, 150},
        {"2026-03-29 00:00:30 (23 h)", 1774738830, 60}, {"2026-03-29 23:59:00 (23 h)", 1774821540, 150},
        {"2026-10-25 12:00:00 (25 h)", 1792926000, 0},  {"2026-10-25 23:59:30 (25 h)", 1792969170, 120},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DayEdgeWait(row.moment, 90), row.wait) << row.local;
    }
    setenv("TZ", saved.c_str(), 1);
    tzset();
}

// A devcloud that ends before its ready line fails the fixture's start at once, saying so, and
// not only once the start's limit (minutes, for a loaded machine) is over.
TEST(DevCloudFixtureStartTest, DevCloudThatEndsFailsTheStartAtOnce) {
    DevCloudFixture cloud({"--no-such-option"});
    EXPECT_FALSE(cloud.Started());
    EXPECT_NE(cloud.StartError().find("ended before it reported ready"), std::string::npos) << cloud.StartError();
}

TEST_F(DevCloudServiceTest, ReusedNonceIsRefused) {
    SignedTestClient c = PreLoginClient();
    SignedTestClient::Tweaks sameNonce;
    sameNonce.nonce = devcloud::RandomHex(16);
    EXPECT_EQ(c.Post("smbClient", "LatestVersion", R"({"clientType":"PC"})", sameNonce).Code(), 10000);
    EXPECT_EQ(c.Post("smbClient", "LatestVersion", R"({"clientType":"PC"})", sameNonce).Code(), 10007);
}

TEST_F(DevCloudServiceTest, WrongPasswordOrUnknownAccountIs10002) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {s_cloud->DemoAccount(), Md5("not the password")},
        {"nobody-here", Md5(s_cloud->DemoPassword())},
        {s_cloud->DemoAccount(), s_cloud->DemoPassword()},  // the clear password is not the key
    };
    for (const auto& [account, key] : cases) {
        SignedTestClient c(s_cloud->Host(), s_cloud->HttpPort());
        c.SetAuth("account\\" + account, key);
        EXPECT_EQ(c.Post("smbAccount", "LoginAccount").Code(), 10002) << account;
    }
}

TEST_F(DevCloudServiceTest, LoginGivesASessionForSignedCallsUntilLogout) {
    SignedTestClient c(s_cloud->Host(), s_cloud->HttpPort());
    const Login l = LogIn(c);
    EXPECT_FALSE(l.sessionId.empty());
    EXPECT_FALSE(l.token.empty());

    ApiReply config = c.Post("smbClient", "GetServerConfig", R"({"configVersion":""})");
    ASSERT_EQ(config.Code(), 10000) << config.body;
    bool sawOpen = false;
    for (const auto& s : config.json["data"]["servers"]) {
        if (s["service"].asString() == "open") {
            sawOpen = true;
            EXPECT_EQ(s["host"].asString(), "127.0.0.1");
            EXPECT_EQ(s["port"].asInt(), s_cloud->HttpPort());
        }
    }
    EXPECT_TRUE(sawOpen) << config.body;

    // The session's key is needed: the pre-login key does not sign for the session.
    SignedTestClient other(s_cloud->Host(), s_cloud->HttpPort());
    other.SetAuth("uuid\\" + l.uuid, s_cloud->PreLoginKey());
    other.SetSession(l.sessionId);
    EXPECT_EQ(other.Post("smbClient", "GetServerConfig", R"({"configVersion":""})").Code(), 10006);

    EXPECT_EQ(c.Post("smbAccount", "Logout").Code(), 10000);
    EXPECT_EQ(c.Post("smbClient", "GetServerConfig", R"({"configVersion":""})").Code(), 10005);
}

TEST_F(DevCloudServiceTest, EndedSessionAnswersTheChosenCode) {
    for (int code : {10003, 10005}) {
        SCOPED_TRACE(code);
        SignedTestClient c(s_cloud->Host(), s_cloud->HttpPort());
        const Login l = LogIn(c);
        ASSERT_TRUE(s_cloud->EndSession(l.sessionId, code));
        EXPECT_EQ(c.Post("smbClient", "GetServerConfig", R"({"configVersion":""})").Code(), code);
        EXPECT_EQ(c.Post("smbAccount", "Logout").Code(), code);
    }
    EXPECT_FALSE(s_cloud->EndSession("no-such-session", 10003));
}

TEST_F(DevCloudServiceTest, InjectedFaultsOfEveryKind) {
    const std::string op = "LatestVersion";
    const std::string body = R"({"clientType":"PC"})";
    {
        SCOPED_TRACE("business code, once");
        DevCloudFault f = FaultOn("smbClient", op);
        f.code = 10013;
        f.times = 1;
        ASSERT_TRUE(s_cloud->InjectFault(f));
        SignedTestClient c = PreLoginClient();
        EXPECT_EQ(c.Post("smbClient", op, body).Code(), 10013);
        EXPECT_EQ(c.Post("smbClient", op, body).Code(), 10000);
    }
    {
        SCOPED_TRACE("HTTP status until cleared");
        DevCloudFault f = FaultOn("smbClient", op);
        f.httpStatus = 503;
        ASSERT_TRUE(s_cloud->InjectFault(f));
        SignedTestClient c = PreLoginClient();
        EXPECT_EQ(c.Post("smbClient", op, body).httpStatus, 503);
        EXPECT_EQ(c.Post("smbClient", op, body).httpStatus, 503);
        ASSERT_TRUE(s_cloud->ClearFaults());
        EXPECT_EQ(c.Post("smbClient", op, body).Code(), 10000);
    }
    {
        SCOPED_TRACE("delay, then the normal answer");
        DevCloudFault f = FaultOn("smbClient", op);
        f.delayMs = 200;
        f.times = 1;
        ASSERT_TRUE(s_cloud->InjectFault(f));
        SignedTestClient c = PreLoginClient();
        EXPECT_EQ(c.Post("smbClient", op, body).Code(), 10000);
    }
    {
        SCOPED_TRACE("dropped connection");
        DevCloudFault f = FaultOn("smbClient", op);
        f.drop = true;
        f.times = 1;
        ASSERT_TRUE(s_cloud->InjectFault(f));
        SignedTestClient c = PreLoginClient();
        ApiReply r = c.Post("smbClient", op, body);
        EXPECT_TRUE(r.httpStatus == 0 || r.json.isNull()) << r.httpStatus << " " << r.body;
        EXPECT_EQ(PreLoginClient().Post("smbClient", op, body).Code(), 10000);
    }
    {
        SCOPED_TRACE("hang until the client gives up");
        DevCloudFault f = FaultOn("smbClient", op);
        f.hang = true;
        ASSERT_TRUE(s_cloud->InjectFault(f));
        SignedTestClient c = PreLoginClient();
        c.Timeouts(1);
        EXPECT_EQ(c.Post("smbClient", op, body).httpStatus, 0);
        // Other operations are still served meanwhile.
        EXPECT_EQ(c.Post("smbAccount", "GetLoginQRCode", R"({"qrType":"login","clientId":"x"})").Code(),
                  10000);
        ASSERT_TRUE(s_cloud->ClearFaults());
        ExpectServing();
    }
}

TEST_F(DevCloudServiceTest, FaultRequestsAreChecked) {
    std::string answer;
    EXPECT_EQ(s_cloud->Control("POST", "/_control/faults", R"({"group":"smbClient"})", &answer), 400)
        << answer;
    EXPECT_EQ(
        s_cloud->Control("POST", "/_control/faults", R"({"group":"a","operation":"b","code":1,"hang":true})"),
        400);
    EXPECT_EQ(s_cloud->Control("POST", "/_control/faults", "not json"), 400);
    EXPECT_EQ(s_cloud->Control("POST", "/_control/sessions/end", R"({"sessionId":"x","code":1})"), 400);
    EXPECT_EQ(s_cloud->Control("GET", "/_control/nothing", ""), 404);
}

TEST_F(DevCloudServiceTest, ControlApiNeedsTheToken) {
    httplib::Client c(s_cloud->Host(), s_cloud->HttpPort());
    auto none = c.Get("/_control/journal");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 403);
    auto wrong = c.Get("/_control/journal", {{"X-Control-Token", "wrong"}});
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    // Not on the HTTPS port at all.
    httplib::Client tls("https://" + s_cloud->Host() + ":" + std::to_string(s_cloud->HttpsPort()));
    tls.set_ca_cert_path(s_cloud->CaFile().c_str());
    auto overTls = tls.Get("/_control/journal", {{"X-Control-Token", s_cloud->ControlToken()}});
    ASSERT_TRUE(overTls);
    EXPECT_EQ(overTls->status, 404);
}

TEST_F(DevCloudServiceTest, JournalRecordsCallsWithSecretsMasked) {
    ASSERT_TRUE(s_cloud->ClearJournal());
    SignedTestClient c = PreLoginClient();
    ASSERT_EQ(
        c.Post("smbAccount", "GetLoginQRCode", R"({"qrType":"login","clientId":"pc-1","password":"hunter2"})")
            .Code(),
        10000);
    SignedTestClient s(s_cloud->Host(), s_cloud->HttpPort());
    const Login l = LogIn(s);

    const std::vector<DevCloudCall> calls = s_cloud->Journal();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].group, "smbAccount");
    EXPECT_EQ(calls[0].operation, "GetLoginQRCode");
    EXPECT_EQ(calls[0].body["clientId"].asString(), "pc-1");
    EXPECT_EQ(calls[0].body["password"].asString(), "***");
    EXPECT_EQ(calls[0].code, 10000);
    EXPECT_GT(calls[0].timeMs, 0);
    EXPECT_EQ(calls[1].operation, "LoginAccount");

    s.Post("smbClient", "GetServerConfig", R"({"configVersion":""})");
    const std::vector<DevCloudCall> after = s_cloud->Journal();
    ASSERT_EQ(after.size(), 3u);
    // The session is told apart by its fingerprint; its id shows nowhere in the journal.
    EXPECT_EQ(after[2].session, "***");
    EXPECT_EQ(after[2].sessionFingerprint, DevCloudFixture::SessionFingerprint(l.sessionId));
    EXPECT_EQ(after[0].session, "");
    EXPECT_EQ(after[0].sessionFingerprint, "");
    std::string text;
    ASSERT_EQ(s_cloud->Control("GET", "/_control/journal", "", &text), 200);
    EXPECT_EQ(text.find(l.sessionId), std::string::npos) << text;

    ASSERT_TRUE(s_cloud->ClearJournal());
    EXPECT_TRUE(s_cloud->Journal().empty());
}

TEST_F(DevCloudServiceTest, ImageCodeChecksOnce) {
    SignedTestClient c = PreLoginClient();
    // The picture is an SVG that shows the code.
    auto fetch = [&](std::string* id, std::string* code) {
        ApiReply img = c.Post("smbAccount", "GetImageCode", R"({"height":40,"width":120})");
        ASSERT_EQ(img.Code(), 10000) << img.body;
        std::string svg;
        ASSERT_TRUE(tamrix::Base64Decode(img.json["data"]["imageData"].asString(), &svg));
        const size_t end = svg.find("</text>");
        ASSERT_TRUE(end != std::string::npos && end >= 4) << svg;
        *code = svg.substr(end - 4, 4);
        ASSERT_EQ(code->find_first_not_of("0123456789"), std::string::npos) << svg;
        *id = img.json["data"]["imageId"].asString();
    };
    auto check = [&](const std::string& id, const std::string& code) {
        return c
            .Post("smbAccount", "CheckImageCode",
                  R"({"imageId":")" + id + R"(","scene":"Login","code":")" + code + R"("})")
            .Code();
    };
    std::string id, code;
    ASSERT_NO_FATAL_FAILURE(fetch(&id, &code));
    EXPECT_EQ(check(id, code), 10000);
    EXPECT_EQ(check(id, code), 30030);  // used up

    ASSERT_NO_FATAL_FAILURE(fetch(&id, &code));
    EXPECT_EQ(check(id, code == "0000" ? "1111" : "0000"), 30030);
    EXPECT_EQ(check(id, code), 30030);  // a failed check uses the code up too
    EXPECT_EQ(check("unknown-id", "1234"), 30030);
}

TEST_F(DevCloudServiceTest, QrCodeAndLatestVersionFromTheFixture) {
    SignedTestClient c = PreLoginClient();
    ApiReply qr = c.Post("smbAccount", "GetLoginQRCode", R"({"qrType":"login","clientId":"pc-1"})");
    ASSERT_EQ(qr.Code(), 10000);
    const std::string id = qr.json["data"]["qrId"].asString();
    EXPECT_NE(qr.json["data"]["qrContent"].asString().find(id), std::string::npos);
    EXPECT_EQ(
        c.Post("smbAccount", "CheckLoginQRCode", R"({"qrId":")" + id + R"("})").json["data"]["qrStatus"],
        "waiting");
    EXPECT_EQ(c.Post("smbAccount", "CheckLoginQRCode", R"({"qrId":"unknown"})").json["data"]["qrStatus"],
              "expired");

    ApiReply v = c.Post("smbClient", "LatestVersion", R"({"clientType":"PC"})");
    ASSERT_EQ(v.Code(), 10000);
    // Exactly the table's response fields.
    EXPECT_EQ(v.json["data"].getMemberNames(),
              (std::vector<std::string>{"detail", "force", "sha256", "signature", "url", "version"}));
    EXPECT_TRUE(v.json["data"]["force"].isInt());
}

TEST_F(DevCloudServiceTest, HttpsWithTheTestCa) {
    SignedTestClient c(s_cloud->Host(), s_cloud->HttpsPort(), s_cloud->CaFile());
    const Login l = LogIn(c);
    EXPECT_FALSE(l.sessionId.empty());
    EXPECT_EQ(c.Post("smbClient", "GetServerConfig", R"({"configVersion":""})").Code(), 10000);

    // Also by name: the certificate holds localhost.
    SignedTestClient byName("localhost", s_cloud->HttpsPort(), s_cloud->CaFile());
    byName.SetAuth("default\\" + s_cloud->PreLoginIdentity(), s_cloud->PreLoginKey());
    EXPECT_EQ(byName.Post("smbClient", "LatestVersion", R"({"clientType":"PC"})").Code(), 10000);

    // Without the test CA the certificate is not trusted.
    httplib::Client untrusting("https://" + s_cloud->Host() + ":" + std::to_string(s_cloud->HttpsPort()));
    untrusting.set_ca_cert_path("/nonexistent-ca.pem");
    untrusting.enable_server_certificate_verification(true);
    EXPECT_FALSE(untrusting.Post("/api/smbClient/LatestVersion", "{}", "application/json"));
}

TEST_F(DevCloudServiceTest, ServesManyClientsAtOnce) {
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            SignedTestClient c(s_cloud->Host(), s_cloud->HttpPort());
            const Login l = LogIn(c);
            for (int i = 0; i < 10; ++i) {
                if (c.Post("smbClient", "GetServerConfig", R"({"configVersion":""})").Code() == 10000) {
                    ++ok;
                }
            }
            c.Post("smbAccount", "Logout");
            (void)l;
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(ok.load(), 80);
}

// A call still hanging in devcloud does not keep it from stopping.
TEST(DevCloudLifecycleTest, StopsCleanlyWithAHangingCall) {
    DevCloudFixture cloud({"--https-port", "-1"});
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    EXPECT_EQ(cloud.HttpsPort(), 0);  // no HTTPS listener
    DevCloudFault f = FaultOn("smbClient", "LatestVersion");
    f.hang = true;
    ASSERT_TRUE(cloud.InjectFault(f));
    SignedTestClient c(cloud.Host(), cloud.HttpPort());
    c.SetAuth("default\\" + cloud.PreLoginIdentity(), cloud.PreLoginKey());
    c.Timeouts(1);
    EXPECT_EQ(c.Post("smbClient", "LatestVersion", R"({"clientType":"PC"})").httpStatus, 0);
    EXPECT_TRUE(cloud.Stop());
}

// A generated organisation loads beside the demo data.
TEST(DevCloudLifecycleTest, StartsWithAGeneratedOrganisation) {
    DevCloudFixture cloud({"--generate-channels", "20000", "--generate-depts", "300"});
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    SignedTestClient c(cloud.Host(), cloud.HttpPort());
    c.SetAuth("default\\" + cloud.PreLoginIdentity(), cloud.PreLoginKey());
    EXPECT_EQ(c.Post("smbClient", "LatestVersion", R"({"clientType":"PC"})").Code(), 10000);
    EXPECT_TRUE(cloud.Stop());
}

TEST(DevCloudLifecycleTest, BadCommandLineOrFixtureIsReported) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--no-such-option"}, {"--fixture", "/nonexistent/demo.json"}}) {
        DevCloudFixture cloud(args);
        EXPECT_FALSE(cloud.Started()) << args[0];
        EXPECT_FALSE(cloud.StartError().empty());
    }
}

// Calls without a session take small bodies only: one over the small limit is refused with 413
// before it is read, one within it is served; a session's call keeps the listener's limit.
TEST_F(DevCloudServiceTest, CallsWithoutASessionTakeSmallBodiesOnly) {
    SignedTestClient session(s_cloud->Host(), s_cloud->HttpPort());
    LogIn(session);
    // Valid JSON of the given size: the call's field padded with spaces.
    auto bodyOf = [](const char* field, size_t size) {
        std::string body = std::string("{\"") + field + "\":\"\"}";
        return body.insert(1, size - body.size(), ' ');
    };
    struct Case {
        const char* name;
        SignedTestClient* client;
        const char* group;
        const char* operation;
        const char* field;
        size_t size;
        int httpStatus;
    };
    SignedTestClient preLogin = PreLoginClient();
    SignedTestClient account(s_cloud->Host(), s_cloud->HttpPort());
    account.SetAuth("account\\" + s_cloud->DemoAccount(), Md5(s_cloud->DemoPassword()));
    const Case cases[] = {
        {"pre-login, within", &preLogin, "smbClient", "LatestVersion", "clientType", 4096, 200},
        {"pre-login, over", &preLogin, "smbClient", "LatestVersion", "clientType", 4097, 413},
        {"sign-in, over", &account, "smbAccount", "LoginAccount", "x", 5000, 413},
        {"session, large", &session, "smbClient", "GetServerConfig", "configVersion", 200 * 1000, 200},
    };
    for (const Case& c : cases) {
        const ApiReply r = c.client->Post(c.group, c.operation, bodyOf(c.field, c.size));
        EXPECT_EQ(r.httpStatus, c.httpStatus) << c.name << ": " << r.body;
    }
    ExpectServing();
}

// Sixteen clients signing heads with the public pre-login identity (the signature is checked
// only with the body) that send bodies as slowly as they may and start again when closed do
// not hold the body places: a signed-in caller whose body comes after its head is still
// answered. Large bodies at 70 KB/s (above the least pace) are refused before they are read;
// small ones trickled until they are cut hold only the few places kept for such callers.
TEST_F(DevCloudServiceTest, PreLoginBodiesLeaveRoomForASessionsSplitBody) {
    std::signal(SIGPIPE, SIG_IGN);
    SignedTestClient session(s_cloud->Host(), s_cloud->HttpPort());
    const Login login = LogIn(session);
    struct Case {
        const char* name;
        size_t declared;
        size_t piece;  // sent every pauseMs
        int pauseMs;
    };
    const Case cases[] = {
        {"large bodies at 70 KB/s", 1000 * 1000, 14 * 1000, 200},
        {"small bodies trickled", 4096, 64, 50},
    };
    const int port = s_cloud->HttpPort();
    const std::string preLoginIdentity = "default\\" + s_cloud->PreLoginIdentity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr int kPaced = 16;
        std::atomic<bool> stop{false};
        std::atomic<int> heads{0};
        std::vector<std::thread> paced;
        for (int i = 0; i < kPaced; ++i) {
            paced.emplace_back([&] {
                const std::string piece(c.piece, ' ');
                while (!stop) {
                    rawhttp::RawHttpConnection connection(port);
                    const std::string head = SignedHead(preLoginIdentity, "not-the-key", "",
                                                        "/api/smbClient/LatestVersion", "", c.declared);
                    if (!connection.Send(head)) {
                        continue;
                    }
                    ++heads;
                    for (size_t sent = 0; !stop && sent < c.declared && connection.Send(piece);
                         sent += piece.size()) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
                    }
                }
            });
        }
        for (int wait = 0; wait < 3000 && heads < kPaced; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GE(heads.load(), kPaced);
        // The body is sent once devcloud has taken it in (100 Continue), so that it needs a place.
        constexpr int kProbes = 5;
        int answered = 0;
        for (int i = 0; i < kProbes; ++i) {
            const std::string body = R"({"configVersion":""})";
            rawhttp::RawHttpConnection probe(port);
            ASSERT_TRUE(probe.Send(SignedHead("uuid\\" + login.uuid, login.token, login.sessionId,
                                              "/api/smbClient/GetServerConfig", body, body.size(),
                                              "Expect: 100-continue\r\nConnection: close\r\n")));
            const int first = probe.ReadStatus();
            if (first == 100 && probe.Send(body) && probe.ClosedByServer()) {
                answered += probe.Received().find("\r\n\r\nHTTP/1.1 200 ") != std::string::npos &&
                            probe.Received().find("\"code\":10000") != std::string::npos;
            }
        }
        stop = true;
        for (auto& t : paced) {
            t.join();
        }
        EXPECT_EQ(answered, kProbes) << "split bodies of a session answered";
    }
    ExpectServing();
}

// Sixteen clients signing in at once, each sending its small body in a write after its head
// (the heads of all sixteen out before any body), are all signed in, round after round: more
// bodies are under way than the places kept for sign-ins, and each that comes promptly is read
// without one. Bounded: 16 x 10 sign-ins, each answered within the connection's 30 s.
TEST_F(DevCloudServiceTest, ConcurrentSignInsWithSplitBodiesAllSucceed) {
    std::signal(SIGPIPE, SIG_IGN);
    constexpr int kClients = 16;
    constexpr int kRounds = 10;
    const int port = s_cloud->HttpPort();
    const std::string identity = "account\\" + s_cloud->DemoAccount();
    const std::string key = Md5(s_cloud->DemoPassword());
    std::atomic<int> signedIn{0};
    std::atomic<int> busy{0};
    for (int round = 0; round < kRounds; ++round) {
        std::mutex lock;
        std::condition_variable changed;
        int headsOut = 0;
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&] {
                rawhttp::RawHttpConnection c(port);
                const std::string body = "{}";
                const bool sent = c.Send(SignedHead(identity, key, "", "/api/smbAccount/LoginAccount", body,
                                                    body.size(), "Connection: close\r\n"));
                {
                    std::unique_lock<std::mutex> l(lock);
                    ++headsOut;
                    changed.notify_all();
                    changed.wait_for(l, std::chrono::seconds(30), [&] { return headsOut == kClients; });
                }
                if (!sent || !c.Send(body) || c.ReadStatus() != 200 || !c.ClosedByServer()) {
                    return;
                }
                signedIn += c.Received().find("\"code\":10000") != std::string::npos;
                busy += c.Received().find("\"code\":10013") != std::string::npos;
            });
        }
        for (auto& t : clients) {
            t.join();
        }
    }
    EXPECT_EQ(signedIn.load(), kClients * kRounds);
    EXPECT_EQ(busy.load(), 0);
    ExpectServing();
}

// A hostile flood of pre-login heads whose small bodies never come whole is still refused: the
// connections beyond the places kept for such bodies are answered busy (the cloud's "try again
// later", not devcloud's fault code) once their body's short wait is over, and a signed-in
// caller's call is answered meanwhile.
TEST_F(DevCloudServiceTest, HostilePreLoginFloodIsAnsweredBusy) {
    std::signal(SIGPIPE, SIG_IGN);
    constexpr int kFlood = 16;
    const int port = s_cloud->HttpPort();
    const std::string preLoginIdentity = "default\\" + s_cloud->PreLoginIdentity();
    std::vector<std::unique_ptr<rawhttp::RawHttpConnection>> flood;
    for (int i = 0; i < kFlood; ++i) {
        flood.push_back(std::make_unique<rawhttp::RawHttpConnection>(port));
        ASSERT_TRUE(flood.back()->Send(SignedHead(preLoginIdentity, "not-the-key", "",
                                                  "/api/smbClient/LatestVersion", "", 4096) +
                                       "{"));
    }
    SignedTestClient session(s_cloud->Host(), s_cloud->HttpPort());
    LogIn(session);
    EXPECT_EQ(session.Post("smbClient", "GetServerConfig", R"({"configVersion":""})").Code(), 10000);
    int busy = 0;
    for (auto& c : flood) {
        if (c->ReadStatus() == 200) {
            const std::string& answer = c->Received();
            busy += answer.find("\"code\":10013") != std::string::npos &&
                    answer.find("busy") != std::string::npos;
            EXPECT_EQ(answer.find("10500"), std::string::npos) << answer;
        }
        c->ClosedByServer();
    }
    // At most 4 hold the places kept for such bodies (cut at their deadline); the rest are busy.
    EXPECT_GE(busy, kFlood - 4);
    ExpectServing();
}

// Sign-ins whose small body waits for a place (the places kept for bodies of callers without a
// session all held) while 40 connections come that send a whole head (a request head takes a
// place only once whole) are each answered, signed in or busy (the cloud's 10013), never closed
// without an answer nor, over TLS, ended with an alert: a connection that gives way while it
// waits for its body
// keeps its socket whole, goes on waiting and answers in full before it closes.
// cloud: the devcloud to ask; tls: its HTTPS listener, else its HTTP one.
template <typename Connection>
void ExpectWaitingSignInsAnswered(DevCloudFixture& cloud, bool tls) {
    std::signal(SIGPIPE, SIG_IGN);
    constexpr int kHolders = 4;  // the places kept for bodies of callers without a session
    constexpr int kSignIns = 12;
    constexpr int kHeadsOnly = 40;
    const int port = tls ? cloud.HttpsPort() : cloud.HttpPort();
    const char* listener = tls ? "https" : "http";
    auto traffic = [&](const char* count) { return ListenerTraffic(cloud, listener, count); };
    const std::string preLoginIdentity = "default\\" + cloud.PreLoginIdentity();
    const long long pushedBefore = traffic("pushedOutConnections");
    ASSERT_GE(pushedBefore, 0);

    // Every connection made first (over TLS: its handshake done), so that the sign-ins' heads
    // follow the holders' bodies at once.
    std::vector<std::unique_ptr<Connection>> holders;
    for (int i = 0; i < kHolders; ++i)
        holders.push_back(std::make_unique<Connection>(port));
    std::vector<std::unique_ptr<Connection>> signIns;
    for (int i = 0; i < kSignIns; ++i)
        signIns.push_back(std::make_unique<Connection>(port));
    for (auto& holder : holders) {
        ASSERT_TRUE(holder->Send(SignedHead(preLoginIdentity, "not-the-key", "", "/api/smbClient/LatestVersion", "",
                                            4096) +
                                 "{"));
    }
    ASSERT_TRUE(EventuallyTrue([&] { return traffic("readingBodies") >= kHolders; }));

    const std::string identity = "account\\" + cloud.DemoAccount();
    const std::string key = Md5(cloud.DemoPassword());
    const std::string body = "{}";
    for (auto& signIn : signIns) {
        ASSERT_TRUE(
            signIn->Send(SignedHead(identity, key, "", "/api/smbAccount/LoginAccount", body, body.size(),
                                    "Connection: close\r\n")));
    }
    // Every sign-in's head is in: it waits for its body or reads it, or the server has ended it
    // (answered busy, or its body's time is over). A holder reads its body until the server
    // ends it (its time over, on a loaded machine), and a place it leaves may go to a sign-in:
    // those still reading are told apart by whether the server has ended them.
    auto heardFrom = [](const std::vector<std::unique_ptr<Connection>>& connections) {
        long long heard = 0;
        for (const auto& c : connections)
            heard += c->HeardFromServer();
        return heard;
    };
    ASSERT_TRUE(EventuallyTrue([&] {
        const long long holdersReading = kHolders - heardFrom(holders);
        const long long signInsEnded = heardFrom(signIns);
        return traffic("waitingBodies") + traffic("readingBodies") - holdersReading + signInsEnded >= kSignIns;
    }));

    std::vector<std::unique_ptr<Connection>> headsOnly;
    for (int i = 0; i < kHeadsOnly; ++i) {
        headsOnly.push_back(std::make_unique<Connection>(port));
        headsOnly.back()->Send("POST /api/smbAccount/LoginAccount HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n");
    }
    // The newcomers are in once one of the waiting sign-ins has given way to them (on a loaded
    // machine the bodies below could otherwise come before the server meets a newcomer).
    ASSERT_TRUE(EventuallyTrue([&] { return traffic("pushedOutConnections") > pushedBefore; }));
    int signedIn = 0;
    int busy = 0;
    int unanswered = 0;
    for (auto& c : signIns) {
        c->Send(body);  // refused once the connection is closed: its answer may be there all the same
        if (c->ReadStatus() != 200) {
            ++unanswered;
            continue;
        }
        signedIn += c->Received().find("\"code\":10000") != std::string::npos;
        busy += c->Received().find("\"code\":10013") != std::string::npos;
    }
    EXPECT_EQ(unanswered, 0);
    EXPECT_EQ(signedIn + busy, kSignIns) << signedIn << " signed in, " << busy << " busy";
}

TEST_F(DevCloudServiceTest, SignInsWaitingForABodyPlaceAreAnsweredWhenNewcomersCome) {
    ExpectWaitingSignInsAnswered<rawhttp::RawHttpConnection>(*s_cloud, false);
    ExpectServing();
}

TEST_F(DevCloudServiceTest, SignInsWaitingForABodyPlaceAreAnsweredOverTlsWhenNewcomersCome) {
    ExpectWaitingSignInsAnswered<rawhttp::RawTlsConnection>(*s_cloud, true);
    ExpectServing();
}

// Over TLS with every place held by the bodies of callers without a session (four reading,
// twelve sign-ins waiting for their small bodies): newcomers take the places of waiting
// sign-ins, which are answered in full, signed in or busy (10013), never ended with an alert.
TEST(DevCloudTlsBodyTest, SignInsThatGiveWayOverTlsAreAnsweredInFull) {
    DevCloudFixture cloud({"--max-connections", "16"});
    ASSERT_TRUE(cloud.Started()) << cloud.StartError();
    ExpectWaitingSignInsAnswered<rawhttp::RawTlsConnection>(cloud, true);
}

}  // namespace
}  // namespace devcloudtest

namespace devcloudtest {
namespace {

// An upload far beyond the body cap is refused with 413 on its declared length, and one to the
// control API without the token with 403, before the body is read: devcloud reads the head,
// what came with it and what it drains before closing, never the 384 MiB.
TEST_F(DevCloudServiceTest, OversizeUploadsAreRefusedBeforeTheirBodyIsRead) {
    struct Case {
        const char* name;
        std::string path;
        std::string headers;
        int status;
    };
    const Case cases[] = {
        {"unsigned API call", "/api/smbAccount/LoginAccount", "", 413},
        {"signed-looking API call", "/api/smbClient/GetServerConfig",
         "X-Identity: default%5Cx\r\nX-Timestamp: 1\r\nX-Nonce: n\r\nX-Signature: s\r\n", 413},
        {"control call without the token", "/_control/faults", "", 403},
        {"control call with a wrong token", "/_control/faults", "X-Control-Token: wrong\r\n", 403},
    };
    const size_t kUpload = size_t{384} * 1024 * 1024;
    const long long before = HttpBytesRead();
    ASSERT_GE(before, 0);
    long long bound = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string head =
            "POST " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.headers +
            "Content-Type: application/json\r\nContent-Length: " + std::to_string(kUpload) + "\r\n\r\n";
        const rawhttp::Refusal refusal = rawhttp::UploadOnce(s_cloud->HttpPort(), head, kUpload);
        EXPECT_EQ(refusal.status, c.status);
        EXPECT_TRUE(refusal.closedByServer);
        EXPECT_LT(refusal.sent, kUpload);
        bound += static_cast<long long>(head.size() + 1024 * 1024);
    }
    // The head of each, a read or two beyond it (how much has arrived by then depends on the
    // machine's pace), what was drained before closing (at most 256 KiB; a drain may still be
    // running) and the traffic call's head: a mebibyte each at most, where a server that read the
    // bodies would have taken hundreds.
    EXPECT_LE(HttpBytesRead() - before, bound + 1024);
    ExpectServing();
}

// Forty-eight clients per port that trickle their request heads hold connections, more than the
// 32 a listener keeps; a normal client is still served within its time-out, over HTTP and over
// HTTPS: it waits for a place until the slow heads are past their grace (3 s) and one of them
// gives way.
TEST_F(DevCloudServiceTest, SlowClientsDoNotKeepOthersWaiting) {
    std::vector<std::unique_ptr<rawhttp::RawHttpConnection>> slow;
    for (int port : {s_cloud->HttpPort(), s_cloud->HttpsPort()}) {
        for (int i = 0; i < 48; ++i) {
            slow.push_back(std::make_unique<rawhttp::RawHttpConnection>(port));
            ASSERT_TRUE(
                slow.back()->Send(port == s_cloud->HttpPort() ? "POST /api/smbClient/Latest" : "\x16\x03"));
        }
    }
    SignedTestClient c = PreLoginClient();
    c.Timeouts(15);
    ApiReply r = c.Post("smbClient", "LatestVersion", R"({"clientType":"PC"})");
    EXPECT_EQ(r.httpStatus, 200);
    EXPECT_EQ(r.Code(), 10000) << r.body;
    SignedTestClient tls(s_cloud->Host(), s_cloud->HttpsPort(), s_cloud->CaFile());
    tls.SetAuth("default\\" + s_cloud->PreLoginIdentity(), s_cloud->PreLoginKey());
    tls.Timeouts(15);
    ApiReply overTls = tls.Post("smbClient", "LatestVersion", R"({"clientType":"PC"})");
    EXPECT_EQ(overTls.httpStatus, 200);
    EXPECT_EQ(overTls.Code(), 10000) << overTls.body;
}

// A head of bytes that is not understood is answered 400 and the connection closed: the header
// lines after it, and the request that follows, are never served as requests of their own.
TEST_F(DevCloudServiceTest, BadRequestClosesTheConnection) {
    rawhttp::RawHttpConnection connection(s_cloud->HttpPort());
    ASSERT_TRUE(connection.Send("GETX / HTTP/1.1\r\nX-A: 1\r\nGET /api/nope/Nope HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(connection.ReadStatus(), 400);
    EXPECT_TRUE(connection.ClosedByServer());
    const std::string& all = connection.Received();
    size_t answers = 0;
    for (size_t at = all.find("HTTP/1.1 "); at != std::string::npos; at = all.find("HTTP/1.1 ", at + 1)) {
        ++answers;
    }
    EXPECT_EQ(answers, 1u) << all;
    ExpectServing();
}

// An API call whose signature headers are missing or name no key is answered before its body is
// read, and the connection closed: devcloud reads the head, one read beyond it and what it
// drains, not the body. A well-formed signature is checked once the body is there.
TEST_F(DevCloudServiceTest, UnsignedCallsAreRefusedBeforeTheirBody) {
    const std::string sig = tamrix::SignRequest("k", "POST", "/", "1", "n", "");
    struct Case {
        const char* name;
        std::string headers;
        int code;
    };
    const Case cases[] = {
        {"no signature headers", "", 10006},
        {"a signature that cannot be one",
         "X-Identity: default%5C" + s_cloud->PreLoginIdentity() + "\r\nX-Timestamp: 1\r\nX-Nonce: n\r\n"
         "X-Signature: s\r\n", 10006},
        {"an identity that names no key",
         "X-Identity: someone%5Cx\r\nX-Timestamp: 1\r\nX-Nonce: n\r\nX-Signature: " + sig + "\r\n", 10006},
        {"a session nobody holds",
         "X-Identity: uuid%5Cx\r\nX-Session-Id: none\r\nX-Timestamp: 1\r\nX-Nonce: n\r\nX-Signature: " + sig +
             "\r\n",
         10005},
    };
    const size_t kBody = 1000 * 1000;  // within the body cap
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long before = HttpBytesRead();
        ASSERT_GE(before, 0);
        const std::string head = "POST /api/smbClient/LatestVersion HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.headers +
                                 "Content-Type: application/json\r\nContent-Length: " + std::to_string(kBody) +
                                 "\r\n\r\n";
        rawhttp::RawHttpConnection connection(s_cloud->HttpPort());
        size_t sent = 0;
        EXPECT_EQ(connection.Upload(head, kBody, &sent), 200);
        EXPECT_TRUE(connection.ClosedByServer());
        EXPECT_NE(connection.Received().find("\"code\":" + std::to_string(c.code)), std::string::npos)
            << connection.Received();
        // The head, a read or two beyond it (how much of the body has arrived by then depends on
        // the machine's pace: on a loaded machine those reads alone can take over 256 KiB), what
        // was drained before closing (at most 256 KiB) and the traffic call's own head: well under
        // the body, which a server that read it would have taken whole.
        EXPECT_LT(HttpBytesRead() - before, static_cast<long long>(head.size() + kBody * 3 / 4));
    }
    ExpectServing();
}

// Forty clients without credentials that each send a body at 140 KB/s (well above the least
// pace) and start again when closed do not keep signed calls out: each is refused before its
// body, so bodies never hold the listener's places.
TEST_F(DevCloudServiceTest, UnsignedSlowBodiesLeaveRoomForSignedCalls) {
    // The HTTP library's client writes without MSG_NOSIGNAL: a probe refused before its request
    // is read must show as a failed call, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    constexpr int kSlowClients = 40;
    std::atomic<bool> stop{false};
    std::atomic<int> heads{0};
    std::vector<std::thread> slow;
    const int port = s_cloud->HttpPort();
    for (int i = 0; i < kSlowClients; ++i) {
        slow.emplace_back([&] {
            const std::string piece(14 * 1000, 'x');
            while (!stop) {
                rawhttp::RawHttpConnection connection(port);
                if (!connection.Send("POST /api/smbClient/LatestVersion HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                     "Content-Type: application/json\r\nContent-Length: 1000000\r\n\r\n")) {
                    continue;
                }
                ++heads;
                for (size_t sent = 0; !stop && sent < 1000 * 1000 && connection.Send(piece); sent += piece.size()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
        });
    }
    for (int wait = 0; wait < 3000 && heads < kSlowClients; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(heads.load(), kSlowClients);
    constexpr int kProbes = 10;
    int answered = 0;
    for (int i = 0; i < kProbes; ++i) {
        SignedTestClient c = PreLoginClient();
        c.Timeouts(5);
        ApiReply r = c.Post("smbClient", "LatestVersion", R"({"clientType":"PC"})");
        answered += r.httpStatus == 200 && r.Code() == 10000;
    }
    stop = true;
    for (auto& t : slow) {
        t.join();
    }
    EXPECT_EQ(answered, kProbes) << "signed calls answered";
}

}  // namespace
}  // namespace devcloudtest
