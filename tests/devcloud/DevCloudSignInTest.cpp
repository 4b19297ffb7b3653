// devcloud as a process, started as the program's sign-in tests start it (an image code after
// three wrong passwords): the image code demanded per account and client id and read through
// the control API, uploaded avatars served below /files/ and answered at the next sign-in,
// the sign-in result codes reachable by fault injection, and the workbench data of the demo
// organisations.
#include <gtest/gtest.h>

#include <ZRSecurity.h>
#include <httplib.h>
#include <tamrix/Signature.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "DevCloudFixture.h"
#include "SignedTestClient.h"

namespace devcloudtest {
namespace {

// Passes the length explicitly, so the digest covers the whole string even if it holds a zero
// byte.
std::string Md5(const std::string& s) {
    return ZRSecurity::Md5Digest(s.data(), static_cast<int>(s.size()));
}

// One devcloud process serves all tests of the suite, so what a test does to the demo account,
// such as setting an avatar, outlasts it. Each test therefore uses client ids of its own, which
// keeps one test's wrong passwords from demanding an image code in another.
class DevCloudSignInTest : public ::testing::Test {
protected:
    // Runs once before the first test. A failed start is not checked here but in SetUp, where it
    // fails each test with the start error.
    static void SetUpTestSuite() { s_cloud = new DevCloudFixture(DevCloudFixture::SignInArgs()); }
    static void TearDownTestSuite() {
        delete s_cloud;
        s_cloud = nullptr;
    }
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so the tests can use s_cloud
        // without checking it again.
        ASSERT_TRUE(s_cloud->Started()) << s_cloud->StartError();
        // A test that stopped early may leave an injected fault unused; without this the next
        // test's sign-in would run into it.
        ASSERT_TRUE(s_cloud->ClearFaults());
    }

    // A client with its own client id; it signs in as the demo account.
    static SignedTestClient ClientOf(const std::string& clientId) {
        SignedTestClient c(s_cloud->Host(), s_cloud->HttpPort());
        c.SetClientId(clientId);
        return c;
    }
    // Signs in by account name with the password's digest as the key. The reply is returned
    // unchecked because many callers expect a refusal. It replaces identity and session, so it
    // works on a client in any state, including one that CheckImageCode left on the pre-login
    // identity.
    static ApiReply SignIn(SignedTestClient& c, const std::string& password) {
        c.SetAuth("account\\" + s_cloud->DemoAccount(), Md5(password));
        c.SetSession("");
        return c.Post("smbAccount", "LoginAccount");
    }
    // Signs in with the right password and switches the client to the session.
    static ApiReply SignInToSession(SignedTestClient& c) {
        ApiReply r = SignIn(c, s_cloud->DemoPassword());
        EXPECT_EQ(r.Code(), 10000) << r.body;
        // From here on the client is identified by uuid, with the token in place of the password
        // digest. Both come from the same reply as the session id, so the three belong together.
        c.SetAuth("uuid\\" + r.json["data"]["uuid"].asString(), r.json["data"]["token"].asString());
        c.SetSession(r.json["data"]["sessionId"].asString());
        return r;
    }
    // Asks for an image code and checks it, typed right or wrong, as a sign-in's code, with the
    // pre-login identity (as the program does) from the client's id.
    static int CheckImageCode(SignedTestClient& c, bool right) {
        c.SetAuth("default\\" + s_cloud->PreLoginIdentity(), s_cloud->PreLoginKey());
        c.SetSession("");
        ApiReply img = c.Post("smbAccount", "GetImageCode", R"({"height":40,"width":120})");
        EXPECT_EQ(img.Code(), 10000) << img.body;
        const DevCloudImageCode latest = s_cloud->LatestImageCode();
        // The control API is asked for the latest code without naming a client, so matching ids
        // prove that the code belongs to the picture just requested.
        EXPECT_EQ(latest.imageId, img.json["data"]["imageId"].asString());
        // The picture shows the code the control API names.
        std::string svg;
        EXPECT_TRUE(tamrix::Base64Decode(img.json["data"]["imageData"].asString(), &svg));
        // The surrounding markup makes the code match the whole content of a text element, not
        // just part of a longer text.
        EXPECT_NE(svg.find(">" + latest.code + "</text>"), std::string::npos) << svg;
        // The wrong code must differ from the real one whatever that is: 4821 gives 0000, and 0000
        // itself gives 0001.
        const std::string code = right ? latest.code : (latest.code == "0000" ? "0001" : "0000");
        return c
            .Post("smbAccount", "CheckImageCode",
                  R"({"imageId":")" + latest.imageId + R"(","scene":"Login","code":")" + code + R"("})")
            .Code();
    }

