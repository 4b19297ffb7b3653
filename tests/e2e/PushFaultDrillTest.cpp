// Fault drills of the push road: the subscription requests meet a 5xx status, a business code,
// a hang, a dropped connection, a body that is not JSON or one too large to take, and answer
// with the mapped result code within their time-out; the broker restarts under an online
// client while the cloud refuses the re-registration, and the client still comes back by
// itself and receives what is published after the restart.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <DevCloudFixture.h>
#include <vtl/Json.h>

#include "DevCloudTestSupport.h"
#include "FaultDrillTable.h"
#include "PushCloudSuite.h"
#include "ZRLogicCommon.h"

namespace {

using namespace PushManagerTest;
using DevCloudTest::Eventually;
using FaultDrill::BusinessCode;
using FaultDrill::FaultFor;
using FaultDrill::FaultKind;
using FaultDrill::kGrace;

constexpr const char* kEmployeeParam = "emp-drill";
constexpr int kPushConfigTimeoutS = 10;

const std::vector<FaultKind> kDrills = FaultDrill::TransportFaultsAnd({
    BusinessCode("too frequent", 10013, 5),
    BusinessCode("signed in elsewhere", 10003, 8),
});

class PushFaultDrillTest : public PushCloudSuite<PushFaultDrillTest> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PushCloudSuite::SetUp());
        ASSERT_TRUE(s_cloud->ClearFaults());
        StartLibrary("push-drill", kEmployeeParam);
    }
    void TearDown() override {
        if (s_cloud)
            s_cloud->ClearFaults();
        PushCloudSuite::TearDown();
    }

    // Starts the push client as the user manager does after a login, and waits until it is
    // online with the employee subscription registered.
    void GoOnline() {
        ASSERT_EQ(Answer(m_lib->Interface()->SetAppPush(nullptr)), 1);  // remembered only
        ASSERT_NO_FATAL_FAILURE(StartPush());
        ASSERT_TRUE(Eventually([&] { return CallsFor("SetPushConfig", m_strPushId) >= 1; }));
    }
    // The result of request iSeq; -100 when it was not answered within the subscription
    // requests' time-out and the grace.
    int Answer(int iSeq) {
        if (iSeq < 0)
            return -100;
        return m_lib->Observer().WaitResult(iSeq, std::chrono::seconds(kPushConfigTimeoutS) + kGrace);
    }
    // Publishes one delivery to the push id through devcloud; true when devcloud sent it.
    bool Inject(int64_t msgId) {
        vtl::Json::Value body(vtl::Json::objectValue);
        body["pushId"] = m_strPushId;
        body["message"] =
            "[{\"content\":{\"alert\":{\"msgType\":\"system\",\"msgId\":" + std::to_string(msgId) + "}}}]";
        return s_cloud->Control("POST", "/_control/push", DevCloudTest::Compact(body)) == 200;
    }
    bool Received(int64_t msgId) {
        for (const PushMessage_t& m : m_lib->Observer().Messages())
            if (m.iMsgId == msgId)
                return true;
        return false;
    }
};

TEST_F(PushFaultDrillTest, SubscribeAndUnsubscribeAnswerTheFaultThenGoThrough) {
    GoOnline();
    IPushManager* push = m_lib->Interface();
    int n = 0;
    for (const FaultKind& d : kDrills) {
        SCOPED_TRACE(d.name);
        const std::string app = "drill" + std::to_string(++n);

        ASSERT_TRUE(s_cloud->InjectFault(FaultFor(d, "smbClient", "SetPushConfig", 1)));
        EXPECT_EQ(Answer(push->SetAppPush(app.c_str())), d.result);
        ASSERT_TRUE(s_cloud->ClearFaults());
        EXPECT_EQ(Answer(push->SetAppPush(app.c_str())), 0);

        ASSERT_TRUE(s_cloud->InjectFault(FaultFor(d, "smbClient", "CleanPushConfig", 1)));
        EXPECT_EQ(Answer(push->CleanAppPush(app.c_str())), d.result);
        ASSERT_TRUE(s_cloud->ClearFaults());
        EXPECT_EQ(Answer(push->CleanAppPush(app.c_str())), 0);
    }
    // The client stayed online through all of it: a delivery still arrives.
    ASSERT_TRUE(Inject(700));
    EXPECT_TRUE(Eventually([&] { return Received(700); }));
}

TEST_F(PushFaultDrillTest, BrokerRestartWhileTheCloudRefusesReRegistration) {
    GoOnline();
    ASSERT_TRUE(Inject(800));
    ASSERT_TRUE(Eventually([&] { return Received(800); }));

    // The cloud fails every registration call until cleared; the broker goes down and comes
    // back on the same port with the same users.
    ASSERT_TRUE(s_cloud->InjectFault(FaultFor(FaultDrill::kServerError, "smbClient", "SetPushConfig", -1)));
    ASSERT_TRUE(s_cloud->ClearJournal());
    std::string error;
    ASSERT_TRUE(s_broker->Restart(&error)) << error;

    // Back online by itself: the registration is tried (and refused) under the same id.
    ASSERT_TRUE(Eventually([&] { return CallsFor("SetPushConfig", m_strPushId) >= 1; }));
    EXPECT_GE(CallsFor("CleanPushConfig", m_strPushId), 1u);

    // Published after the restart: delivered to the observer (devcloud's own publisher may
    // need a moment to reconnect).
    ASSERT_TRUE(Eventually([&] { return Inject(801); }));
    EXPECT_TRUE(Eventually([&] { return Received(801); }));

    // The cloud answers again: a new subscription goes through at once.
    ASSERT_TRUE(s_cloud->ClearFaults());
    EXPECT_EQ(Answer(m_lib->Interface()->SetAppPush("after-restart")), 0);
}

}  // namespace
