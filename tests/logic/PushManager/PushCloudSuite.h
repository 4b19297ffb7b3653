#pragma once
// A test suite of the push manager against a push broker and a devcloud that publishes to it.
// Both start before the suite's first test (devcloud gets the broker's publisher account and
// the push app, MosquittoBroker::DevCloudArgs) and stop after its last. A test makes its
// library with StartLibrary: a REST client of a new client id signed in as the demo account in
// slot 1 (devcloud then gives that client its push user) and the demo corp current; StartPush
// then starts the push client on the broker as the user manager does after a login. Suite: the
// deriving fixture, so that every suite has its own broker and devcloud.
//
// Threads: the test thread; the library's observers are called on the bus thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <DevCloudFixture.h>
#include <MosquittoBroker.h>
#include <push/PushIdentity.h>
#include <push/PushSettings.h>
#include <tamrix/tamrix.h>

#include "DevCloudTestSupport.h"
#include "PushManagerTestSupport.h"

namespace PushManagerTest {

template <class Suite>
class PushCloudSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_broker = new MosquittoBroker();
        std::string error;
        if (!s_broker->Start(&error)) {
            s_startError = error;
            return;
        }
        using Tarvolin::SDK::PushSettings;
        s_cloud = new devcloudtest::DevCloudFixture(
            s_broker->DevCloudArgs(PushSettings::AppId(), PushSettings::AppSecret()));
    }
    static void TearDownTestSuite() {
        delete s_cloud;
        s_cloud = nullptr;
        delete s_broker;
        s_broker = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(s_broker->Running()) << s_startError;
        ASSERT_TRUE(s_cloud && s_cloud->Started()) << (s_cloud ? s_cloud->StartError() : "no devcloud");
    }
    void TearDown() override {
        m_lib.reset();
        if (m_hClient)
            tamrix_client_destroy(m_hClient);
    }

    // Makes the test's library (pTimer: the push manager's restart timer, null: its own) for
    // a new client id "<clientPrefix>-<pid>-<n>"; the employee push parameter is
    // employeeParam. Ends with an empty journal.
    void StartLibrary(const std::string& clientPrefix, const std::string& employeeParam,
                      std::unique_ptr<IPushRestartTimer> pTimer = nullptr) {
        using Tarvolin::SDK::PushIdentity;
        using Tarvolin::SDK::PushSettings;
        static std::atomic<int> s_counter{0};
        m_strClientId = clientPrefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++s_counter);
        m_strPushId = PushIdentity::MakePushId("pc", m_strClientId, PushSettings::AppId());
        // The client's identity as the user manager gives it to every REST call.
        tamrix_client_set_client("web", m_strClientId.c_str());
        tamrix_client_set_client_ua_info("pc", "1.0.0", "Linux", "", "", "", "", "", "", "", "");
        m_hClient = tamrix_client_create(s_cloud->Host().c_str(), s_cloud->HttpPort(), false);
        ASSERT_NE(m_hClient, 0u);
        ASSERT_TRUE(DevCloudTest::SignIn(m_hClient, *s_cloud));
        m_lib.reset(new PushLibrary(std::move(pTimer)));
        ASSERT_TRUE(m_lib->Ready());
        m_lib->Impl().SetRestClient(m_hClient, 1);
        m_lib->Impl().SetCurCorpId("corp-demo", "", employeeParam);
        ASSERT_TRUE(s_cloud->ClearJournal());
    }

    // Starts the push client on the broker under the test's client id, as the user manager
    // does after a login.
    void StartPush() {
        const std::string host = s_broker->Host();
        const int port = s_broker->Port();
        const std::string clientId = m_strClientId;
        ASSERT_TRUE(m_lib->PostToPush<InternalNotifyStartPushEvent>([&](InternalNotifyStartPushEvent& ev) {
            ev.pStartInfo = new PushStartInfo_t();
            ev.pStartInfo->strHost = host;
            ev.pStartInfo->iPort = port;
            ev.pStartInfo->bSecure = false;
            ev.pStartInfo->strClientId = clientId;
            ev.pStartInfo->strProject = "Base";
            ev.pStartInfo->strClientVersion = "1.0.0";
            ev.pStartInfo->strClientOS = "Linux";
        }));
    }

    // The journal's calls of one operation, in order.
    static std::vector<devcloudtest::DevCloudCall> Calls(const std::string& operation) {
        return DevCloudTest::CallsOf(*s_cloud, operation);
    }
    // How many calls of the operation the journal holds for the push id.
    static size_t CallsFor(const std::string& operation, const std::string& pushId) {
        size_t n = 0;
        for (const devcloudtest::DevCloudCall& c : Calls(operation))
            n += c.body["pushId"].asString() == pushId ? 1 : 0;
        return n;
    }

    static inline MosquittoBroker* s_broker = nullptr;
    static inline devcloudtest::DevCloudFixture* s_cloud = nullptr;
    static inline std::string s_startError;
    std::string m_strClientId;
    std::string m_strPushId;
    tamrix_client_handle m_hClient = 0;
    std::unique_ptr<PushLibrary> m_lib;
};

}  // namespace PushManagerTest
