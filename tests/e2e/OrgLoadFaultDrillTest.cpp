// Fault drills of the organisation load: devcloud answers the department list, a channel page
// or a status refresh with a 5xx status, a business code, a hang, a dropped connection, a body
// that is not JSON, one that is not UTF-8 (its ids included) or one too large to take. The change of
// organisation answers with the mapped result code within its time-out; a failed page sends its department to
// the retry queue and a fourth failure in a row drops it; a failed status refresh is tried again and then
// leaves the cached states. Afterwards the caches read back the same tree in a library started
// anew on the same user data folder, without one page call.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <DevCloudFixture.h>

#include "DevCloudSuite.h"
#include "DeviceManagerTestSupport.h"
#include "FaultDrillTable.h"

namespace {

using namespace devmgrtest;
using devcloudtest::DevCloudCall;
using devcloudtest::DevCloudFixture;
using DevCloudTest::DevCloudSuite;
using FaultDrill::BusinessCode;
using FaultDrill::FaultFor;
using FaultDrill::FaultKind;
using FaultDrill::kDroppedConnection;
using FaultDrill::kGrace;
using FaultDrill::kHang;
using FaultDrill::kMalformedJson;
using FaultDrill::kNotUtf8;
using FaultDrill::kOversizeBody;
using FaultDrill::kServerError;

constexpr const char* kCorpF = "corp-f";  // F1 (5 channels) and F2 (3 channels)
constexpr const char* kCorpS = "corp-s";  // S1 (6 channels), for status refreshes
constexpr const char* kCorpC = "corp-c";  // C1 (27), C2 (4) and C3 (none), for the caches
constexpr int kDeptListTimeoutS = 10;

// The suite's devcloud fixture: the three corps above.
std::string WriteFixture(const std::string& path) {
    FixtureFile f;
    f.AddCorp(kCorpF);
    f.AddDept(kCorpF, "F1", 5);
    f.AddDept(kCorpF, "F2", 3);
    f.AddCorp(kCorpS);
    f.AddDept(kCorpS, "S1", 6);
    f.AddCorp(kCorpC);
    f.AddDept(kCorpC, "C1", 27);
    f.AddDept(kCorpC, "C2", 4);
    f.AddDept(kCorpC, "C3", 0);
    return f.Write(path);
}

std::map<std::string, int> PagesPerDept(DevCloudFixture& cloud) {
    std::map<std::string, int> out;
    for (const DevCloudCall& c : DevCloudTest::CallsOf(cloud, "DeviceChannelListByDept"))
        ++out[c.body["deptId"].asString()];
    return out;
}

// The tree as the observers learnt it: department id -> channel key -> what the tree holds of
// the channel (everything but where it came from).
using Tree = std::map<std::string, std::map<std::string, std::string>>;

Tree Snapshot(Logic& logic) {
    Tree tree;
    const std::vector<Seen> events = logic.Events().Events();
    std::map<int64_t, std::string> depts;
    for (const Seen& s : events) {
        if (s.type != DeviceManagerNotifyGroupAddEvent::kTypeId)
            continue;
        GroupInfo_t g;
        if (logic.Dm()->GetGroupInfo(s.group, &g) == 0) {
            depts[s.group] = g.strDeptId;
            tree[g.strDeptId];  // an empty department is part of the tree too
        }
    }
    for (const Seen& s : events) {
        if (s.type != DeviceManagerNotifyChannelAddEvent::kTypeId || depts.count(s.group) == 0)
            continue;
        ChannelInfo_t c;
        if (logic.Dm()->GetChannelInfo(s.chnl, &c) != 0)
            continue;
        std::string rights;
        for (const char* right : {"Real", "Alarm", "Talk"})
            rights += logic.Dm()->HasChannelRight(s.group, s.chnl, right) ? std::string(right) + " " : "";
        tree[depts[s.group]][c.strDeviceId + "/" + std::to_string(c.iChannelId)] =
            c.strId + "|" + c.strCorpId + "|" + c.strDeviceName + "|" + c.strCatalog + "|" +
            c.strDeviceAbility + "|" + std::to_string(c.iEncryptMode) + "|" + c.strChannelName + "|" +
            c.strDisplayName + "|" + c.strStatus + "|" + (c.bOnline ? "on" : "off") + "|" +
            c.strChannelAbility + "|" + c.strLastOffLineTime + "|" + rights;
    }
    return tree;
}

size_t ChannelsIn(const Tree& tree) {
    size_t n = 0;
    for (const auto& d : tree)
        n += d.second.size();
    return n;
}

class OrgLoadFaultDrillTest : public DevCloudSuite<OrgLoadFaultDrillTest> {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        StartCloud({"--fixture", WriteFixture(s_dir->File("fixture.json")), "--https-port", "-1"});
    }
    static void TearDownTestSuite() {
        DevCloudSuite::TearDownTestSuite();
        delete s_dir;
        s_dir = nullptr;
    }