    static DevCloudFixture* s_cloud;
};
DevCloudFixture* DevCloudSignInTest::s_cloud = nullptr;

TEST_F(DevCloudSignInTest, ThreeWrongPasswordsDemandAnImageCodeOnThatClientOnly) {
    SignedTestClient pc1 = ClientOf("pc-lockout-1");
    SignedTestClient pc2 = ClientOf("pc-lockout-2");
    const std::string right = s_cloud->DemoPassword();
    const std::string wrong = right + "x";
    // The journal is compared in full at the end, so calls of earlier tests have to be gone before
    // the first step.
    ASSERT_TRUE(s_cloud->ClearJournal());
    struct Step {
        const char* what;
        SignedTestClient* client;
        bool rightPassword;
        int code;
    };
    // The order matters. After the third step the account has seen three wrong passwords, but pc1
    // only two, so the 10002 there shows that the count is not kept by account alone. The third
    // wrong password from pc1 itself already answers 10004, and from then on the right password
    // gets the same answer, while pc2 signs in.
    const std::vector<Step> steps = {
        {"wrong 1", &pc1, false, 10002},
        {"wrong 2", &pc1, false, 10002},
        {"another client's wrong password", &pc2, false, 10002},
        {"wrong 3 demands the code", &pc1, false, 10004},
        {"the right password too", &pc1, true, 10004},
        {"the other client still signs in", &pc2, true, 10000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(SignIn(*s.client, s.rightPassword ? right : wrong).Code(), s.code);
    }
    // A mistyped code answers 30030 and leaves the demand in place, so the right password is still
    // refused with 10004 afterwards. Only after the right code does the same sign-in succeed.
    EXPECT_EQ(CheckImageCode(pc1, false), 30030);
    EXPECT_EQ(SignIn(pc1, right).Code(), 10004);
    EXPECT_EQ(CheckImageCode(pc1, true), 10000);
    EXPECT_EQ(SignIn(pc1, right).Code(), 10000);

    std::vector<int> codes;
    for (const DevCloudCall& call : s_cloud->Journal()) {
        // GetImageCode calls are journalled too and are left out here. What remains is ten codes:
        // six from the steps, then wrong code, refused sign-in, right code and accepted sign-in.
        if (call.operation == "LoginAccount" || call.operation == "CheckImageCode") {
            codes.push_back(call.code);
        }
    }
    EXPECT_EQ(codes,
              (std::vector<int>{10002, 10002, 10002, 10004, 10004, 10000, 30030, 10004, 10000, 10000}));
}

TEST_F(DevCloudSignInTest, ControlApiNamesTheLatestCodeOnlyWithItsToken) {
    SignedTestClient pre = ClientOf("pc-latest");
    pre.SetAuth("default\\" + s_cloud->PreLoginIdentity(), s_cloud->PreLoginKey());
    ApiReply img = pre.Post("smbAccount", "GetImageCode", R"({"height":40,"width":120})");
    ASSERT_EQ(img.Code(), 10000) << img.body;
    EXPECT_EQ(s_cloud->LatestImageCode().imageId, img.json["data"]["imageId"].asString());

    httplib::Client raw(s_cloud->Host(), s_cloud->HttpPort());
    auto none = raw.Get("/_control/image-codes/latest");
    // The result is false when no response arrived, so it has to be tested before the status is
    // read.
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 403);
    auto wrong =
        raw.Get("/_control/image-codes/latest", httplib::Headers{{"X-Control-Token", "not-the-token"}});
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    // The refusal must not give away the code in its body either; the closing quote looks for it
    // as the end of a JSON string value.
    EXPECT_EQ(wrong->body.find(s_cloud->LatestImageCode().code + "\""), std::string::npos);
    // Not on the HTTPS listener.
    httplib::Client tls("https://" + s_cloud->Host() + ":" + std::to_string(s_cloud->HttpsPort()));
    // With the CA set the handshake can succeed, and the request carries the right token. The
    // refusal is thus an answer of the HTTPS listener, not a failed connection or a wrong token.
    tls.set_ca_cert_path(s_cloud->CaFile().c_str());
    auto onTls = tls.Get("/_control/image-codes/latest",
                         httplib::Headers{{"X-Control-Token", s_cloud->ControlToken()}});
    ASSERT_TRUE(onTls);
    EXPECT_NE(onTls->status, 200);
}

TEST_F(DevCloudSignInTest, UploadedAvatarIsServedAndAnsweredAtTheNextSignIn) {
    SignedTestClient c = ClientOf("pc-avatar");
    const ApiReply first = SignInToSession(c);
    const std::string before = first.json["data"]["avatarUrl"].asString();

    // Eight bytes of PNG signature, 300 filler bytes and a marker word, 314 bytes in all. There
    // are no PNG chunks, so the upload is accepted without being a picture that could be decoded.
    // The marker is what the refused paths below are searched for.
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(300, '\x07') + "avatar";
    // An upload takes two calls: this one obtains a token, and UploadFile hands it in with the
    // Base64 data. The second upload further down fetches a new token.
    ApiReply token = c.Post("smbFile", "TempFileUploadToken", R"({"count":1,"fileType":"ICON"})");
    ASSERT_EQ(token.Code(), 10000) << token.body;
    ApiReply up =
        c.Post("smbFile", "UploadFile",
               R"({"uploadToken":")" + token.json["data"]["uploadToken"].asString() +
                   R"(","filePath":{"name":"me.png","data":")" + tamrix::Base64Encode(png) + R"("}})");
    ASSERT_EQ(up.Code(), 10000) << up.body;
    const std::string url = up.json["data"]["fileUrl"].asString();
    const std::string prefix =
        "http://" + s_cloud->Host() + ":" + std::to_string(s_cloud->HttpPort()) + "/files/";
    // Fatal because the next line cuts the address at /files/; if that were missing, substr would
    // throw.
    ASSERT_EQ(url.compare(0, prefix.size(), prefix), 0) << url;
    const std::string path = url.substr(url.find("/files/"));

    // Set as avatar, it is what the next sign-in answers.
    EXPECT_EQ(c.Post("smbAccount", "ModifyUserInfo", R"({"avatarUrl":")" + url + R"("})").Code(), 10000);
    // A fresh client object with the same id carries no session over, so the address it receives
    // comes from what devcloud stored for the account.
    SignedTestClient again = ClientOf("pc-avatar");
    EXPECT_EQ(SignIn(again, s_cloud->DemoPassword()).json["data"]["avatarUrl"].asString(), url);
    // Rules out that the account already had this address before the change.
    EXPECT_NE(before, url);

    // Served as uploaded, on both listeners.
    httplib::Client web(s_cloud->Host(), s_cloud->HttpPort());
    httplib::Client tls("https://" + s_cloud->Host() + ":" + std::to_string(s_cloud->HttpsPort()));
    tls.set_ca_cert_path(s_cloud->CaFile().c_str());
    tls.enable_server_certificate_verification(true);
    // The address names the HTTP listener; the same path is fetched over HTTPS with the
    // certificate verified, and the bytes must match the upload exactly.
    for (httplib::Client* client : {&web, &tls}) {
        auto r = client->Get(path.c_str());
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, png);
        EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
        EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
    }

    // Nothing but an uploaded file is reachable below /files/.
    const std::string id = path.substr(7);
    std::string upper = id;
    for (char& ch : upper) {
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    // Covers the bare directory, parent steps written plainly and percent-encoded (%2e is a dot,
    // %2f a slash), an encoded zero byte after a valid id, the id in upper case, the id cut to 31
    // characters, 32 zeros as an id nobody uploaded, and a path to a static picture.
    const std::vector<std::string> refused = {
        "/files/",
        "/files/../index.html",
        "/files/%2e%2e/index.html",
        "/files/..%2findex.html",
        "/files/" + id + "/..",
        "/files/" + id + "/../../page.css",
        "/files/" + id + "%00.png",
        "/files/" + upper,
        "/files/" + id.substr(0, 31),
        "/files/" + std::string(32, '0'),
        "/files/static/avatars/default.png",
    };
    for (const std::string& p : refused) {
        auto r = web.Get(p.c_str());
        ASSERT_TRUE(r) << p;
        EXPECT_EQ(r->status, 404) << p;
        EXPECT_EQ(r->body.find("avatar"), std::string::npos) << p;
    }

    // Only pictures are taken, and a file another account uploaded is no one else's avatar.
    ApiReply token2 = c.Post("smbFile", "TempFileUploadToken", R"({"count":1,"fileType":"ICON"})");
    // The name ends in .png but the content is HTML, so the 10001 shows that the name alone does
    // not get a file accepted.
    ApiReply html = c.Post("smbFile", "UploadFile",
                           R"({"uploadToken":")" + token2.json["data"]["uploadToken"].asString() +
                               R"(","filePath":{"name":"x.png","data":")" +
                               tamrix::Base64Encode("<html><script>alert(1)</script></html>") + R"("}})");
    EXPECT_EQ(html.Code(), 10001) << html.body;
    EXPECT_EQ(
        c.Post("smbAccount", "ModifyUserInfo", R"({"avatarUrl":")" + prefix + std::string(32, '0') + R"("})")
            .Code(),
        10001);
    // This address starts with the accepted prefix, so comparing the prefix is not enough to
    // refuse it.
    EXPECT_EQ(c.Post("smbAccount", "ModifyUserInfo", R"({"avatarUrl":")" + prefix + "../index.html" + R"("})")
                  .Code(),
              10001);
}

