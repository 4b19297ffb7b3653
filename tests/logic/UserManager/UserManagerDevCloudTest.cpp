// The user manager against devcloud: connection, login and logout as devcloud's journal sees
// them, the push start after the server configuration, service hosts, business codes in the
// login answer, organisation and banner data, the picture upload, pass-through requests (many
// at once, the bytes waiting bounded, cut by a sign-out and by the library's end), and a log
// without secrets.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DevCloudConnect.h"
#include <DevCloudFixture.h>
#include <ZRSecurity.h>
#include <vtl/DPrintLog.h>
#include <vtl/Json.h>

#include "DevCloudTestSupport.h"
#include "UserManager/PreLoginIdentity.h"
#include "UserManager/TransmitPolicy.h"
#include "UserManager/TransmitWaiting.h"
#include "UserManagerTestSupport.h"

namespace {

using namespace UserManagerTest;
using devcloudtest::DevCloudCall;
using devcloudtest::DevCloudFault;
using devcloudtest::DevCloudFixture;

constexpr int kCodeOk = 10000;
constexpr int kCodeUnsigned = 10006;  // devcloud: a request without a known identity

class LogCapture {
public:
    LogCapture() {
        vtl::DPrintLog::instance()->SetCaptureSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_text += line + "\n";
        });
    }
    ~LogCapture() { vtl::DPrintLog::instance()->SetCaptureSink(nullptr); }
    std::string Text() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

private:
    std::mutex m_mutex;
    std::string m_text;
};

vtl::Json::Value ReadJsonFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    vtl::Json::Value root;
    vtl::Json::Reader().parse(ss.str(), root);
    return root;
}

class UserManagerDevCloudTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_cloud = new DevCloudFixture();
        s_fixture = new vtl::Json::Value(ReadJsonFile(DevCloudFixture::DemoFixtureFile()));
    }
    static void TearDownTestSuite() {
        delete s_cloud;
        s_cloud = nullptr;
        delete s_fixture;
        s_fixture = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_cloud->Started()) << s_cloud->StartError();
        ASSERT_TRUE(s_cloud->ClearFaults());
        ASSERT_TRUE(s_cloud->ClearJournal());
    }

    static ConnectParam_t Param() {
        return devcloudtest::ConnectParam(*s_cloud, "02:00:00:00:00:01");
    }
    static int Connect(UserManagerHarness& h, const ConnectParam_t& p) {
        auto a = h.Call<UserManagerConnectEvent>([&p](UserManager& u) { return u.Connect(&p); });
        return a ? a->iResult : -100;
    }
    static std::shared_ptr<UserManagerLoginAccountEvent> Login(UserManagerHarness& h) {
        const std::string account = s_cloud->DemoAccount();
        const std::string password = s_cloud->DemoPassword();
        return h.Call<UserManagerLoginAccountEvent>(
            [&](UserManager& u) { return u.LoginAccount("", account.c_str(), password.c_str()); });
    }
    static int Banners(UserManagerHarness& h) {
        auto a = h.Call<UserManagerGetBannerListEvent>([](UserManager& u) { return u.GetBannerList(); });
        return a ? a->iResult : -100;
    }
    // A fixture address as devcloud hands it out: root-relative ones on its own HTTP address.
    static std::string Resolved(const std::string& address) {
        if (address.size() < 2 || address[0] != '/' || address[1] == '/')
            return address;
        return "http://" + s_cloud->Host() + ":" + std::to_string(s_cloud->HttpPort()) + address;
    }
    // The journal's calls of one operation, in order.
    static std::vector<DevCloudCall> Calls(const std::string& operation) {
        return DevCloudTest::CallsOf(*s_cloud, operation);
    }
    // The journal's calls of one operation made in the session `sessionId`. A call an earlier
    // test left held is let go when that test clears the faults, and reaches the journal
    // whenever devcloud's thread gets to it, possibly after this test cleared the journal.
    static std::vector<DevCloudCall> CallsInSession(const std::string& operation, const std::string& sessionId) {
        std::vector<DevCloudCall> out;
        for (DevCloudCall& call : Calls(operation)) {
            if (call.sessionFingerprint == DevCloudFixture::SessionFingerprint(sessionId))
                out.push_back(std::move(call));
        }
        return out;
    }

    static DevCloudFixture* s_cloud;
    static vtl::Json::Value* s_fixture;
};
DevCloudFixture* UserManagerDevCloudTest::s_cloud = nullptr;
vtl::Json::Value* UserManagerDevCloudTest::s_fixture = nullptr;