    // Changes the organisation; false when no answer came within the limit and the grace.
    static bool ChangeWithin(Logic& logic, const char* corp, bool clear, std::chrono::seconds limit,
                             Seen* out) {
        return logic.Events().WaitResponse(logic.Dm()->ChangeCorp(corp, clear), out, limit + kGrace);
    }

    static inline TempDir* s_dir = nullptr;
};

TEST_F(OrgLoadFaultDrillTest, DepartmentListFaultsAnswerTheChangeThenTheNextChangeLoads) {
    const FaultKind kinds[] = {
        kServerError,
        kDroppedConnection,
        kMalformedJson,
        kNotUtf8,
        kOversizeBody,
        kHang,
        BusinessCode("too frequent", 10013, 5),
        BusinessCode("signed in elsewhere", 10003, 8),
        BusinessCode("login exception", 10005, 9),
    };
    TempDir data;
    Logic logic(data.Path());
    ASSERT_TRUE(logic.Connect(s_cloud->Host(), s_cloud->HttpPort()));
    for (const FaultKind& k : kinds) {
        SCOPED_TRACE(k.name);
        logic.Events().Clear();
        ASSERT_TRUE(s_cloud->ClearJournal());
        ASSERT_TRUE(s_cloud->InjectFault(FaultFor(k, "smbDept", "CorpDeptListInLine", 1)));
        Seen answer;
        ASSERT_TRUE(ChangeWithin(logic, kCorpF, false, std::chrono::seconds(kDeptListTimeoutS), &answer))
            << "no answer within the department list's time-out and the grace";
        EXPECT_EQ(answer.result, k.result);
        EXPECT_EQ(answer.deptListSize, 0);
        EXPECT_EQ(answer.deptList, "");
        ASSERT_TRUE(logic.WaitIdle());
        EXPECT_EQ(logic.Events().CountOf(DeviceManagerNotifyGroupAddEvent::kTypeId), 0u);
        EXPECT_TRUE(Calls("DeviceChannelListByDept").empty()) << "the loader got work";
        ASSERT_TRUE(s_cloud->ClearFaults());

        logic.Events().Clear();
        Seen fine;
        ASSERT_TRUE(ChangeWithin(logic, kCorpF, true, std::chrono::seconds(kDeptListTimeoutS), &fine));
        EXPECT_EQ(fine.result, 0);
        EXPECT_EQ(fine.deptListSize, 2);
        ASSERT_TRUE(logic.WaitIdle());
        const Tree tree = Snapshot(logic);
        EXPECT_EQ(tree.size(), 2u);
        EXPECT_EQ(ChannelsIn(tree), 8u);
    }
}

