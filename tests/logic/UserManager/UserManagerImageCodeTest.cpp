// The user manager against devcloud started as the program's sign-in tests start it (an image
// code after three wrong passwords): the sign-in results the manager maps from devcloud's
// answers, the image code it fetches and verifies, and the avatar uploaded through it coming
// back with the next sign-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DevCloudConnect.h"
#include <DevCloudFixture.h>
#include <httplib.h>

#include "DevCloudTestSupport.h"
#include "UserManagerTestSupport.h"

namespace {

using namespace UserManagerTest;
using devcloudtest::DevCloudFixture;

class UserManagerImageCodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_cloud = new DevCloudFixture(DevCloudFixture::SignInArgs()); }
    static void TearDownTestSuite() {
        delete s_cloud;
        s_cloud = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_cloud->Started()) << s_cloud->StartError(); }

    // Each test is its own client (client id = the MAC text), so counts do not carry over.
    static ConnectParam_t Param(const std::string& mac) {
        return devcloudtest::ConnectParam(*s_cloud, mac);
    }
    static int Connect(UserManagerHarness& h, const std::string& mac) {
        const ConnectParam_t p = Param(mac);
        auto a = h.Call<UserManagerConnectEvent>([&p](UserManager& u) { return u.Connect(&p); });
        return a ? a->iResult : -100;
    }
    static std::shared_ptr<UserManagerLoginAccountEvent> Login(UserManagerHarness& h,
                                                               const std::string& password) {
        const std::string account = s_cloud->DemoAccount();
        return h.Call<UserManagerLoginAccountEvent>(
            [&](UserManager& u) { return u.LoginAccount("", account.c_str(), password.c_str()); });
    }
    static int LoginResult(UserManagerHarness& h, const std::string& password) {
        auto a = Login(h, password);
        return a ? a->iResult : -100;
    }
    // Fetches a code picture, then verifies the code it shows (or another one).
    static int Verify(UserManagerHarness& h, bool right) {
        auto picture = h.Call<UserManagerGetImageValidCodeEvent>(
            [](UserManager& u) { return u.GetImageValidCode(120, 40); });
        if (!picture || picture->iResult != 0) {
            return -100;
        }
        const devcloudtest::DevCloudImageCode latest = s_cloud->LatestImageCode();
        EXPECT_EQ(latest.imageId, picture->strImageId);
        const std::string code = right ? latest.code : (latest.code == "0000" ? "0001" : "0000");
        auto verify = h.Call<UserManagerVerifyImageValidCodeEvent>([&](UserManager& u) {
            return u.VerifyImageValidCode(picture->strImageId.c_str(), code.c_str());
        });
        return verify ? verify->iResult : -100;
    }

    static DevCloudFixture* s_cloud;
};
DevCloudFixture* UserManagerImageCodeTest::s_cloud = nullptr;

TEST_F(UserManagerImageCodeTest, ThirdWrongPasswordAsksForACodeThatUnlocksTheSignIn) {
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, "02:00:00:00:00:31"), 0);
    const std::string right = s_cloud->DemoPassword();
    const std::string wrong = right + "x";
    // 3 wrong user name or password, 6 an image code is needed, 13 a wrong image code.
    EXPECT_EQ(LoginResult(h, wrong), 3);
    EXPECT_EQ(LoginResult(h, wrong), 3);
    EXPECT_EQ(LoginResult(h, wrong), 6);
    EXPECT_EQ(LoginResult(h, right), 6);
    EXPECT_EQ(Verify(h, false), 13);
    EXPECT_EQ(LoginResult(h, right), 6);
    EXPECT_EQ(Verify(h, true), 0);
    EXPECT_EQ(LoginResult(h, right), 0);

    // Another client was never asked for a code.
    UserManagerHarness other;
    ASSERT_EQ(Connect(other, "02:00:00:00:00:32"), 0);
    EXPECT_EQ(LoginResult(other, right), 0);
}

TEST_F(UserManagerImageCodeTest, UploadedAvatarComesBackWithTheNextSignIn) {
    UserManagerHarness h;
    ASSERT_EQ(Connect(h, "02:00:00:00:00:33"), 0);
    ASSERT_EQ(LoginResult(h, s_cloud->DemoPassword()), 0);
    const std::string picture = ::testing::TempDir() + "/vesk-avatar-next-sign-in.png";
    const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + "avatar bytes";
    std::ofstream(picture, std::ios::binary) << png;
    auto changed = h.Call<UserManagerModifyUserIconEvent>(
        [&](UserManager& u) { return u.ModifyUserIcon(picture.c_str()); });
    std::remove(picture.c_str());
    ASSERT_NE(changed, nullptr);
    ASSERT_EQ(changed->iResult, 0);

    auto login = Login(h, s_cloud->DemoPassword());
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->iResult, 0);
    const std::string prefix =
        "http://" + s_cloud->Host() + ":" + std::to_string(s_cloud->HttpPort()) + "/files/";
    ASSERT_EQ(login->strUrl.compare(0, prefix.size(), prefix), 0) << login->strUrl;
    httplib::Client web(s_cloud->Host(), s_cloud->HttpPort());
    auto r = web.Get(login->strUrl.substr(login->strUrl.find("/files/")).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, png);
}

}  // namespace