TEST_F(UserManagerDevCloudTest, ConnectLoginLogoutSetAndClearAuthAndSession) {
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, Param()), 0);
    EXPECT_NE(h.Impl().GetRestClient(1), 0u);
    EXPECT_NE(h.Impl().GetRestClient(0), 0u);

    // Before a login nothing is signed: devcloud refuses an account request without a session.
    EXPECT_NE(Banners(h), 0);
    ASSERT_EQ(Calls("BannerList").size(), 1u);
    EXPECT_EQ(Calls("BannerList")[0].session, "");

    auto login = Login(h);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->iResult, 0);
    EXPECT_TRUE(login->strPassword.empty()) << "the answered event kept the password";
    EXPECT_FALSE(login->strSessionId.empty());
    EXPECT_FALSE(login->strToken.empty());
    EXPECT_FALSE(login->strUuid.empty());
    const std::string sid = login->strSessionId;
    ASSERT_EQ(Calls("GetServerConfig").size(), 1u);
    EXPECT_EQ(Calls("GetServerConfig")[0].sessionFingerprint, DevCloudFixture::SessionFingerprint(sid));
    EXPECT_EQ(Calls("GetServerConfig")[0].code, kCodeOk);

    // Signed in: the session travels with later requests.
    EXPECT_EQ(Banners(h), 0);
    ASSERT_EQ(Calls("BannerList").size(), 2u);
    EXPECT_EQ(Calls("BannerList")[1].sessionFingerprint, DevCloudFixture::SessionFingerprint(sid));
    EXPECT_EQ(Calls("BannerList")[1].code, kCodeOk);

    auto logout = h.Call<UserManagerLogoutEvent>([](UserManager& u) { return u.Logout(); });
    ASSERT_NE(logout, nullptr);
    EXPECT_EQ(logout->iResult, 0);
    ASSERT_EQ(Calls("Logout").size(), 1u);
    EXPECT_EQ(Calls("Logout")[0].sessionFingerprint, DevCloudFixture::SessionFingerprint(sid));
    ASSERT_EQ(h.Push()->RecordsOf(InternalNotifyStopPushEvent::kTypeId).size(), 1u);

    // Signed out: neither the session nor the account's signature goes out any more.
    EXPECT_NE(Banners(h), 0);
    ASSERT_EQ(Calls("BannerList").size(), 3u);
    EXPECT_EQ(Calls("BannerList")[2].session, "");
    EXPECT_EQ(Calls("BannerList")[2].code, kCodeUnsigned);

    auto disconnect = h.Call<UserManagerDisconnectEvent>([](UserManager& u) { return u.Disconnect(); });
    ASSERT_NE(disconnect, nullptr);
    EXPECT_EQ(disconnect->iResult, 0);
    EXPECT_EQ(h.Impl().GetRestClient(1), 0u);
    EXPECT_EQ(h.Impl().GetRestClient(0), 0u);
}

TEST_F(UserManagerDevCloudTest, PushStartFollowsASuccessfulServerConfiguration) {
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, Param()), 0);

    DevCloudFault fault;
    fault.group = "smbClient";
    fault.operation = "GetServerConfig";
    fault.code = 10013;  // too frequent
    fault.times = 1;
    ASSERT_TRUE(s_cloud->InjectFault(fault));
    auto failed = Login(h);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->iResult, 5);
    EXPECT_TRUE(h.Push()->RecordsOf(InternalNotifyStartPushEvent::kTypeId).empty());
    // The account stays signed in at the REST library: the answer reports the failure, and
    // the session and authentication of the login go with the next request until the next
    // login, Logout or Disconnect.
    ASSERT_FALSE(failed->strSessionId.empty());
    EXPECT_EQ(Banners(h), 0);
    ASSERT_FALSE(Calls("BannerList").empty());
    EXPECT_EQ(Calls("BannerList").back().sessionFingerprint,
              DevCloudFixture::SessionFingerprint(failed->strSessionId));
    EXPECT_EQ(Calls("BannerList").back().code, kCodeOk);

    auto login = Login(h);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->iResult, 0);
    const std::vector<SpyRecord> starts = h.Push()->RecordsOf(InternalNotifyStartPushEvent::kTypeId);
    ASSERT_EQ(starts.size(), 1u);
    const std::vector<DevCloudCall> configs = Calls("GetServerConfig");
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_EQ(configs[1].code, kCodeOk);
    EXPECT_GE(starts[0].lWallMs, configs[1].timeMs);
    EXPECT_EQ(starts[0].iKind, ZRLogicEvent::KIND_NOTIFY);
    EXPECT_EQ(starts[0].uSrcId, h.User().GetID());

    // The push host is the server's "pns" entry.
    std::string pnsHost;
    int pnsPort = -1;
    for (const auto& e : (*s_fixture)["serverConfig"]) {
        if (e["key"].asString() == "pns") {
            pnsHost = e["host"].asString();
            pnsPort = e["port"].asInt();
        }
    }
    const PushStartInfo_t& info = starts[0].stuStart;
    EXPECT_EQ(info.strHost, pnsHost);
    EXPECT_EQ(info.iPort, pnsPort);
    EXPECT_EQ(info.bSecure, pnsPort == 8283);
    EXPECT_EQ(info.strClientId, Param().strMac);
    EXPECT_EQ(info.strProject, "Base");
    EXPECT_EQ(info.strClientVersion, Param().strClientVersion);
    EXPECT_EQ(info.strClientOS, Param().strClientOS);
    EXPECT_EQ(info.strOSVersion, Param().strOSVersion);
}