TEST_F(DevCloudSignInTest, SignInResultCodesByFaultInjection) {
    // The cloud's codes for a password to change, too many operations and a locked account.
    for (int code : {30013, 10013, 10019}) {
        SCOPED_TRACE(code);
        DevCloudFault f;
        f.group = "smbAccount";
        f.operation = "LoginAccount";
        f.code = code;
        // The fault is spent by the first sign-in, so the second one in the same round reaches the
        // normal handling and answers 10000.
        f.times = 1;
        ASSERT_TRUE(s_cloud->InjectFault(f));
        SignedTestClient c = ClientOf("pc-faults");
        const ApiReply refused = SignIn(c, s_cloud->DemoPassword());
        // The refusal travels in the reply's code; the HTTP status stays 200.
        EXPECT_EQ(refused.httpStatus, 200);
        EXPECT_EQ(refused.Code(), code);
        EXPECT_EQ(SignIn(c, s_cloud->DemoPassword()).Code(), 10000);  // once only
    }
}

TEST_F(DevCloudSignInTest, WorkbenchAppsBannersAndIconsOfTheDemoOrganisations) {
    SignedTestClient c = ClientOf("pc-workbench");
    SignInToSession(c);
    ApiReply list = c.Post("smbCorp", "CorpMiniAppList");
    ASSERT_EQ(list.Code(), 10000) << list.body;

    // name -> "appId name status" of every tile, in order.
    std::map<std::string, std::vector<std::string>> tiles;
    std::vector<std::string> icons;
    for (const auto& corp : list.json["data"]["corps"]) {
        for (const auto& app : corp["miniApps"]) {
            // Gives entries such as "2 Alarms 0". Tiles are grouped by organisation name and keep
            // the order of the reply, which the comparisons below rely on.
            tiles[corp["corpName"].asString()].push_back(app["appId"].asString() + " " +
                                                         app["appName"].asString() + " " +
                                                         app["appStatus"].asString());
            icons.push_back(app["appIcon"].asString());
        }
    }
    // Status "0" is the working tag.
    EXPECT_EQ(tiles["Demo Security Ltd"],
              (std::vector<std::string>{"1 Monitor 1", "2 Alarms 0", "3 Visitors 1"}));
    EXPECT_EQ(tiles["Corner Shops"], (std::vector<std::string>{"1 Monitor 1", "4 Footfall 0"}));

    ApiReply banners = c.Post("smbClient", "BannerList");
    ASSERT_EQ(banners.Code(), 10000) << banners.body;
    // Fatal because the first banner is read right after; further banners are not checked.
    ASSERT_GE(banners.json["data"]["banners"].size(), 1u);
    std::vector<std::string> pictures = icons;
    pictures.push_back(banners.json["data"]["banners"][0]["imageUrl"].asString());

    // Every address names a PNG devcloud serves.
    const std::string self = "http://" + s_cloud->Host() + ":" + std::to_string(s_cloud->HttpPort());
    httplib::Client web(s_cloud->Host(), s_cloud->HttpPort());
    for (const std::string& url : pictures) {
        // Fatal because the address is then cut at this length to get the path for the request.
        ASSERT_EQ(url.compare(0, self.size(), self), 0) << url;
        auto r = web.Get(url.substr(self.size()).c_str());
        ASSERT_TRUE(r) << url;
        EXPECT_EQ(r->status, 200) << url;
        EXPECT_EQ(r->get_header_value("Content-Type"), "image/png") << url;
        // Compares the first four bytes of the PNG signature, so a page sent with the image
        // content type would still fail; a shorter body fails as well.
        EXPECT_EQ(r->body.compare(0, 4, "\x89PNG"), 0) << url;
    }
}

}  // namespace
}  // namespace devcloudtest