TEST_F(OrgLoadFaultDrillTest, FailedPagesRetryTheirDepartmentAndAFourthFailureInARowDropsIt) {
    const FaultKind kinds[] = {kDroppedConnection, kMalformedJson, kNotUtf8, kOversizeBody};
    TempDir data;
    Logic logic(data.Path());
    ASSERT_TRUE(logic.Connect(s_cloud->Host(), s_cloud->HttpPort()));
    for (const FaultKind& k : kinds) {
        SCOPED_TRACE(k.name);
        {
            // One failure: the department whose page failed (F1 and F2 are asked together, so
            // either may meet the fault) is asked again and loads whole.
            SCOPED_TRACE("one failure");
            logic.Events().Clear();
            ASSERT_TRUE(s_cloud->ClearJournal());
            ASSERT_TRUE(s_cloud->InjectFault(FaultFor(k, "smbDevice", "DeviceChannelListByDept", 1)));
            Seen answer;
            ASSERT_TRUE(ChangeWithin(logic, kCorpF, true, std::chrono::seconds(kDeptListTimeoutS), &answer));
            ASSERT_EQ(answer.result, 0);
            ASSERT_TRUE(logic.WaitIdle());
            const std::map<std::string, int> pages = PagesPerDept(*s_cloud);
            EXPECT_TRUE((pages == std::map<std::string, int>{{"F1", 2}, {"F2", 1}}) ||
                        (pages == std::map<std::string, int>{{"F1", 1}, {"F2", 2}}))
                << "F1: " << (pages.count("F1") ? pages.at("F1") : 0)
                << " pages, F2: " << (pages.count("F2") ? pages.at("F2") : 0);
            const Tree tree = Snapshot(logic);
            EXPECT_EQ(tree.at("F1").size(), 5u);
            EXPECT_EQ(tree.at("F2").size(), 3u);
        }
        for (int failures : {3, 4}) {
            // A department alone: three failures in a row are retried and the fourth call loads
            // it; a fourth failure drops it, and the next change fetches it from the cloud again.
            SCOPED_TRACE(std::to_string(failures) + " failures in a row");
            logic.Events().Clear();
            ASSERT_TRUE(s_cloud->ClearJournal());
            ASSERT_TRUE(s_cloud->InjectFault(FaultFor(k, "smbDevice", "DeviceChannelListByDept", failures)));
            Seen answer;
            ASSERT_TRUE(ChangeWithin(logic, kCorpS, true, std::chrono::seconds(kDeptListTimeoutS), &answer));
            ASSERT_EQ(answer.result, 0);
            ASSERT_TRUE(logic.WaitIdle());
            EXPECT_EQ(PagesPerDept(*s_cloud), (std::map<std::string, int>{{"S1", 4}}));
            const Tree first = Snapshot(logic);
            EXPECT_EQ(first.at("S1").size(), failures == 3 ? 6u : 0u);

            logic.Events().Clear();
            ASSERT_TRUE(s_cloud->ClearJournal());
            ASSERT_TRUE(ChangeWithin(logic, kCorpS, false, std::chrono::seconds(kDeptListTimeoutS), &answer));
            ASSERT_EQ(answer.result, 0);
            ASSERT_TRUE(logic.WaitIdle());
            // Loaded before: rebuilt from the caches; dropped: asked from the cloud again.
            std::map<std::string, int> expected;
            if (failures == 4)
                expected["S1"] = 1;
            EXPECT_EQ(PagesPerDept(*s_cloud), expected);
            EXPECT_EQ(Snapshot(logic).at("S1").size(), 6u);
        }
    }
}