TEST_F(UserManagerDevCloudTest, PushPort8283MeansSecureAndEveryOverrideApplies) {
    UserManagerHarness h;
    ConnectParam_t p = Param();
    p.strP2PHost = "p2p.override";
    p.iP2PPort = 7000;
    p.strPnsHost = "push.override";
    p.iPnsPort = 8283;
    ASSERT_EQ(Connect(h, p), 0);
    auto login = Login(h);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->iResult, 0);
    const std::vector<SpyRecord> starts = h.Push()->RecordsOf(InternalNotifyStartPushEvent::kTypeId);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].stuStart.strHost, "push.override");
    EXPECT_EQ(starts[0].stuStart.iPort, 8283);
    EXPECT_TRUE(starts[0].stuStart.bSecure);
    const ServerConfig_t& config = h.User().GetServerConfig();
    EXPECT_EQ(config.strP2PHost, "p2p.override");
    EXPECT_EQ(config.iP2PPort, 7000);
    // Entries with an empty host in the fixture name devcloud itself.
    EXPECT_EQ(config.strOpenHost, s_cloud->Host());
    EXPECT_EQ(config.iOpenPort, s_cloud->HttpPort());
}

TEST_F(UserManagerDevCloudTest, SecondConnectToAnotherHostMovesTheClients) {
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, Param()), 0);
    const RestClientHandle hMain = h.Impl().GetRestClient(1);
    const RestClientHandle hSecond = h.Impl().GetRestClient(0);
    ASSERT_EQ(Connect(h, Param()), 0);  // same server: clients stay
    EXPECT_EQ(h.Impl().GetRestClient(1), hMain);
    EXPECT_EQ(h.Impl().GetRestClient(0), hSecond);

    const devcloudtest::ClosedLoopbackPort closed;  // nobody listens there while the test runs
    ASSERT_GT(closed.Port(), 0);
    ConnectParam_t wrong = Param();
    wrong.iPort = closed.Port();
    ASSERT_EQ(Connect(h, wrong), 0);
    EXPECT_NE(h.Impl().GetRestClient(1), hMain);
    EXPECT_EQ(h.User().GetServerConfig().iPort, wrong.iPort);
    auto failed = Login(h);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->iResult, 1);
    EXPECT_TRUE(Calls("LoginAccount").empty());

    ASSERT_EQ(Connect(h, Param()), 0);  // back to devcloud
    auto login = Login(h);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->iResult, 0);
    EXPECT_EQ(Calls("LoginAccount").size(), 1u);
}

TEST_F(UserManagerDevCloudTest, BusinessCodesReachTheLoginAnswerUnchanged) {
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, Param()), 0);
    const std::vector<std::pair<int, int>> cases = {{10002, 3}, {30013, 4}, {10013, 5}, {10004, 6},
                                                    {10019, 7}, {10003, 8}, {10005, 9}};
    for (const auto& c : cases) {
        DevCloudFault fault;
        fault.group = "smbAccount";
        fault.operation = "LoginAccount";
        fault.code = c.first;
        fault.times = 1;
        ASSERT_TRUE(s_cloud->InjectFault(fault));
        auto login = Login(h);
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->iResult, c.second) << c.first;
        EXPECT_TRUE(login->strSessionId.empty());
    }
    EXPECT_TRUE(h.Push()->RecordsOf(InternalNotifyStartPushEvent::kTypeId).empty());
    // A real wrong password maps to 3 as well.
    const std::string account = s_cloud->DemoAccount();
    auto wrong = h.Call<UserManagerLoginAccountEvent>(
        [&](UserManager& u) { return u.LoginAccount("", account.c_str(), "not-the-password"); });
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(wrong->iResult, 3);
}

