// Fault drills of the sign-in road: devcloud answers the login or the server configuration
// with a 5xx status, a business code, a hang, a dropped connection, a body that is not JSON or
// one too large to take. The login answer carries the mapped result code, arrives within the
// time-outs of the calls made, starts no push client, and the next login without a fault
// signs in. A sign-out that meets the same faults is answered within its own short time-out
// and still stops the push client; the next login signs in again.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DevCloudConnect.h"
#include <DevCloudFixture.h>

#include "DevCloudSuite.h"
#include "FaultDrillTable.h"
#include "UserManagerTestSupport.h"

namespace {

using namespace UserManagerTest;
using DevCloudTest::DevCloudSuite;
using DevCloudTest::Eventually;
using FaultDrill::BusinessCode;
using FaultDrill::FaultFor;
using FaultDrill::FaultKind;
using FaultDrill::kGrace;

constexpr int kLoginTimeoutS = 10;   // the login event's time-out
constexpr int kConfigTimeoutS = 10;  // the server configuration's time-out
constexpr int kLogoutTimeoutS = 1;   // the sign-out's time-out

enum Step { kLogin, kConfig };

struct Drill {
    Step step;  // the call that meets the fault
    FaultKind kind;
    std::string name;
};

// Per step, the transport faults and then the step's business codes.
std::vector<Drill> Drills() {
    std::vector<Drill> drills;
    for (const FaultKind& k : FaultDrill::TransportFaultsAnd({
             BusinessCode("password to change", 30013, 4),
             BusinessCode("address locked", 10004, 6),
             BusinessCode("unlisted code", 10500, 1),
         }))
        drills.push_back({kLogin, k, std::string("login: ") + k.name});
    for (const FaultKind& k : FaultDrill::TransportFaultsAnd({
             BusinessCode("signed in elsewhere", 10003, 8),
             BusinessCode("login exception", 10005, 9),
             BusinessCode("too frequent", 10013, 5),
         }))
        drills.push_back({kConfig, k, std::string("config: ") + k.name});
    return drills;
}

class LoginFaultDrillTest : public DevCloudSuite<LoginFaultDrillTest> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DevCloudSuite::SetUp());
        ConnectParam_t p = devcloudtest::ConnectParam(*s_cloud, "02:00:00:00:00:d1");
        auto connect = m_h.Call<UserManagerConnectEvent>([&p](UserManager& u) { return u.Connect(&p); });
        ASSERT_NE(connect, nullptr);
        ASSERT_EQ(connect->iResult, 0);
    }

    // Posts a request and waits for its answer until the deadline; null when none came by then.
    template <class T, class F>
    std::shared_ptr<T> CallWithin(std::chrono::seconds limit, F&& post) {
        const auto deadline = std::chrono::steady_clock::now() + limit + kGrace;
        const int iSeq = post(m_h.User());
        if (iSeq < 0)
            return nullptr;
        while (!m_h.Answers().Has(iSeq)) {
            if (std::chrono::steady_clock::now() > deadline)
                return nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_h.Answers().Wait<T>(iSeq);
    }
    std::shared_ptr<UserManagerLoginAccountEvent> Login(std::chrono::seconds limit) {
        const std::string account = s_cloud->DemoAccount();
        const std::string password = s_cloud->DemoPassword();
        return CallWithin<UserManagerLoginAccountEvent>(
            limit, [&](UserManager& u) { return u.LoginAccount("", account.c_str(), password.c_str()); });
    }
    size_t PushStarts() { return m_h.Push()->RecordsOf(InternalNotifyStartPushEvent::kTypeId).size(); }
    size_t PushStops() { return m_h.Push()->RecordsOf(InternalNotifyStopPushEvent::kTypeId).size(); }
    // Waits until devcloud's journal holds a call of the operation (a minute at most).
    static bool WaitForCall(const std::string& operation) {
        return Eventually([&] { return !Calls(operation).empty(); }, 60);
    }

    UserManagerHarness m_h;
};

TEST_F(LoginFaultDrillTest, EachFaultGivesItsResultCodeWithinTheTimeoutsThenLoginSucceeds) {
    for (const Drill& d : Drills()) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(s_cloud->ClearJournal());
        const size_t starts = PushStarts();
        if (d.step == kLogin)
            ASSERT_TRUE(s_cloud->InjectFault(FaultFor(d.kind, "smbAccount", "LoginAccount")));
        else
            ASSERT_TRUE(s_cloud->InjectFault(FaultFor(d.kind, "smbClient", "GetServerConfig")));

        // At most the time-outs of the calls the login makes up to the faulted one.
        const int limitS = d.step == kLogin ? kLoginTimeoutS : kLoginTimeoutS + kConfigTimeoutS;
        auto failed = Login(std::chrono::seconds(limitS));
        ASSERT_NE(failed, nullptr) << "no login answer within " << limitS << " s and the grace";
        EXPECT_EQ(failed->iResult, d.kind.result);
        EXPECT_TRUE(failed->strPassword.empty());
        EXPECT_EQ(PushStarts(), starts) << "a failed login started the push client";
        ASSERT_TRUE(s_cloud->ClearFaults());  // also lets a hanging call go
        // The login stops at the failing step (a released hanging call reaches the journal
        // when devcloud lets it go).
        const char* last = d.step == kLogin ? "LoginAccount" : "GetServerConfig";
        ASSERT_TRUE(WaitForCall(last));
        EXPECT_EQ(Calls("LoginAccount").size(), 1u);
        EXPECT_EQ(Calls("GetServerConfig").size(), d.step == kLogin ? 0u : 1u);

        auto login = Login(std::chrono::seconds(kLoginTimeoutS + kConfigTimeoutS));
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->iResult, 0);
        EXPECT_FALSE(login->strSessionId.empty());
        EXPECT_FALSE(login->strToken.empty());
        EXPECT_EQ(PushStarts(), starts + 1);
        EXPECT_EQ(m_h.User().GetServerConfig().strOpenHost, s_cloud->Host());
    }
}

TEST_F(LoginFaultDrillTest, SignOutMeetingAFaultIsAnsweredWithinItsSecondAndStopsPush) {
    for (const FaultKind& k : {FaultDrill::kServerError, FaultDrill::kDroppedConnection,
                               FaultDrill::kOversizeBody, FaultDrill::kHang}) {
        SCOPED_TRACE(k.name);
        auto login = Login(std::chrono::seconds(kLoginTimeoutS + kConfigTimeoutS));
        ASSERT_NE(login, nullptr);
        ASSERT_EQ(login->iResult, 0);
        const size_t stops = PushStops();

        ASSERT_TRUE(s_cloud->InjectFault(FaultFor(k, "smbAccount", "Logout")));
        auto logout = CallWithin<UserManagerLogoutEvent>(std::chrono::seconds(kLogoutTimeoutS),
                                                         [](UserManager& u) { return u.Logout(); });
        ASSERT_NE(logout, nullptr) << "no sign-out answer within its time-out and the grace";
        EXPECT_EQ(logout->iResult, 1);
        EXPECT_EQ(PushStops(), stops + 1) << "the push client was not told to stop";
        ASSERT_TRUE(s_cloud->ClearFaults());
    }
    auto again = Login(std::chrono::seconds(kLoginTimeoutS + kConfigTimeoutS));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->iResult, 0);
}

}  // namespace
