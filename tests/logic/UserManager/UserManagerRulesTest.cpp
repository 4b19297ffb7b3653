// Pure rules of the user manager: service hosts from the server configuration and the Connect
// overrides, the push start record, the banner and mini-app field orders, the pass-through
// policy and the pre-login settings.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "UserManager/PreLoginIdentity.h"
#include "UserManager/ServerConfig.h"
#include "UserManager/TransmitPolicy.h"
#include "UserManager/TransmitWaiting.h"
#include "UserManager/UserDataMapping.h"

namespace {

using namespace ZRLogic;

// Each accepted entry carries its own host and port number, so a value landing in a neighbouring
// pair would show up in the comparison. The return value tells whether the name was recognised;
// the refused calls carry "other" and 9, which must not appear anywhere in the config afterwards.
TEST(UserManagerRulesTest, ServerEntriesFillTheirPairExactly) {
    ServerConfig_t config;
    EXPECT_TRUE(ApplyServerEntry(config, "p2p", "p2p.host", 1));
    EXPECT_TRUE(ApplyServerEntry(config, "pns", "pns.host", 2));
    EXPECT_TRUE(ApplyServerEntry(config, "open", "open.host", 3));
    EXPECT_TRUE(ApplyServerEntry(config, "logreport", "log.host", 4));
    EXPECT_TRUE(ApplyServerEntry(config, "tracelogreport", "trace.host", 5));
    EXPECT_FALSE(ApplyServerEntry(config, "Open", "other", 9));       // case-sensitive
    EXPECT_FALSE(ApplyServerEntry(config, "spare", "other", 9));      // no server entry fills it
    EXPECT_TRUE(ApplyServerEntry(config, "open", "open2.host", 33));  // a later entry wins

    // Host and port are checked together for all six pairs. "open" was applied twice, first with
    // port 3 and then with 33, so both halves must come from the second call, while the spare pair
    // must still hold its defaults of an empty host and port 0.
    const std::vector<std::pair<std::string, int>> got = {
        {config.strP2PHost, config.iP2PPort},
        {config.strPnsHost, config.iPnsPort},
        {config.strOpenHost, config.iOpenPort},
        {config.strLogReportHost, config.iLogReportPort},
        {config.strTraceLogReportHost, config.iTraceLogReportPort},
        {config.strSpareHost, config.iSparePort}};
    const std::vector<std::pair<std::string, int>> want = {
        {"p2p.host", 1}, {"pns.host", 2}, {"open2.host", 33}, {"log.host", 4}, {"trace.host", 5}, {"", 0}};
    EXPECT_EQ(got, want);
}

// The host alone decides whether an override applies: a non-empty host replaces both host and
// port, and an empty one leaves both untouched. The override ports 11, 12 and 13 are set in every
// case to prove that a port without a host changes nothing.
TEST(UserManagerRulesTest, EveryConnectOverrideThatIsSetApplies) {
    struct Case {
        const char* szP2P;
        const char* szSpare;
        const char* szPns;
    };
    // Taking the second case, "p", "" and "n" give p with port 11, a spare pair that stays empty
    // with port 0, and n with port 13. The last case overrides nothing, so the server entries with
    // ports 10 and 20 survive.
    for (const Case& c :
         {Case{"p", "", ""}, Case{"p", "", "n"}, Case{"", "s", "n"}, Case{"p", "s", "n"}, Case{"", "", ""}}) {
        ServerConfig_t config;
        ApplyServerEntry(config, "p2p", "server.p2p", 10);
        ApplyServerEntry(config, "pns", "server.pns", 20);
        ConnectParam_t param;
        param.strP2PHost = c.szP2P;
        param.iP2PPort = 11;
        param.strSpareHost = c.szSpare;
        param.iSparePort = 12;
        param.strPnsHost = c.szPns;
        param.iPnsPort = 13;
        ApplyConnectOverrides(config, param);
        const bool bP2P = *c.szP2P != 0, bSpare = *c.szSpare != 0, bPns = *c.szPns != 0;
        EXPECT_EQ(config.strP2PHost, bP2P ? std::string(c.szP2P) : "server.p2p");
        EXPECT_EQ(config.iP2PPort, bP2P ? 11 : 10);
        EXPECT_EQ(config.strSpareHost, bSpare ? std::string(c.szSpare) : "");
        EXPECT_EQ(config.iSparePort, bSpare ? 12 : 0);
        EXPECT_EQ(config.strPnsHost, bPns ? std::string(c.szPns) : "server.pns");
        EXPECT_EQ(config.iPnsPort, bPns ? 13 : 20);
    }
}

TEST(UserManagerRulesTest, OnlyPushPort8283IsSecure) {
    // The near misses rule out a loose match: one less, the sign flipped, and one digit appended.
    // Ports 443 and 8883, conventionally used for TLS, do not count as secure here either.
    for (int iPort : {8282, 0, 1883, 8883, 443, -8283, 82830})
        EXPECT_FALSE(IsSecurePushPort(iPort)) << iPort;
    EXPECT_TRUE(IsSecurePushPort(8283));
}

TEST(UserManagerRulesTest, PushStartInfoComesFromConfigAndConnectRecord) {
    ServerConfig_t config;
    config.strPnsHost = "push.host";
    config.iPnsPort = 8283;
    ConnectParam_t param;
    param.strMac = "00:11:22:33:44:55";
    param.strClientVersion = "1.2.3";
    param.strClientOS = "Linux";
    param.strOSVersion = "Debian 12";
    // The client id is the MAC text and the secure flag follows from port 8283 in the config. The
    // project name "Base" is fixed and comes from neither record.
    const PushStartInfo_t info = MakePushStartInfo(config, param);
    EXPECT_EQ(info.strHost, config.strPnsHost);
    EXPECT_EQ(info.iPort, config.iPnsPort);
    EXPECT_TRUE(info.bSecure);
    EXPECT_EQ(info.strClientId, param.strMac);
    EXPECT_EQ(info.strProject, "Base");
    EXPECT_EQ(info.strClientVersion, param.strClientVersion);
    EXPECT_EQ(info.strClientOS, param.strClientOS);
    EXPECT_EQ(info.strOSVersion, param.strOSVersion);
}

TEST(UserManagerRulesTest, OtherServerMeansHostPortOrTlsDiffer) {
    ServerConfig_t config;
    ConnectParam_t param;
    param.strHost = "a";
    param.iPort = 1;
    // Applying the parameter first makes the config agree with it, so the first check must find no
    // difference. Each later case starts again from a copy of param and changes one field, which
    // shows that any single difference is enough.
    ApplyConnectParam(config, param);
    EXPECT_FALSE(IsOtherServer(config, param));
    ConnectParam_t other = param;
    other.strHost = "b";
    EXPECT_TRUE(IsOtherServer(config, other));
    other = param;
    other.iPort = 2;
    EXPECT_TRUE(IsOtherServer(config, other));
    other = param;
    other.bTls = true;
    EXPECT_TRUE(IsOtherServer(config, other));
}

TEST(UserManagerRulesTest, BannerTextsGoInReverseOrder) {
    char a[] = "a", b[] = "b", c[] = "c";
    // The entry is filled by position, so this test depends on the declaration order of its
    // fields: the first text ends up in the third banner field and the last one becomes the image
    // address.
    tamrix_smbClient_BannerEntry entry{a, b, c};
    const BannerInfo_t banner = BannerFromEntry(entry);
    EXPECT_EQ(banner.strImageUrl, "c");
    EXPECT_EQ(banner.strBannerText2, "b");
    EXPECT_EQ(banner.strBannerText3, "a");

    // Null text pointers must be turned into empty strings, because constructing a std::string
    // from a null pointer is undefined behaviour.
    tamrix_smbClient_BannerEntry empty{nullptr, nullptr, nullptr};
    EXPECT_EQ(BannerFromEntry(empty).strImageUrl, "");
}

// The digits in the test name are the source position for each target field in turn: the app id
// takes text 1, the name text 7, the description text 3, the icon text 6, then texts 5, 2 and 4.
// Numbered texts make any swap visible in the failure output.
TEST(UserManagerRulesTest, MiniAppTextsGoInOrder1736524) {
    char t1[] = "t1", t2[] = "t2", t3[] = "t3", t4[] = "t4", t5[] = "t5", t6[] = "t6", t7[] = "t7";
    tamrix_smbCorp_MiniAppEntry entry{t1, t2, t3, t4, t5, t6, t7};
    const MiniAppInfo_t app = MiniAppFromEntry(entry);
    const std::vector<std::string> got = {app.strAppId,    app.strAppName,  app.strAppDesc,  app.strAppIcon,
                                          app.strAppText5, app.strAppText6, app.strAppStatus};
    EXPECT_EQ(got, (std::vector<std::string>{"t1", "t7", "t3", "t6", "t5", "t2", "t4"}));
}

TEST(UserManagerRulesTest, TransmitPolicyAllowsOnlyListedProtocolsAndNames) {
    struct Case {
        const char* szProtocol;
        const char* szApi;
        bool bAllowed;
    };
    // Both the protocol and the name must match a listed value exactly. A different letter case, a
    // path prefix, a trailing newline or an empty text is enough for refusal, even when the other
    // half is allowed.
    for (const Case& c :
         {Case{"https", "device.config.get", true}, Case{"http", "corp.user.info", true},
          Case{"file", "device.config.get", false}, Case{"HTTPS", "device.config.get", false},
          Case{"https", "account.password.reset", false}, Case{"https", "", false},
          Case{"https", "../device.config.get", false}, Case{"https", "device.config.get\n", false},
          Case{"", "device.config.get", false}}) {
        EXPECT_EQ(TransmitPolicy::IsAllowed(c.szProtocol, c.szApi), c.bAllowed)
            << c.szProtocol << " " << c.szApi;
    }
    // Setting lists replaces the built-in ones instead of adding to them, so https stops being
    // allowed.
    TransmitPolicy::SetAllowed({"wss"}, {"x.y"});
    EXPECT_TRUE(TransmitPolicy::IsAllowed("wss", "x.y"));
    EXPECT_FALSE(TransmitPolicy::IsAllowed("https", "device.config.get"));
    // Empty lists bring the built-in ones back. The policy is shared by the whole process, so this
    // call also keeps the change from reaching tests that run later.
    TransmitPolicy::SetAllowed({}, {});
    EXPECT_TRUE(TransmitPolicy::IsAllowed("https", "device.config.get"));
}

// The bytes waiting fill up to the bound exactly; a byte more is refused and leaves the count
// as it was; an answered request makes room again. Thousands of ordinary requests fit.
TEST(UserManagerRulesTest, TransmitBytesWaitingAreBounded) {
    const size_t uPage = TransmitWaiting::BytesOf("page-17", "https", "device.config.get",
                                                  "{\"deviceId\":\"DEMO00000001\",\"channelNo\":17}");
    EXPECT_GT(TransmitWaiting::kMaxWaitingBytes / uPage, 4000u);

    TransmitWaiting w;
    // With 10 bytes of room left, 11 are refused as a whole and 10 fill the bound exactly. Giving
    // 10 back then allows another 10.
    ASSERT_TRUE(w.Take(TransmitWaiting::kMaxWaitingBytes - 10));
    EXPECT_FALSE(w.Take(11));
    EXPECT_EQ(w.WaitingBytes(), TransmitWaiting::kMaxWaitingBytes - 10);
    EXPECT_TRUE(w.Take(10));
    EXPECT_EQ(w.WaitingBytes(), TransmitWaiting::kMaxWaitingBytes);
    EXPECT_FALSE(w.Take(1));
    w.Give(10);
    EXPECT_TRUE(w.Take(10));

    TransmitWaiting fresh;
    // A single request above the bound is refused even when nothing is waiting, including the
    // largest value size_t can hold, and the count stays at zero.
    EXPECT_FALSE(fresh.Take(TransmitWaiting::kMaxWaitingBytes + 1));
    EXPECT_FALSE(fresh.Take(static_cast<size_t>(-1)));
    EXPECT_EQ(fresh.WaitingBytes(), 0u);
}

// A sign-out cuts what was posted before it, in the order of the counter across its wrap; a
// later sign-out moves the line on, an earlier one does not move it back.
TEST(UserManagerRulesTest, TransmitCutTakesWhatCameBefore) {
    TransmitWaiting w;
    // Before the first cut no number counts as cut, negative ones included.
    EXPECT_FALSE(w.IsCut(1));
    EXPECT_FALSE(w.IsCut(-5));
    // The cut is exclusive: 99 falls before it, while 100 itself is kept.
    w.CutBefore(100);
    EXPECT_TRUE(w.IsCut(99));
    EXPECT_FALSE(w.IsCut(100));
    EXPECT_FALSE(w.IsCut(101));
    // The line stays at 100, so 60 is still cut although it comes after 50.
    w.CutBefore(50);
    EXPECT_TRUE(w.IsCut(60));
    EXPECT_FALSE(w.IsCut(100));

    TransmitWaiting wrap;
    // The largest int is only three steps before this line: it is followed by the smallest, then
    // by that plus 1 and plus 2. A plain less-than comparison would treat it as later and keep a
    // request that has to be cut.
    wrap.CutBefore(std::numeric_limits<int>::min() + 2);  // the counter wrapped just now
    EXPECT_TRUE(wrap.IsCut(std::numeric_limits<int>::max()));
    EXPECT_TRUE(wrap.IsCut(std::numeric_limits<int>::min() + 1));
    EXPECT_FALSE(wrap.IsCut(std::numeric_limits<int>::min() + 2));
    EXPECT_FALSE(wrap.IsCut(std::numeric_limits<int>::min() + 1000));
}

// Zero and negative values rise to the minimum and oversized ones drop to the maximum, while 1, 30
// and the maximum itself pass unchanged.
TEST(UserManagerRulesTest, TransmitTimeoutIsClamped) {
    const std::vector<std::pair<int, int>> cases = {
        {-5, TransmitPolicy::kMinTimeout},
        {0, TransmitPolicy::kMinTimeout},
        {1, 1},
        {30, 30},
        {TransmitPolicy::kMaxTimeout, TransmitPolicy::kMaxTimeout},
        {100000, TransmitPolicy::kMaxTimeout}};
    for (const auto& c : cases)
        EXPECT_EQ(TransmitPolicy::ClampTimeout(c.first), c.second) << c.first;
}

TEST(UserManagerRulesTest, PreLoginIdentityIsASettingWithBuiltInDefaults) {
    // These checks need the settings to be untouched when the test starts, since they are held for
    // the process and not per object.
    EXPECT_EQ(PreLoginIdentity::GetIdentity(), PreLoginIdentity::kDefaultIdentity);
    EXPECT_EQ(PreLoginIdentity::GetKey(), PreLoginIdentity::kDefaultKey);
    EXPECT_EQ(std::string(PreLoginIdentity::kDefaultIdentity).size(), 32u);
    EXPECT_EQ(std::string(PreLoginIdentity::kDefaultKey).size(), 32u);
    PreLoginIdentity::SetSettings("identityX", "keyX");
    // The user name is the identity behind a "default" prefix and one backslash, which is written
    // doubled in the literal.
    EXPECT_EQ(PreLoginIdentity::AuthUser(), "default\\identityX");
    EXPECT_EQ(PreLoginIdentity::GetKey(), "keyX");
    // Empty values select the built-in defaults again, which also undoes this test's change for
    // whatever runs afterwards.
    PreLoginIdentity::SetSettings("", "");
    EXPECT_EQ(PreLoginIdentity::GetIdentity(), PreLoginIdentity::kDefaultIdentity);
    EXPECT_EQ(PreLoginIdentity::GetKey(), PreLoginIdentity::kDefaultKey);
}

}  // namespace