TEST_F(UserManagerDevCloudTest, BannersAndMiniAppsKeepTheirFieldOrder) {
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, Param()), 0);
    ASSERT_EQ(Login(h)->iResult, 0);

    auto banners = h.Call<UserManagerGetBannerListEvent>([](UserManager& u) { return u.GetBannerList(); });
    ASSERT_NE(banners, nullptr);
    ASSERT_EQ(banners->iResult, 0);
    const vtl::Json::Value& fb = (*s_fixture)["banners"];
    ASSERT_EQ(banners->vecBanner.size(), fb.size());
    ASSERT_FALSE(banners->vecBanner.empty());
    for (unsigned i = 0; i < fb.size(); ++i) {
        EXPECT_EQ(banners->vecBanner[i].strImageUrl, Resolved(fb[i]["imageUrl"].asString()));
        EXPECT_EQ(banners->vecBanner[i].strBannerText2, fb[i]["title"].asString());
        EXPECT_EQ(banners->vecBanner[i].strBannerText3, fb[i]["bannerId"].asString());
    }

    auto checkApps = [](const std::vector<MiniAppInfo_t>& apps, const vtl::Json::Value& fa) {
        ASSERT_EQ(apps.size(), fa.size());
        for (unsigned i = 0; i < fa.size(); ++i) {
            EXPECT_EQ(apps[i].strAppId, fa[i]["appId"].asString());
            EXPECT_EQ(apps[i].strAppName, fa[i]["appName"].asString());
            EXPECT_EQ(apps[i].strAppDesc, fa[i]["appDesc"].asString());
            EXPECT_EQ(apps[i].strAppIcon, Resolved(fa[i]["appIcon"].asString()));
            EXPECT_EQ(apps[i].strAppText5, Resolved(fa[i]["appText5"].asString()));
            EXPECT_EQ(apps[i].strAppText6, fa[i]["appText6"].asString());
            EXPECT_EQ(apps[i].strAppStatus, fa[i]["appStatus"].asString());
        }
    };
    auto corps = h.Call<UserManagerGetCoreMiniAppListEvent>(
        [](UserManager& u) { return u.GetCoreMiniAppList("any uuid"); });
    ASSERT_NE(corps, nullptr);
    ASSERT_EQ(corps->iResult, 0);
    // The demo account's organisations, in the account's order.
    vtl::Json::Value account;
    for (const auto& a : (*s_fixture)["accounts"])
        if (a["account"].asString() == s_cloud->DemoAccount())
            account = a;
    ASSERT_EQ(corps->vecCorpInfo.size(), account["corpIds"].size());
    for (unsigned i = 0; i < corps->vecCorpInfo.size(); ++i) {
        const CorpInfo_t& corp = corps->vecCorpInfo[i];
        EXPECT_EQ(corp.strCorpId, account["corpIds"][i].asString());
        for (const auto& fc : (*s_fixture)["corps"]) {
            if (fc["corpId"].asString() != corp.strCorpId)
                continue;
            EXPECT_EQ(corp.strCorpName, fc["corpName"].asString());
            EXPECT_EQ(corp.strCorpIcon, Resolved(fc["corpIcon"].asString()));
            EXPECT_EQ(corp.strSdkParam, fc["sdkParam"].asString());
            EXPECT_EQ(corp.strPushParam, fc["pushParam"].asString());
            checkApps(corp.vecMiniApp, fc["miniApps"]);
        }
    }
    ASSERT_GE(corps->vecCorpInfo.size(), 2u);

    // The current organisation's data, by the library's current corp id.
    const CorpInfo_t& second = corps->vecCorpInfo[1];
    h.Impl().SetCurCorpId(second.strCorpId, second.strSdkParam, second.strPushParam);
    auto refresh =
        h.Call<UserManagerRefreshMiniAppListEvent>([](UserManager& u) { return u.RefreshMiniAppList(); });
    ASSERT_NE(refresh, nullptr);
    ASSERT_EQ(refresh->iResult, 0);
    EXPECT_EQ(refresh->strCorpId, second.strCorpId);
    EXPECT_EQ(refresh->strCorpName, second.strCorpName);
    EXPECT_EQ(refresh->strSdkParam, second.strSdkParam);
    ASSERT_EQ(refresh->vecMiniApp.size(), second.vecMiniApp.size());
    for (size_t i = 0; i < second.vecMiniApp.size(); ++i) {
        EXPECT_EQ(refresh->vecMiniApp[i].strAppId, second.vecMiniApp[i].strAppId);
        EXPECT_EQ(refresh->vecMiniApp[i].strAppName, second.vecMiniApp[i].strAppName);
        EXPECT_EQ(refresh->vecMiniApp[i].strAppText6, second.vecMiniApp[i].strAppText6);
    }
}

