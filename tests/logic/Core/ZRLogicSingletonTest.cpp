// The exported singleton through its whole life in one process: it is made when the library
// is loaded and cannot come back after UnInstance, so this program holds one test.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "IZRLogic.h"
#include "UserManager/IUserManager.h"
#include "VideoPlayer/MediaModule.h"
#include "ZRLogic.h"
#include "ZROpenSdk_Utils.h"

namespace {

TEST(ZRLogicSingletonTest, Lifecycle) {
    const ZRLogic::ZRLogic* pLogic = ZRLogic::ZRLogic::Instance();
    ASSERT_NE(pLogic, nullptr);
    EXPECT_EQ(ZRLogic::ZRLogic::Instance(), pLogic);

    ZRLogic::LogicParam_t param;
    param.strPublicDir = "/tmp/vesk-singleton";
    param.iLogLevel = 3;
    EXPECT_EQ(pLogic->Init(param), 0);
    // The SDK's log settings wait for the media module, which loads when the program prepares
    // media (its main window on the screen) or at the first media call.
    EXPECT_EQ(ZROpenSdk_Utils::GetLogInfo().iCalls, 0);

    // The order the client program uses.
    std::set<const ZRLogic::IZRLogic*> managers;
    for (int id : {1, 2, 3, 5, 6, 7, 4}) {
        const ZRLogic::IZRLogic* p = pLogic->GetLogicMdl(id);
        ASSERT_NE(p, nullptr) << id;
        EXPECT_EQ(pLogic->GetLogicMdl(id), p);
        managers.insert(p);
    }
    EXPECT_EQ(managers.size(), 7u);
    for (int id : {0, 8, -1})
        EXPECT_EQ(pLogic->GetLogicMdl(id), nullptr) << id;
    // Making the managers (the video player with its listeners among them) loads no media.
    EXPECT_FALSE(ZRLogic::MediaModule::Process().Loaded());
    // Prepared: the module loads in a thread of its own, with no media call (a generous limit).
    pLogic->PrepareMedia();
    pLogic->PrepareMedia();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ZRLogic::MediaModule::Process().Loaded() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(ZRLogic::MediaModule::Process().Loaded());
    ASSERT_NE(ZRLogic::MediaModule::Process().Api(), nullptr);
    EXPECT_EQ(ZROpenSdk_Utils::GetLogInfo().iCalls, 1);
    EXPECT_EQ(ZROpenSdk_Utils::GetLogInfo().eLevel, OPENSDK_LOG_LEVEL_ERROR);

    // The client converts the result to the manager's interface and calls it.
    auto* pUser =
        const_cast<ZRLogic::IUserManager*>(static_cast<const ZRLogic::IUserManager*>(pLogic->GetLogicMdl(1)));
    EXPECT_EQ(pUser->AddObserver(nullptr), -1);
    const char* key = "Device List";
    EXPECT_EQ(pUser->GetString(key), key);

    pLogic->SetCurUserDataDir("/tmp/vesk-singleton/user");
    pLogic->SetCurCorpId("corp", "sdk", "push");
    pLogic->SetCurAppId("app");

    EXPECT_EQ(pLogic->UnInit(), 0);
    EXPECT_NE(pLogic->GetLogicMdl(4), nullptr);  // made again after UnInit
    EXPECT_EQ(pLogic->UnInit(), 0);

    EXPECT_EQ(ZRLogic::ZRLogic::UnInstance(), 0);
    EXPECT_EQ(ZRLogic::ZRLogic::Instance(), nullptr);
    EXPECT_EQ(ZRLogic::ZRLogic::UnInstance(), 0);
    EXPECT_EQ(ZRLogic::ZRLogic::Instance(), nullptr);
}

}  // namespace