TEST_F(OrgLoadFaultDrillTest, FailedStatusRefreshIsTriedAgainThenLeavesTheCachedStates) {
    const FaultKind kinds[] = {kServerError, kDroppedConnection, kMalformedJson,
                               kNotUtf8,     kOversizeBody,      kHang};
    TempDir data;
    Logic logic(data.Path());
    ASSERT_TRUE(logic.Connect(s_cloud->Host(), s_cloud->HttpPort()));
    Seen answer;
    ASSERT_TRUE(ChangeWithin(logic, kCorpS, true, std::chrono::seconds(kDeptListTimeoutS), &answer));
    ASSERT_EQ(answer.result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    const Tree loaded = Snapshot(logic);
    ASSERT_EQ(ChannelsIn(loaded), 6u);

    for (const FaultKind& k : kinds) {
        SCOPED_TRACE(k.name);
        // A hang costs a whole time-out per call: one failure only.
        for (int times : k.hang ? std::vector<int>{1} : std::vector<int>{1, 4}) {
            SCOPED_TRACE(times);
            logic.Events().Clear();
            ASSERT_TRUE(s_cloud->ClearJournal());
            ASSERT_TRUE(s_cloud->InjectFault(FaultFor(k, "smbDevice", "DeviceChannelStatusList", times)));
            ASSERT_TRUE(ChangeWithin(logic, kCorpS, false, std::chrono::seconds(kDeptListTimeoutS), &answer));
            ASSERT_EQ(answer.result, 0);
            ASSERT_TRUE(logic.WaitIdle());
            ASSERT_TRUE(s_cloud->ClearFaults());
            EXPECT_TRUE(Calls("DeviceChannelListByDept").empty());
            EXPECT_EQ(logic.Events().CountOf(DeviceManagerNotifyChannelAddEvent::kTypeId), 6u);
            if (times == 1) {
                // Re-queued after the failure, refreshed by the second call.
                EXPECT_EQ(logic.Events().CountOf(DeviceManagerNotifyChannelOnlineEvent::kTypeId), 6u);
            } else {
                // Four calls, then the entries are dropped: no state change is announced.
                EXPECT_EQ(Calls("DeviceChannelStatusList").size(), 4u);
                EXPECT_EQ(logic.Events().CountOf(DeviceManagerNotifyChannelOnlineEvent::kTypeId), 0u);
            }
            EXPECT_EQ(Snapshot(logic), loaded);

            // A clean rebuild refreshes again (and resets the status failure count).
            logic.Events().Clear();
            ASSERT_TRUE(ChangeWithin(logic, kCorpS, false, std::chrono::seconds(kDeptListTimeoutS), &answer));
            ASSERT_EQ(answer.result, 0);
            ASSERT_TRUE(logic.WaitIdle());
            EXPECT_EQ(logic.Events().CountOf(DeviceManagerNotifyChannelOnlineEvent::kTypeId), 6u);
        }
    }
}

TEST_F(OrgLoadFaultDrillTest, CachesReadBackTheSameTreeInALibraryStartedAnew) {
    TempDir data;
    Tree before;
    {
        Logic logic(data.Path());
        ASSERT_TRUE(logic.Connect(s_cloud->Host(), s_cloud->HttpPort()));
        // The load meets a broken page on the way.
        ASSERT_TRUE(
            s_cloud->InjectFault(FaultFor(kMalformedJson, "smbDevice", "DeviceChannelListByDept", 1)));
        Seen answer;
        ASSERT_TRUE(ChangeWithin(logic, kCorpC, true, std::chrono::seconds(kDeptListTimeoutS), &answer));
        ASSERT_EQ(answer.result, 0);
        EXPECT_EQ(answer.deptListSize, 3);
        ASSERT_TRUE(logic.WaitIdle());
        before = Snapshot(logic);
        ASSERT_EQ(before.size(), 3u);
        EXPECT_EQ(before.at("C1").size(), 27u);
        EXPECT_EQ(before.at("C2").size(), 4u);
        EXPECT_TRUE(before.at("C3").empty());
    }  // the library goes down

    ASSERT_TRUE(s_cloud->ClearFaults());
    ASSERT_TRUE(s_cloud->ClearJournal());
    Logic again(data.Path());
    ASSERT_TRUE(again.Connect(s_cloud->Host(), s_cloud->HttpPort()));
    // The rebuild meets a failed status refresh on the way.
    ASSERT_TRUE(s_cloud->InjectFault(FaultFor(kServerError, "smbDevice", "DeviceChannelStatusList", 1)));
    Seen answer;
    ASSERT_TRUE(ChangeWithin(again, kCorpC, false, std::chrono::seconds(kDeptListTimeoutS), &answer));
    ASSERT_EQ(answer.result, 0);
    ASSERT_TRUE(again.WaitIdle());
    EXPECT_TRUE(Calls("DeviceChannelListByDept").empty()) << "a department was not read from the caches";
    const Tree after = Snapshot(again);
    EXPECT_EQ(after, before);
    for (const Seen& s : again.Events().Events()) {
        if (s.type != DeviceManagerNotifyChannelAddEvent::kTypeId)
            continue;
        ChannelInfo_t c;
        ASSERT_EQ(again.Dm()->GetChannelInfo(s.chnl, &c), 0);
        EXPECT_TRUE(c.bFromCache);
    }
}

}  // namespace