TEST_F(UserManagerDevCloudTest, LatestVersionBeforeLoginUsesThePreLoginIdentity) {
    ASSERT_EQ(s_cloud->PreLoginIdentity(), PreLoginIdentity::kDefaultIdentity);
    ASSERT_EQ(s_cloud->PreLoginKey(), PreLoginIdentity::kDefaultKey);
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, Param()), 0);
    auto version =
        h.Call<UserManagerGetLatestVersionEvent>([](UserManager& u) { return u.GetLatestVersion(true); });
    ASSERT_NE(version, nullptr);
    ASSERT_EQ(version->iResult, 0);
    const vtl::Json::Value& fv = (*s_fixture)["latestVersion"];
    EXPECT_EQ(version->strNewVersion, fv["version"].asString());
    EXPECT_EQ(version->strDetail, fv["detail"].asString());
    // The package address names devcloud's own HTTPS listener.
    EXPECT_EQ(version->strUrl, "https://127.0.0.1:" + std::to_string(s_cloud->HttpsPort()) + fv["url"].asString());
    EXPECT_EQ(version->strForce, fv["force"].asBool() ? "true" : "false");
    EXPECT_EQ(version->strSha256.size(), 64u);
    EXPECT_FALSE(version->strSignature.empty());

    auto code = h.Call<UserManagerGetImageValidCodeEvent>(
        [](UserManager& u) { return u.GetImageValidCode(120, 40); });
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->iResult, 0);
    EXPECT_FALSE(code->strImageId.empty());
    EXPECT_FALSE(code->strImageData.empty());
}

TEST_F(UserManagerDevCloudTest, PreLoginRequestsLeaveASignedInAccountSignedIn) {
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, Param()), 0);
    auto login = Login(h);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->iResult, 0);
    auto code = h.Call<UserManagerGetImageValidCodeEvent>(
        [](UserManager& u) { return u.GetImageValidCode(120, 40); });
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->iResult, 0);
    auto version =
        h.Call<UserManagerGetLatestVersionEvent>([](UserManager& u) { return u.GetLatestVersion(true); });
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->iResult, 0);
    EXPECT_EQ(Banners(h), 0);
    ASSERT_FALSE(Calls("BannerList").empty());
    EXPECT_EQ(Calls("BannerList").back().sessionFingerprint,
              DevCloudFixture::SessionFingerprint(login->strSessionId));
    EXPECT_EQ(Calls("BannerList").back().code, kCodeOk);
}

TEST_F(UserManagerDevCloudTest, UserPictureGoesThroughTokenUploadAndUserUpdate) {
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, Param()), 0);
    ASSERT_EQ(Login(h)->iResult, 0);
    const std::string dir = ::testing::TempDir();
    const std::string picture = dir + "/vesk-user-picture.png";
    const std::string notPicture = dir + "/vesk-user-picture.txt";
    {
        std::ofstream out(picture, std::ios::binary);
        const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                     0,    0,   0,   13,  'I',  'H',  'D',  'R'};
        out.write(reinterpret_cast<const char*>(png), sizeof png);
        std::ofstream(notPicture) << "plain text";
    }
    ASSERT_TRUE(s_cloud->ClearJournal());
    auto answer = h.Call<UserManagerModifyUserIconEvent>(
        [&](UserManager& u) { return u.ModifyUserIcon(picture.c_str()); });
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->iResult, 0);
    std::vector<std::string> ops;
    for (const DevCloudCall& c : s_cloud->Journal()) {
        ops.push_back(c.operation);
        EXPECT_EQ(c.code, kCodeOk) << c.operation;
    }
    EXPECT_EQ(ops, (std::vector<std::string>{"TempFileUploadToken", "UploadFile", "ModifyUserInfo"}));
    const std::vector<DevCloudCall> tokens = Calls("TempFileUploadToken");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].body["count"].asInt(), 1);
    EXPECT_EQ(tokens[0].body["fileType"].asString(), "ICON");

    // A file that is no picture stops at the upload.
    ASSERT_TRUE(s_cloud->ClearJournal());
    auto refused = h.Call<UserManagerModifyUserIconEvent>(
        [&](UserManager& u) { return u.ModifyUserIcon(notPicture.c_str()); });
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->iResult, 1);
    EXPECT_EQ(Calls("UploadFile").size(), 1u);
    EXPECT_TRUE(Calls("ModifyUserInfo").empty());
    std::remove(picture.c_str());
    std::remove(notPicture.c_str());
}

TEST_F(UserManagerDevCloudTest, PassThroughRequestsOfEmbeddedPages) {
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, Param()), 0);
    ASSERT_EQ(Login(h)->iResult, 0);
    vtl::Json::Value expected;
    for (const auto& a : (*s_fixture)["transparentApis"])
        if (a["apiName"].asString() == "device.config.get")
            expected = a["response"];

    auto saas = h.Call<UserManagerTransmitInfoEvent>([](UserManager& u) {
        return u.TransmitInfo(true, "page-42", "https", "device.config.get",
                              "{\"deviceId\":\"DEMO00000001\"}", 100000);
    });
    ASSERT_NE(saas, nullptr);
    EXPECT_EQ(saas->iResult, 0);
    EXPECT_EQ(saas->iHttpCode, 200);
    EXPECT_EQ(saas->iCode, kCodeOk);
    EXPECT_EQ(saas->strDefinedData, "page-42");
    EXPECT_EQ(saas->iTimeout, TransmitPolicy::kMaxTimeout);
    vtl::Json::Value got;
    ASSERT_TRUE(vtl::Json::Reader().parse(saas->strResponse, got));
    EXPECT_EQ(got, expected);

    // A name that is not allowed never leaves the library.
    ASSERT_TRUE(s_cloud->ClearJournal());
    EXPECT_EQ(h.User().TransmitInfo(true, "page-43", "https", "account.password.reset", "{}", 5), -1);
    EXPECT_EQ(h.User().TransmitInfo(true, "page-44", "ftp", "device.config.get", "{}", 5), -1);

    // The civil variant goes through the second client, which carries no signature, and
    // its code is read with the older table.
    auto civil = h.Call<UserManagerTransmitInfoEvent>([](UserManager& u) {
        return u.TransmitInfo(false, "page-45", "https", "corp.notice.list", "{}", 5);
    });
    ASSERT_NE(civil, nullptr);
    EXPECT_EQ(civil->iResult, 1);
    EXPECT_EQ(civil->iHttpCode, 200);
    EXPECT_EQ(civil->iCode, kCodeUnsigned);
    EXPECT_EQ(civil->strDefinedData, "page-45");
    const std::vector<DevCloudCall> calls = s_cloud->Journal();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "CivilTransparent");
    EXPECT_EQ(calls[0].session, "");
}

// A page asking for the configuration of 20 channels at once: every request is posted and
// answered, in the order sent.
TEST_F(UserManagerDevCloudTest, TwentyPassThroughRequestsAtOnceAreAllAnswered) {
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, Param()), 0);
    auto login = Login(h);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->iResult, 0);
    std::vector<int> seqs;
    for (int i = 0; i < 20; ++i) {
        const std::string data = "page-" + std::to_string(i);
        const std::string request = "{\"deviceId\":\"DEMO00000001\",\"channelNo\":" + std::to_string(i + 1) + "}";
        seqs.push_back(h.User().TransmitInfo(true, data.c_str(), "https", "device.config.get", request.c_str(), 10));
        ASSERT_NE(seqs.back(), -1) << i;
    }
    for (int i = 0; i < 20; ++i) {
        auto answer = h.Answers().Wait<UserManagerTransmitInfoEvent>(seqs[static_cast<size_t>(i)]);
        ASSERT_NE(answer, nullptr) << i;
        EXPECT_EQ(answer->iResult, 0) << i;
        EXPECT_EQ(answer->iHttpCode, 200) << i;
        EXPECT_EQ(answer->strDefinedData, "page-" + std::to_string(i));
    }
    EXPECT_EQ(CallsInSession("SaasTransparent", login->strSessionId).size(), 20u);
}

namespace {

// Bytes devcloud's servers have read so far (requests and control calls).
long long CloudBytesRead(DevCloudFixture& cloud) {
    std::string answer;
    if (cloud.Control("GET", "/_control/traffic", "", &answer) != 200)
        return -1;
    vtl::Json::Value v;
    if (!vtl::Json::Reader().parse(answer, v))
        return -1;
    return v["http"]["bytesRead"].asInt64() + v["https"]["bytesRead"].asInt64();
}

// Holds every pass-through request of the business variant until the faults are cleared.
bool HoldPassThrough(DevCloudFixture& cloud) {
    DevCloudFault held;
    held.group = "transparent";
    held.operation = "SaasTransparent";
    held.hang = true;
    return cloud.InjectFault(held);
}

// How long devcloud keeps each pass-through request before it answers it as usual: well within
// a request's time-out, so that a request nobody cuts gets the cloud's answer (and the journal
// shows it) rather than ending as a cut one does.
constexpr int kAnsweredAfterMs = 40000;
static_assert(kAnsweredAfterMs < TransmitPolicy::kMaxTimeout * 1000, "the cloud answers before the time-out");

// Keeps every pass-through request of the business variant for kAnsweredAfterMs, then answers it
// (clearing the faults answers the ones kept at once). The journal lists a call once answered.
bool KeepPassThrough(DevCloudFixture& cloud) {
    DevCloudFault kept;
    kept.group = "transparent";
    kept.operation = "SaasTransparent";
    kept.delayMs = kAnsweredAfterMs;
    return cloud.InjectFault(kept);
}

// Posts a pass-through request of `request` with the longest time-out; its sequence number.
int PostPassThrough(UserManager& u, const std::string& data, const std::string& request) {
    return u.TransmitInfo(true, data.c_str(), "https", "device.config.get", request.c_str(), 60);
}

// A request whose arrival shows in devcloud's traffic (its bytes are far more than the
// control calls read meanwhile).
const std::string& ArrivalMarker() {
    static const std::string marker =
        "{\"deviceId\":\"DEMO00000001\",\"pad\":\"" + std::string(512 * 1024, 'm') + "\"}";
    return marker;
}

// Waits until devcloud has read the marker request (it is then in flight, held); two minutes at
// most.
bool MarkerArrived(DevCloudFixture& cloud, long long before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        if (CloudBytesRead(cloud) >= before + static_cast<long long>(ArrivalMarker().size()))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

// What waits is bounded by its bytes: with devcloud holding the first request, requests are
// taken until they fill TransmitWaiting::kMaxWaitingBytes exactly; the next one is refused with
// its reason logged, and the ones waiting are untouched (a sign-out then answers each of them).
TEST_F(UserManagerDevCloudTest, PassThroughBytesWaitingAreBounded) {
    LogCapture log;
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, Param()), 0);
    ASSERT_EQ(Login(h)->iResult, 0);
    ASSERT_TRUE(HoldPassThrough(*s_cloud));
    const char* api = "device.config.get";
    size_t waiting = 0;
    std::vector<int> seqs;
    auto post = [&](const std::string& data, const std::string& request) {
        const int seq = PostPassThrough(h.User(), data, request);
        if (seq != -1) {
            seqs.push_back(seq);
            waiting += TransmitWaiting::BytesOf(data, "https", api, request);
        }
        return seq;
    };
    ASSERT_NE(post("held", "{\"deviceId\":\"DEMO00000001\"}"), -1);
    const std::string big(256 * 1024, 'x');
    while (waiting + TransmitWaiting::BytesOf("big", "https", api, big) <= TransmitWaiting::kMaxWaitingBytes)
        ASSERT_NE(post("big", big), -1) << waiting;
    // Just inside: a request that fills the bound to the byte.
    const size_t fillBytes =
        TransmitWaiting::kMaxWaitingBytes - waiting - TransmitWaiting::BytesOf("fill", "https", api, "");
    const std::string fill(fillBytes, 'y');
    ASSERT_NE(post("fill", fill), -1);
    ASSERT_EQ(waiting, TransmitWaiting::kMaxWaitingBytes);
    // Over it: the smallest request there is.
    EXPECT_EQ(h.User().TransmitInfo(true, "", "https", api, "", 60), -1);
    const std::string reason = "refused: a pass-through request of " +
                               std::to_string(TransmitWaiting::BytesOf("", "https", api, "")) + " bytes with " +
                               std::to_string(TransmitWaiting::kMaxWaitingBytes) + " bytes of requests waiting";
    EXPECT_NE(log.Text().find(reason), std::string::npos) << log.Text();

    auto logout = h.Call<UserManagerLogoutEvent>([](UserManager& u) { return u.Logout(); });
    ASSERT_NE(logout, nullptr);
    for (int seq : seqs) {
        auto answer = h.Answers().Wait<UserManagerTransmitInfoEvent>(seq);
        ASSERT_NE(answer, nullptr) << seq;
        EXPECT_EQ(answer->iResult, 1) << seq;
    }
    // Every one answered: room again.
    ASSERT_TRUE(s_cloud->ClearFaults());
    EXPECT_NE(h.Call<UserManagerTransmitInfoEvent>([](UserManager& u) {
        return PostPassThrough(u, "after", "{\"deviceId\":\"DEMO00000001\"}");
    }),
              nullptr);
}

// A sign-out does not wait for slow pass-through requests: devcloud keeps every one (for most of
// their time-out); the one in flight is cut and the 19 waiting are answered at once, each with a
// failure to its page, and the sign-out is answered while devcloud still keeps the one it has: it
// answered none. A request of another kind posted behind them is answered too.
TEST_F(UserManagerDevCloudTest, ASignOutCutsSlowPassThroughRequests) {
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, Param()), 0);
    auto login = Login(h);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->iResult, 0);
    ASSERT_TRUE(KeepPassThrough(*s_cloud));
    const long long before = CloudBytesRead(*s_cloud);
    ASSERT_GE(before, 0);
    std::vector<int> seqs{PostPassThrough(h.User(), "page-0", ArrivalMarker())};
    for (int i = 1; i < 20; ++i)
        seqs.push_back(PostPassThrough(h.User(), "page-" + std::to_string(i), "{\"deviceId\":\"DEMO00000001\"}"));
    const int banners = h.User().GetBannerList();
    ASSERT_NE(banners, -1);
    ASSERT_TRUE(MarkerArrived(*s_cloud, before));

    const int logoutSeq = h.User().Logout();
    ASSERT_NE(logoutSeq, -1);
    auto logout = h.Answers().Wait<UserManagerLogoutEvent>(logoutSeq);
    ASSERT_NE(logout, nullptr);
    for (size_t i = 0; i < seqs.size(); ++i) {
        ASSERT_NE(seqs[i], -1) << i;
        auto answer = h.Answers().Wait<UserManagerTransmitInfoEvent>(seqs[i]);
        ASSERT_NE(answer, nullptr) << i;
        EXPECT_EQ(answer->iResult, 1) << i;
        EXPECT_EQ(answer->iHttpCode, 0) << i;
        EXPECT_EQ(answer->strResponse, "") << i;
        EXPECT_EQ(answer->strDefinedData, "page-" + std::to_string(i));
    }
    auto banner = h.Answers().Wait<UserManagerGetBannerListEvent>(banners);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->iResult, 0);
    EXPECT_TRUE(CallsInSession("SaasTransparent", login->strSessionId).empty());
    ASSERT_TRUE(s_cloud->ClearFaults());
}

// Quitting (the library's UnInit) does not wait for a slow pass-through request in flight: the
// library has ended while devcloud still keeps the request (it answered none).
TEST_F(UserManagerDevCloudTest, QuittingCutsASlowPassThroughRequestInFlight) {
    auto h = std::make_unique<UserManagerHarness>();
    ASSERT_EQ(Connect(*h, Param()), 0);
    auto login = Login(*h);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->iResult, 0);
    ASSERT_TRUE(KeepPassThrough(*s_cloud));
    const long long before = CloudBytesRead(*s_cloud);
    ASSERT_GE(before, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(PostPassThrough(h->User(), "page-" + std::to_string(i), i == 0 ? ArrivalMarker() : "{}"), -1);
    ASSERT_TRUE(MarkerArrived(*s_cloud, before));
    h.reset();
    EXPECT_TRUE(CallsInSession("SaasTransparent", login->strSessionId).empty());
    ASSERT_TRUE(s_cloud->ClearFaults());
}

TEST_F(UserManagerDevCloudTest, NoPasswordKeyOrTokenReachesTheLog) {
    LogCapture log;
    const int iOldLevel = vtl::DPrintLog::instance()->GetLevel();
    std::string token, sessionId;
    {
        UserManagerHarness h;  // test mode: REST traces at level 2
        vtl::DPrintLog::instance()->SetLevel(2);
        ASSERT_EQ(Connect(h, Param()), 0);
        auto code = h.Call<UserManagerGetImageValidCodeEvent>(
            [](UserManager& u) { return u.GetImageValidCode(120, 40); });
        ASSERT_NE(code, nullptr);
        auto login = Login(h);
        ASSERT_NE(login, nullptr);
        ASSERT_EQ(login->iResult, 0);
        token = login->strToken;
        sessionId = login->strSessionId;
        EXPECT_EQ(Banners(h), 0);
        auto logout = h.Call<UserManagerLogoutEvent>([](UserManager& u) { return u.Logout(); });
        ASSERT_NE(logout, nullptr);
    }
    vtl::DPrintLog::instance()->SetLevel(iOldLevel);
    const std::string text = log.Text();
    EXPECT_NE(text.find("[RestApi INFO]"), std::string::npos) << "no trace was written";
    const std::string password = s_cloud->DemoPassword();
    const std::string key = ZRSecurity::Md5Digest(password.data(), static_cast<int>(password.size()));
    for (const std::string& secret :
         {password, key, token, sessionId, std::string(PreLoginIdentity::kDefaultKey)}) {
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(text.find(secret), std::string::npos) << "a secret reached the log";
    }
}

}  // namespace
