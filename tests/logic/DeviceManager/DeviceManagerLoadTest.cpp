// The device manager against devcloud: a change of organisation, the loader's paging, the
// rebuild from the caches with its status refresh, retries, priority, a change during a
// load, the cache writes beside the paging (and what a sign-out, a cancel or a failed write
// leaves in the caches), and the internal events that become notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <DevCloudFixture.h>
#include <sqlite3.h>

#include "DevCloudTestSupport.h"
#include "DeviceManager/DBDevInfoCache.h"
#include "DeviceManager/DBOrgDevCache.h"
#include "DeviceManager/DBOrgInfoCache.h"
#include "DeviceManager/OrganizationCacheWriter.h"
#include "DeviceManager/OrganizationLoader.h"
#include "DeviceManagerTestSupport.h"
#include "InternalEvents.h"
#include "ZRLogicMsg.h"

namespace {

using namespace devmgrtest;
using DevCloudTest::CallsOf;
using ZRLogic::ZRLogicEvent;

constexpr const char* kCorp = "corp-t";   // departments of 20, 45, 0 and 185 channels
constexpr const char* kCorpF = "corp-f";  // two small departments, for failures and changes
constexpr const char* kCorpP = "corp-p";  // five departments of one channel
constexpr const char* kCorpQ = "corp-q";  // nine departments of one channel, for priority
constexpr const char* kCorpE = "corp-e";  // no departments
constexpr const char* kCorpW = "corp-w";  // W0 of one channel, W1 of 400 (21 pages)

// Polls until pred holds; false after a generous limit.
template <class Pred>
bool Eventually(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// What the caches keep of a channel, with its rights in a department.
std::string CachedFields(Logic& logic, int64_t iGroupUID, const ChannelInfo_t& c) {
    return c.strId + "|" + c.strCorpId + "|" + c.strDeviceId + "/" + std::to_string(c.iChannelId) + "|" +
           c.strDeviceName + "|" + c.strCatalog + "|" + c.strDeviceAbility + "|" +
           std::to_string(c.iEncryptMode) + "|" + c.strChannelName + "|" + c.strStatus + "|" +
           c.strChannelAbility + "|" + c.strLastOffLineTime + "|" +
           (logic.Dm()->HasChannelRight(iGroupUID, c.iUniqueID, "Alarm") ? "Alarm" : "-");
}

std::vector<Seen> OfType(const std::vector<Seen>& events, int type) {
    std::vector<Seen> out;
    for (const Seen& s : events) {
        if (s.type == type) {
            out.push_back(s);
        }
    }
    return out;
}

class DeviceManagerLoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        FixtureFile f;
        f.AddCorp(kCorp);
        f.AddDept(kCorp, "A", 20);
        f.AddDept(kCorp, "B", 45);
        f.AddDept(kCorp, "C", 0);
        f.AddDept(kCorp, "D", 185);
        f.AddCorp(kCorpF);
        f.AddDept(kCorpF, "F1", 5);
        f.AddDept(kCorpF, "F2", 3);
        f.AddCorp(kCorpP);
        for (int i = 0; i < 5; ++i) {
            f.AddDept(kCorpP, "P" + std::to_string(i), 1);
        }
        f.AddCorp(kCorpQ);
        for (int i = 0; i < 9; ++i) {
            f.AddDept(kCorpQ, "Q" + std::to_string(i), 1);
        }
        f.AddCorp(kCorpE);
        f.AddCorp(kCorpW);
        f.AddDept(kCorpW, "W0", 1);
        f.AddDept(kCorpW, "W1", 400);
        const std::string file = f.Write(s_dir->File("fixture.json"));
        s_cloud = new devcloudtest::DevCloudFixture({"--fixture", file, "--https-port", "-1"});
    }
    static void TearDownTestSuite() {
        delete s_cloud;
        s_cloud = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_cloud->Started()) << s_cloud->StartError();
        s_cloud->ClearFaults();
        s_cloud->ClearJournal();
        m_logic.reset(new Logic(m_data.Path()));
        ASSERT_TRUE(m_logic->Connect(s_cloud->Host(), s_cloud->HttpPort()));
    }
    void TearDown() override { m_logic.reset(); }  // before its data folder goes

    // A fault of the channel page calls; the test sets what goes wrong.
    // A page call held at devcloud until the test clears the faults: the test's order of
    // events is then kept by what it waits for, never by how long a page takes.
    static devcloudtest::DevCloudFault HeldPages() {
        devcloudtest::DevCloudFault fault = PageFault();
        fault.delayMs = 600000;
        return fault;
    }
    static devcloudtest::DevCloudFault PageFault() {
        devcloudtest::DevCloudFault fault;
        fault.group = "smbDevice";
        fault.operation = "DeviceChannelListByDept";
        return fault;
    }
    // The department each channel page call asked for, in call order.
    static std::vector<std::string> PagedDepts() {
        std::vector<std::string> depts;
        for (const auto& c : CallsOf(*s_cloud, "DeviceChannelListByDept")) {
            depts.push_back(c.body["deptId"].asString());
        }
        return depts;
    }
    // Loads the organisation F and returns the unique id of its first channel (-1 on failure).
    int64_t LoadFirstChannelOfF() {
        if (m_logic->ChangeCorp(kCorpF, false).result != 0 || !m_logic->WaitIdle()) {
            return -1;
        }
        return m_logic->Dm()->GetChannelUID("F1-D000", -1);
    }
    static std::set<std::string> PagedDeptSet() {
        const std::vector<std::string> depts = PagedDepts();
        return std::set<std::string>(depts.begin(), depts.end());
    }

    static TempDir* s_dir;
    static devcloudtest::DevCloudFixture* s_cloud;
    TempDir m_data;                  // the user data folder of this test's library
    std::unique_ptr<Logic> m_logic;  // signed in to devcloud
};
TempDir* DeviceManagerLoadTest::s_dir = nullptr;
devcloudtest::DevCloudFixture* DeviceManagerLoadTest::s_cloud = nullptr;

TEST_F(DeviceManagerLoadTest, ChangeCorpLoadsPagesThenRebuildsFromTheCaches) {
    Logic& logic = *m_logic;

    // First change: everything from the cloud.
    const Seen answer = logic.ChangeCorp(kCorp, false);
    ASSERT_EQ(answer.result, 0);
    EXPECT_EQ(answer.deptListSize, 4);
    ASSERT_TRUE(logic.WaitIdle());
    std::vector<Seen> events = logic.Events().Events();

    // 1077, then one 1079 per department in answer order, then the answer; every 1081
    // follows the last 1079.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].type, DeviceManagerNotifyClearEvent::kTypeId);
    std::vector<int64_t> groups;
    size_t i = 1;
    for (; i < events.size() && events[i].type == DeviceManagerNotifyGroupAddEvent::kTypeId; ++i) {
        groups.push_back(events[i].group);
    }
    ASSERT_EQ(groups.size(), 4u);
    for (size_t k = i; k < events.size(); ++k) {
        EXPECT_NE(events[k].type, DeviceManagerNotifyGroupAddEvent::kTypeId);
        EXPECT_NE(events[k].type, DeviceManagerNotifyClearEvent::kTypeId);
    }
    EXPECT_EQ(OfType(events, DeviceManagerChangeCorpEvent::kTypeId).size(), 1u);
    EXPECT_EQ(OfType(events, DeviceManagerNotifyChannelAddEvent::kTypeId).size(), 250u);

    vtl::Json::Value list;
    ASSERT_TRUE(vtl::Json::Reader().parse(answer.deptList, list));
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]["deptId"].asString(), "A");
    EXPECT_EQ(list[3]["deptId"].asString(), "D");
    EXPECT_FALSE(list[0].isMember("cacheTime"));

    // Paging as devcloud saw it: 20 -> two calls, 45 -> three, 0 -> one; each page asks for
    // the channels after the last id received.
    std::map<std::string, std::vector<std::string>> cursors;
    for (const auto& c : CallsOf(*s_cloud, "DeviceChannelListByDept")) {
        EXPECT_EQ(c.body["pageSize"].asString(), "20");
        EXPECT_EQ(c.body["listType"].asString(), "1");
        cursors[c.body["deptId"].asString()].push_back(c.body["cursor"].asString());
    }
    EXPECT_EQ(cursors["A"], (std::vector<std::string>{"-1", "A-c019"}));
    EXPECT_EQ(cursors["B"], (std::vector<std::string>{"-1", "B-c019", "B-c039"}));
    EXPECT_EQ(cursors["C"], (std::vector<std::string>{"-1"}));
    EXPECT_EQ(cursors["D"].size(), 10u);  // 185 = 9 full pages and one of 5

    GroupInfo_t a;
    ASSERT_EQ(logic.Dm()->GetGroupInfo(groups[0], &a), 0);
    EXPECT_TRUE(a.bAllLoaded);
    EXPECT_EQ(a.strNextCursor, "-1");
    const int64_t uid = logic.Dm()->GetChannelUID("B-D002", 1);
    ChannelInfo_t ch;
    ASSERT_EQ(logic.Dm()->GetChannelInfo(uid, &ch), 0);
    EXPECT_EQ(ch.strChannelName, "Channel B-c002");
    EXPECT_EQ(ch.strDisplayName, ch.strChannelName);
    EXPECT_FALSE(ch.bOnline);
    EXPECT_FALSE(ch.bFromCache);
    EXPECT_EQ(ch.strCorpId, kCorp);
    EXPECT_EQ(logic.Dm()->GetDeviceEncryptMode("B-D001"), 1);
    EXPECT_TRUE(logic.Dm()->HasChannelRight(groups[1], uid, "Alarm"));
    EXPECT_FALSE(logic.Dm()->HasChannelRight(groups[0], uid, "Alarm"));

    // Second change: every department from the caches, no page call, and the online states
    // refreshed in batches of 100, 100 and 50 channels.
    s_cloud->ClearJournal();
    logic.Events().Clear();
    const Seen again = logic.ChangeCorp(kCorp, false);
    ASSERT_EQ(again.result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    EXPECT_TRUE(CallsOf(*s_cloud, "DeviceChannelListByDept").empty());
    std::vector<size_t> batches;
    for (const auto& c : CallsOf(*s_cloud, "DeviceChannelStatusList")) {
        EXPECT_EQ(c.body["corpId"].asString(), kCorp);
        batches.push_back(c.body["deviceIds"].size());
    }
    EXPECT_EQ(batches, (std::vector<size_t>{100, 100, 50}));
    events = logic.Events().Events();
    EXPECT_EQ(OfType(events, DeviceManagerNotifyChannelAddEvent::kTypeId).size(), 250u);
    const std::vector<Seen> online = OfType(events, DeviceManagerNotifyChannelOnlineEvent::kTypeId);
    EXPECT_EQ(online.size(), 250u);
    ASSERT_TRUE(vtl::Json::Reader().parse(again.deptList, list));
    EXPECT_EQ(list[2]["cacheTime"].asString(), "1700000000000");  // the empty department too

    const int64_t uid2 = logic.Dm()->GetChannelUID("B-D002", 1);
    EXPECT_NE(uid2, uid);  // ids are never reused
    ChannelInfo_t cached;
    ASSERT_EQ(logic.Dm()->GetChannelInfo(uid2, &cached), 0);
    EXPECT_TRUE(cached.bFromCache);
    EXPECT_EQ(cached.strChannelName, "Channel B-c002");
    EXPECT_EQ(cached.strStatus, "offline");
    EXPECT_FALSE(cached.bOnline);
    EXPECT_EQ(cached.strCorpId, kCorp);

    // A newer alter time than the cached one: only that department is fetched again.
    {
        ZRLogic::DBOrgInfoCache info(logic.Impl());
        info.SetCacheTime(kCorp, "B", "1699999999999");
    }
    s_cloud->ClearJournal();
    ASSERT_EQ(logic.ChangeCorp(kCorp, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    EXPECT_EQ(PagedDeptSet(), (std::set<std::string>{"B"}));

    // Clearing the caches fetches every department again.
    s_cloud->ClearJournal();
    ASSERT_EQ(logic.ChangeCorp(kCorp, true).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    EXPECT_EQ(PagedDeptSet(), (std::set<std::string>{"A", "B", "C", "D"}));
    EXPECT_TRUE(CallsOf(*s_cloud, "DeviceChannelStatusList").empty());
}

TEST_F(DeviceManagerLoadTest, FailedPagesRetryPerDepartmentWithGrowingTimeoutsThenDrop) {
    Logic& logic = *m_logic;
    devcloudtest::DevCloudFault fault = PageFault();
    fault.code = 10500;
    ASSERT_TRUE(s_cloud->InjectFault(fault));

    LogLines log;
    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());

    // Each department has its own count: 10, 20, 30 and 40 seconds, then it is dropped.
    std::map<std::string, std::vector<int>> timeouts;
    for (const std::string& line : log.Lines()) {
        const size_t at = line.find("dept[");
        const size_t t = line.find("timeout[");
        if (at != std::string::npos && t != std::string::npos) {
            const std::string dept = line.substr(at + 5, line.find(']', at) - at - 5);
            timeouts[dept].push_back(std::atoi(line.c_str() + t + 8));
        }
    }
    EXPECT_EQ(timeouts["F1"], (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(timeouts["F2"], (std::vector<int>{10, 20, 30, 40}));
    const auto calls = CallsOf(*s_cloud, "DeviceChannelListByDept");
    ASSERT_EQ(calls.size(), 8u);
    // Retries wait behind the first calls of every other department (F1's and F2's first pages
    // go out together, in either order).
    EXPECT_EQ((std::set<std::string>{calls[0].body["deptId"].asString(), calls[1].body["deptId"].asString()}),
              (std::set<std::string>{"F1", "F2"}));
    EXPECT_EQ(OfType(logic.Events().Events(), DeviceManagerNotifyChannelAddEvent::kTypeId).size(), 0u);
    EXPECT_TRUE(logic.Dm()->IsLoaderIdle());
}

// A cloud that answers more than a page, and a new cursor with every page: each page keeps the
// 20 channels asked for, and the department's paging ends at the bound.
TEST_F(DeviceManagerLoadTest, EndlessFreshCursorsStopAtThePageBound) {
    Logic& logic = *m_logic;
    logic.Dm()->SetLoaderPageBound(6);
    devcloudtest::DevCloudFault fault = PageFault();
    fault.listEntries = 50;     // 50 channels a page, every id new
    fault.repeatCursor = true;  // and never an end
    ASSERT_TRUE(s_cloud->InjectFault(fault));

    LogLines log;
    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    std::map<std::string, int> pages;
    for (const auto& c : CallsOf(*s_cloud, "DeviceChannelListByDept")) {
        ++pages[c.body["deptId"].asString()];
    }
    EXPECT_EQ(pages["F1"], 6);
    EXPECT_EQ(pages["F2"], 6);
    // 20 of every page of 50 kept: 6 pages of each department.
    EXPECT_EQ(OfType(logic.Events().Events(), DeviceManagerNotifyChannelAddEvent::kTypeId).size(), 2u * 6u * 20u);
    int dropped = 0;
    int ended = 0;
    for (const std::string& line : log.Lines()) {
        dropped += line.find("the cloud answered 50 entries, 20 asked") != std::string::npos ? 1 : 0;
        ended += line.find("6 pages, paging ends") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(dropped, 12);
    EXPECT_EQ(ended, 2);
    EXPECT_TRUE(logic.Dm()->IsLoaderIdle());
}

TEST_F(DeviceManagerLoadTest, SetPriorityMovesADepartmentAhead) {
    // One step asks for the pages of four departments at once.
    static_assert(ZRLogic::OrganizationLoader::kPagesInFlight == 4, "the steps below take four departments");
    Logic& logic = *m_logic;
    // The first step's pages are held until both priorities are set.
    ASSERT_TRUE(s_cloud->InjectFault(HeldPages()));

    LogLines log;
    ASSERT_EQ(logic.ChangeCorp(kCorpQ, false).result, 0);
    // Wait until the first step's pages are on their way.
    auto inFlight = [&] {
        for (const std::string& line : log.Lines()) {
            if (line.find("dept[Q3]") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    for (int i = 0; i < 2000 && !inFlight(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(inFlight());
    std::vector<int64_t> groups;
    for (const Seen& s : OfType(logic.Events().Events(), DeviceManagerNotifyGroupAddEvent::kTypeId)) {
        groups.push_back(s.group);
    }
    ASSERT_EQ(groups.size(), 9u);
    // While Q0-Q3 are on their way, Q8 and then Q7 are moved ahead of Q4-Q6.
    Seen prio;
    ASSERT_TRUE(logic.Events().WaitResponse(logic.Dm()->SetPriority(groups[8]), &prio));
    EXPECT_EQ(prio.result, 0);
    ASSERT_TRUE(logic.Events().WaitResponse(logic.Dm()->SetPriority(groups[7])));
    ASSERT_TRUE(s_cloud->ClearFaults());
    ASSERT_TRUE(logic.WaitIdle());

    // The pages of one step reach devcloud in any order; the steps follow each other.
    const std::vector<std::string> paged = PagedDepts();
    ASSERT_EQ(paged.size(), 9u);
    using Depts = std::set<std::string>;
    EXPECT_EQ(Depts(paged.begin(), paged.begin() + 4), (Depts{"Q0", "Q1", "Q2", "Q3"}));
    EXPECT_EQ(Depts(paged.begin() + 4, paged.begin() + 8), (Depts{"Q8", "Q7", "Q4", "Q5"}));
    EXPECT_EQ(paged[8], "Q6");
}

TEST_F(DeviceManagerLoadTest, ChangeDuringALoadWritesNothingOfTheOldOrganisation) {
    Logic& logic = *m_logic;
    devcloudtest::DevCloudFault held = HeldPages();
    held.times = 1;
    ASSERT_TRUE(s_cloud->InjectFault(held));

    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    // The first page to reach devcloud (F1's or F2's, asked for together) is held there until
    // the faults are cleared; the next change does not wait for it (the other one may have
    // come back, and corp-p's pages may already be answered).
    const Seen second = logic.ChangeCorp(kCorpP, false);
    ASSERT_EQ(second.result, 0);
    const std::vector<std::string> answered = PagedDepts();
    EXPECT_LT(std::count_if(answered.begin(), answered.end(),
                            [](const std::string& dept) { return dept == "F1" || dept == "F2"; }),
              2);
    ASSERT_TRUE(s_cloud->ClearFaults());  // the late page comes back now
    ASSERT_TRUE(logic.WaitIdle());

    // The late page of corp-f was dropped: no channel, no notification, no cache row of it.
    std::vector<ChannelInfo_t> all;
    logic.Dm()->FindChannel(nullptr, &all, nullptr, nullptr);
    EXPECT_EQ(all.size(), 5u);
    for (const ChannelInfo_t& c : all) {
        EXPECT_EQ(c.strCorpId, kCorpP);
    }
    const std::vector<Seen> events = logic.Events().Events();
    size_t lastClear = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].type == DeviceManagerNotifyClearEvent::kTypeId) {
            lastClear = i;
        }
    }
    size_t adds = 0;
    for (size_t i = lastClear; i < events.size(); ++i) {
        adds += events[i].type == DeviceManagerNotifyChannelAddEvent::kTypeId ? 1 : 0;
    }
    EXPECT_EQ(adds, 5u);
    std::map<std::string, std::string> times;
    ZRLogic::DBOrgInfoCache info(logic.Impl());
    info.GetCacheTimes(kCorpF, &times);
    EXPECT_TRUE(times.empty());
    ChannelInfo_t f;
    logic.Dm()->FindChannel(&f, nullptr, "F1-D000", nullptr);
    EXPECT_EQ(f.iUniqueID, -1);
}

TEST_F(DeviceManagerLoadTest, CachedRowWithoutChannelJsonKeepsItsSerial) {
    Logic& logic = *m_logic;
    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    {
        // The channel JSON is lost (as when only the device settings file was deleted).
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_data.File("DevInfoCache.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE ChnCommon SET CHNL_CACHE=NULL", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    s_cloud->ClearJournal();
    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    EXPECT_TRUE(CallsOf(*s_cloud, "DeviceChannelListByDept").empty());
    std::vector<ChannelInfo_t> all;
    logic.Dm()->FindChannel(nullptr, &all, nullptr, nullptr);
    ASSERT_EQ(all.size(), 8u);
    for (const ChannelInfo_t& c : all) {
        EXPECT_EQ(c.iChannelId, 1);
        EXPECT_EQ(c.strDeviceId.compare(0, 1, "F"), 0) << c.strDeviceId;
        EXPECT_TRUE(c.bFromCache);
    }
    EXPECT_NE(logic.Dm()->GetChannelUID("F2-D002", 1), -1);
}

// The channels of organisation F as the tree holds them: every one, each named (from a page or
// a whole cached JSON).
void ExpectWholeF(Logic& logic) {
    std::vector<ChannelInfo_t> all;
    logic.Dm()->FindChannel(nullptr, &all, nullptr, nullptr);
    EXPECT_EQ(all.size(), 8u);
    for (const ChannelInfo_t& c : all) {
        EXPECT_EQ(c.strChannelName.compare(0, 8, "Channel "), 0) << c.strDeviceId;
    }
}

// Each cache file's copies set aside beside it.
size_t AsideCount(const TempDir& dir, const std::string& file) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        n += entry.path().filename().string().rfind(file + ".damaged-", 0) == 0 ? 1 : 0;
    }
    return n;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A cache another process holds locked cannot give the departments it holds: their channels
// come from the cloud instead, whole, and the next change finds the caches working again.
TEST_F(DeviceManagerLoadTest, ALockedCacheLeavesTheLoadToTheCloud) {
    Logic& logic = *m_logic;
    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(m_data.File("OrgDevCache.db").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    s_cloud->ClearJournal();
    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    EXPECT_EQ(PagedDeptSet(), (std::set<std::string>{"F1", "F2"}));
    ExpectWholeF(logic);
    EXPECT_EQ(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    EXPECT_EQ(AsideCount(m_data, "OrgDevCache.db"), 0u);
    // The lock gone: the departments, written again after the cloud's pages, come from the
    // caches.
    s_cloud->ClearJournal();
    ASSERT_EQ(logic.ChangeCorp(kCorpF, true).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    s_cloud->ClearJournal();
    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    EXPECT_TRUE(CallsOf(*s_cloud, "DeviceChannelListByDept").empty());
    ExpectWholeF(logic);
}

// A damaged cache file (not a database) is set aside and made again the first time it is
// opened, once, logged; the load goes on from the cloud (also when only the file of the rows
// was damaged, and the cache times in the other one would call its departments cached) and the
// next change is served from the caches again.
TEST_F(DeviceManagerLoadTest, DamagedCachesAreSetAsideAndMadeAgain) {
    const std::vector<std::vector<std::string>> cases = {
        {"OrgDevCache.db", "OrgInfoCache.db", "DevInfoCache.db"}, {"OrgDevCache.db"}, {"OrgInfoCache.db"}};
    for (const std::vector<std::string>& damaged : cases) {
        SCOPED_TRACE(damaged.front() + (damaged.size() > 1 ? " and the others" : " alone"));
        TempDir data;
        {
            Logic cached(data.Path());
            ASSERT_TRUE(cached.Connect(s_cloud->Host(), s_cloud->HttpPort()));
            ASSERT_EQ(cached.ChangeCorp(kCorpF, false).result, 0);
            ASSERT_TRUE(cached.WaitIdle());
        }
        for (const std::string& file : damaged) {
            WriteFile(data.File(file), std::string(4096, 'x'));
        }
        Logic logic(data.Path());
        ASSERT_TRUE(logic.Connect(s_cloud->Host(), s_cloud->HttpPort()));
        s_cloud->ClearJournal();
        ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
        ASSERT_TRUE(logic.WaitIdle());
        EXPECT_EQ(PagedDeptSet(), (std::set<std::string>{"F1", "F2"}));
        ExpectWholeF(logic);
        for (const std::string& file : damaged) {
            EXPECT_EQ(AsideCount(data, file), 1u) << file;
        }
        s_cloud->ClearJournal();
        ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
        ASSERT_TRUE(logic.WaitIdle());
        EXPECT_TRUE(CallsOf(*s_cloud, "DeviceChannelListByDept").empty());
        ExpectWholeF(logic);
        for (const std::string& file : damaged) {
            EXPECT_EQ(AsideCount(data, file), 1u) << file;
        }
    }
}

// A cache damaged while it is open (its pages overwritten under the open connection) reports
// the damage at the next read: the departments go to the cloud, the file is set aside and made
// again at the next statement, and the next change is served from the caches.
TEST_F(DeviceManagerLoadTest, ACacheDamagedWhileOpenIsMadeAgain) {
    Logic& logic = *m_logic;
    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    {
        std::string bytes = ReadFile(m_data.File("OrgDevCache.db"));
        ASSERT_GT(bytes.size(), 1024u);
        // A new change counter (the open connection reads the file again) and garbage for every
        // page's content after the header.
        bytes[24] = static_cast<char>(bytes[24] + 1);
        for (size_t i = 100; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(0xA5);
        }
        WriteFile(m_data.File("OrgDevCache.db"), bytes);
    }
    s_cloud->ClearJournal();
    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    EXPECT_EQ(PagedDeptSet(), (std::set<std::string>{"F1", "F2"}));
    ExpectWholeF(logic);
    EXPECT_EQ(AsideCount(m_data, "OrgDevCache.db"), 1u);
    s_cloud->ClearJournal();
    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    EXPECT_TRUE(CallsOf(*s_cloud, "DeviceChannelListByDept").empty());
    ExpectWholeF(logic);
}

// A rebuild from the caches takes several departments a step and reads their channel JSONs on
// several threads at once: every channel is still announced department by department in the
// order the departments were announced, within one in the order of its rows (serial, then
// number), each with the fields the cloud gave it (the two organisations take one step and
// three steps).
TEST_F(DeviceManagerLoadTest, RebuildFromTheCachesAnnouncesInDepartmentAndRowOrderWithEveryField) {
    Logic& logic = *m_logic;
    for (const char* corp : {kCorp, kCorpQ}) {
        SCOPED_TRACE(corp);
        // What each announced channel holds: department id and serial/number -> its fields.
        const auto announced = [&logic]() {
            std::vector<std::pair<std::string, std::string>> out;
            for (const Seen& s : OfType(logic.Events().Events(), DeviceManagerNotifyChannelAddEvent::kTypeId)) {
                GroupInfo_t group;
                ChannelInfo_t c;
                EXPECT_EQ(logic.Dm()->GetGroupInfo(s.group, &group), 0);
                EXPECT_EQ(logic.Dm()->GetChannelInfo(s.chnl, &c), 0);
                out.emplace_back(group.strDeptId, CachedFields(logic, s.group, c));
            }
            return out;
        };
        logic.Events().Clear();
        ASSERT_EQ(logic.ChangeCorp(corp, true).result, 0);
        ASSERT_TRUE(logic.WaitIdle());
        const auto fromCloud = announced();
        ASSERT_FALSE(fromCloud.empty());

        s_cloud->ClearJournal();
        logic.Events().Clear();
        ASSERT_EQ(logic.ChangeCorp(corp, false).result, 0);
        ASSERT_TRUE(logic.WaitIdle());
        EXPECT_TRUE(CallsOf(*s_cloud, "DeviceChannelListByDept").empty());
        const std::vector<Seen> events = logic.Events().Events();
        std::vector<int64_t> groupOrder;
        for (const Seen& s : OfType(events, DeviceManagerNotifyGroupAddEvent::kTypeId)) {
            groupOrder.push_back(s.group);
        }
        // Department positions never go back; rows within one only go forward.
        size_t position = 0;
        int64_t lastGroup = -1;
        std::pair<std::string, int> lastRow;
        for (const Seen& s : OfType(events, DeviceManagerNotifyChannelAddEvent::kTypeId)) {
            const auto at = std::find(groupOrder.begin(), groupOrder.end(), s.group);
            ASSERT_NE(at, groupOrder.end());
            const size_t here = static_cast<size_t>(at - groupOrder.begin());
            ASSERT_GE(here, position);
            ChannelInfo_t c;
            ASSERT_EQ(logic.Dm()->GetChannelInfo(s.chnl, &c), 0);
            EXPECT_TRUE(c.bFromCache);
            const std::pair<std::string, int> row{c.strDeviceId, c.iChannelId};
            if (s.group == lastGroup) {
                EXPECT_LT(lastRow, row) << c.strDeviceId << "/" << c.iChannelId;
            }
            position = here;
            lastGroup = s.group;
            lastRow = row;
        }
        // The same channels with the same fields as the cloud gave them.
        auto fromCaches = announced();
        auto cloudSorted = fromCloud;
        std::sort(cloudSorted.begin(), cloudSorted.end());
        std::sort(fromCaches.begin(), fromCaches.end());
        EXPECT_EQ(fromCaches, cloudSorted);
    }
}

// The cache writer works beside the paging: a whole department is in the caches while another
// one still pages. A sign-out then leaves the written department whole and nothing of the
// other: a library started anew rebuilds the one from the caches and asks the cloud for the other.
TEST_F(DeviceManagerLoadTest, DepartmentsAreCachedWhileThePagingGoesOnAndASignOutLeavesOnlyWholeOnes) {
    // The first step asks for W0's one page and W1's first together; W1's next pages are held
    // until the faults are cleared.
    devcloudtest::DevCloudFault held = HeldPages();
    held.after = 2;
    ASSERT_TRUE(s_cloud->InjectFault(held));
    ASSERT_EQ(m_logic->ChangeCorp(kCorpW, false).result, 0);

    ZRLogic::DBOrgInfoCache info(m_logic->Impl());
    std::map<std::string, std::string> times;
    ASSERT_TRUE(Eventually([&] {
        times.clear();
        info.GetCacheTimes(kCorpW, &times);
        return !times.empty();
    }));
    // W0 came with the first step; W1 has most of its pages ahead.
    EXPECT_EQ(times, (std::map<std::string, std::string>{{"W0", "1700000000000"}}));
    EXPECT_LT(m_logic->Events().CountOf(DeviceManagerNotifyChannelAddEvent::kTypeId), 400u);
    EXPECT_FALSE(m_logic->Dm()->IsLoaderIdle());
    std::vector<Seen> groups = OfType(m_logic->Events().Events(), DeviceManagerNotifyGroupAddEvent::kTypeId);
    ASSERT_EQ(groups.size(), 2u);
    ChannelInfo_t loaded;
    ASSERT_EQ(m_logic->Dm()->GetChannelInfo(m_logic->Dm()->GetChannelUID("W0-D000", 1), &loaded), 0);
    EXPECT_FALSE(loaded.bFromCache);
    const std::string loadedFields = CachedFields(*m_logic, groups[0].group, loaded);

    // Signed out in the middle of W1's paging (the library goes down).
    m_logic.reset();
    ASSERT_TRUE(s_cloud->ClearFaults());
    ASSERT_TRUE(s_cloud->ClearJournal());
    m_logic.reset(new Logic(m_data.Path()));
    ASSERT_TRUE(m_logic->Connect(s_cloud->Host(), s_cloud->HttpPort()));
    ASSERT_EQ(m_logic->ChangeCorp(kCorpW, false).result, 0);
    ASSERT_TRUE(m_logic->WaitIdle());
    EXPECT_EQ(PagedDeptSet(), (std::set<std::string>{"W1"}));
    groups = OfType(m_logic->Events().Events(), DeviceManagerNotifyGroupAddEvent::kTypeId);
    ASSERT_EQ(groups.size(), 2u);
    ChannelInfo_t cached;
    ASSERT_EQ(m_logic->Dm()->GetChannelInfo(m_logic->Dm()->GetChannelUID("W0-D000", 1), &cached), 0);
    EXPECT_TRUE(cached.bFromCache);
    EXPECT_EQ(CachedFields(*m_logic, groups[0].group, cached), loadedFields);
    EXPECT_EQ(m_logic->Events().CountOf(DeviceManagerNotifyChannelAddEvent::kTypeId), 401u);
    times.clear();
    ZRLogic::DBOrgInfoCache(m_logic->Impl()).GetCacheTimes(kCorpW, &times);
    EXPECT_EQ(times, (std::map<std::string, std::string>{{"W0", "1700000000000"}, {"W1", "1700000000000"}}));
}

// Channel JSONs that cannot be written (another connection holds the device settings file)
// keep their departments out of the caches: rows without their JSONs would rebuild channels
// that know only their serial. The next change asks the cloud for them again.
TEST_F(DeviceManagerLoadTest, ChannelsThatCouldNotBeWrittenKeepTheirDepartmentsOutOfTheCaches) {
    Logic& logic = *m_logic;
    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());  // the cache files and their tables exist now

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_data.File("DevInfoCache.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogLines log;
    logic.Events().Clear();
    ASSERT_EQ(logic.ChangeCorp(kCorpF, true).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    EXPECT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(logic.Events().CountOf(DeviceManagerNotifyChannelAddEvent::kTypeId), 8u);
    std::map<std::string, std::string> times;
    ZRLogic::DBOrgInfoCache(logic.Impl()).GetCacheTimes(kCorpF, &times);
    EXPECT_TRUE(times.empty()) << times.size() << " departments written";
    int skipped = 0;
    for (const std::string& line : log.Lines()) {
        skipped += line.find("a channel JSON of it was not") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(skipped, 2);

    s_cloud->ClearJournal();
    ASSERT_EQ(logic.ChangeCorp(kCorpF, false).result, 0);
    ASSERT_TRUE(logic.WaitIdle());
    EXPECT_EQ(PagedDeptSet(), (std::set<std::string>{"F1", "F2"}));
    std::vector<ChannelInfo_t> all;
    logic.Dm()->FindChannel(nullptr, &all, nullptr, nullptr);
    ASSERT_EQ(all.size(), 8u);
    for (const ChannelInfo_t& c : all) {
        EXPECT_FALSE(c.bFromCache) << c.strDeviceId;
    }
    times.clear();
    ZRLogic::DBOrgInfoCache(logic.Impl()).GetCacheTimes(kCorpF, &times);
    EXPECT_EQ(times.size(), 2u);
}

// A cancel (an organisation change, a sign-out) drops what the writer has not taken yet; what
// is handed over after it is written whole.
TEST_F(DeviceManagerLoadTest, CacheWriterDropsWhatACancelFindsQueued) {
    ZRLogic::DBOrgDevCache orgDev(m_logic->Impl());
    ZRLogic::DBDevInfoCache devInfo(m_logic->Impl());
    ZRLogic::OrganizationCacheWriter writer(&orgDev, &devInfo);
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    writer.SetBeforeBatchHook([&] {
        std::unique_lock<std::mutex> l(lock);
        held = true;
        changed.notify_all();
        changed.wait_for(l, std::chrono::seconds(60), [&] { return release; });
    });
    auto put = [&](int64_t iGroupUID, const std::string& dept, const std::string& time) {
        ZRLogic::ChannelCacheWrite_t channel;
        channel.iGroupUID = iGroupUID;
        channel.info.strDeviceId = dept + "-D000";
        channel.info.iChannelId = 1;
        channel.info.strChannelName = "Channel " + dept;
        channel.info.strStatus = "online";
        std::vector<ZRLogic::ChannelCacheWrite_t> channels{channel};
        writer.PutChannels(std::move(channels));
        ZRLogic::DeptCacheWrite_t d;
        d.strDeptId = dept;
        d.strCacheTime = time;
        d.vecRows.push_back({dept + "-D000", 1, "Real,Alarm"});
        writer.PutDepartment(kCorpW, iGroupUID, std::move(d));
        return channel.info.ToJson();
    };
    put(1, "X", "1700000000001");
    {
        std::unique_lock<std::mutex> l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(60), [&] { return held; }));
    }
    writer.Cancel();  // the writer is about to take its first batch
    EXPECT_TRUE(writer.IsIdle());
    {
        std::lock_guard<std::mutex> l(lock);
        release = true;
    }
    changed.notify_all();
    const std::string jsonY = put(2, "Y", "1700000000002");
    ASSERT_TRUE(Eventually([&] { return writer.IsIdle(); }));

    std::string json = "unread";
    devInfo.GetChnlCache("X-D000", 1, &json);
    EXPECT_EQ(json, "");
    devInfo.GetChnlCache("Y-D000", 1, &json);
    EXPECT_EQ(json, jsonY);
    std::map<std::string, std::string> times;
    ZRLogic::DBOrgInfoCache(m_logic->Impl()).GetCacheTimes(kCorpW, &times);
    EXPECT_EQ(times, (std::map<std::string, std::string>{{"Y", "1700000000002"}}));
    std::map<std::string, std::map<int, std::string>> rows;
    orgDev.GetDeptDevices(kCorpW, "X", &rows);
    EXPECT_TRUE(rows.empty());
    orgDev.GetDeptDevices(kCorpW, "Y", &rows);
    EXPECT_EQ(rows, (std::map<std::string, std::map<int, std::string>>{{"Y-D000", {{1, "Real,Alarm"}}}}));
}

TEST_F(DeviceManagerLoadTest, EmptyDepartmentListIsAnEmptyArray) {
    Logic& logic = *m_logic;
    const Seen answer = logic.ChangeCorp(kCorpE, false);
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.deptListSize, 0);
    vtl::Json::Value list;
    ASSERT_TRUE(vtl::Json::Reader().parse(answer.deptList, list));
    EXPECT_TRUE(list.isArray());
    EXPECT_EQ(list.size(), 0u);
    const std::vector<Seen> events = logic.Events().Events();
    EXPECT_EQ(OfType(events, DeviceManagerNotifyClearEvent::kTypeId).size(), 1u);
    EXPECT_TRUE(OfType(events, DeviceManagerNotifyGroupAddEvent::kTypeId).empty());
}

TEST_F(DeviceManagerLoadTest, FailedDepartmentListAnswersWithTheResultCode) {
    Logic& logic = *m_logic;
    devcloudtest::DevCloudFault fault;
    fault.group = "smbDept";
    fault.operation = "CorpDeptListInLine";
    fault.httpStatus = 500;
    fault.times = 1;
    ASSERT_TRUE(s_cloud->InjectFault(fault));
    const Seen answer = logic.ChangeCorp(kCorpF, false);
    EXPECT_EQ(answer.result, 1);
    EXPECT_EQ(answer.deptListSize, 0);
    EXPECT_EQ(answer.deptList, "");
    const std::vector<Seen> events = logic.Events().Events();
    ASSERT_EQ(events.size(), 2u);  // 1077, then the answer
    EXPECT_EQ(events[0].type, DeviceManagerNotifyClearEvent::kTypeId);
    EXPECT_EQ(events[1].type, DeviceManagerChangeCorpEvent::kTypeId);
}

TEST_F(DeviceManagerLoadTest, HugeDepartmentTextsAreCutWhereTheyEnter) {
    Logic& logic = *m_logic;
    devcloudtest::DevCloudFault fault;
    fault.group = "smbDept";
    fault.operation = "CorpDeptListInLine";
    fault.longText = 1 << 20;
    fault.longTextMembers = {"deptName"};
    fault.times = 1;
    ASSERT_TRUE(s_cloud->InjectFault(fault));
    const Seen answer = logic.ChangeCorp(kCorpF, false);
    EXPECT_EQ(answer.result, 0);
    vtl::Json::Value list;
    ASSERT_TRUE(vtl::Json::Reader().parse(answer.deptList, list));
    ASSERT_GT(list.size(), 0u);
    for (const vtl::Json::Value& dept : list) {
        // A name of at most 128 characters (127 and the ellipsis), as an organisation's.
        const std::string name = dept["deptName"].asString();
        EXPECT_EQ(name.size(), 127u + 3u) << name.substr(0, 40);
        EXPECT_EQ(name.substr(name.size() - 3), "\xE2\x80\xA6");
    }
}

// Posts an internal event to the device manager, as the push manager or video player do.
template <class T, class F>
void PostInternal(Logic& logic, F fill) {
    vtl::DRef<ZRLogic::ZRLogicMsg> msg(new ZRLogic::ZRLogicMsg(T::kTypeId));
    fill(*dynamic_cast<T*>(msg->GetEvent()));
    ASSERT_GT(logic.Impl()->PostToModule(ZRLogic::MODULE_DEVICE, msg, vtl::DMsgHandler::kNoId), 0);
}

TEST_F(DeviceManagerLoadTest, InternalEventsBecomeNotifications) {
    Logic& logic = *m_logic;
    const int64_t uid = LoadFirstChannelOfF();
    ASSERT_NE(uid, -1);
    logic.Events().Clear();

    // 1131 offline with a time: 1084 and the time stored; then offline with time 0 (the
    // loader's refresh) keeps the known time; online keeps it too.
    const int64_t when = 1700000000;
    PostInternal<ZRLogic::InternalNotifyChannelStatusEvent>(
        logic, [&](ZRLogic::InternalNotifyChannelStatusEvent& e) {
            e.strDeviceId = "F1-D000";
            e.iChannelId = 1;
            e.bOnline = false;
            e.iTime = when;
        });
    PostInternal<ZRLogic::InternalNotifyChannelStatusEvent>(
        logic, [&](ZRLogic::InternalNotifyChannelStatusEvent& e) {
            e.strDeviceId = "F1-D000";
            e.iChannelId = -1;
            e.bOnline = false;
            e.iTime = 0;
        });
    PostInternal<ZRLogic::InternalNotifyChannelStatusEvent>(
        logic, [&](ZRLogic::InternalNotifyChannelStatusEvent& e) {
            e.strDeviceId = "NO-SUCH";
            e.iChannelId = 1;
            e.bOnline = true;
        });
    // 1140 and 1141 give 1087, also for a channel that is not in the tree.
    PostInternal<ZRLogic::InternalNotifyOpenStreamEvent>(
        logic, [&](ZRLogic::InternalNotifyOpenStreamEvent& e) { e.iChnlUID = uid; });
    PostInternal<ZRLogic::InternalNotifyCloseStreamEvent>(
        logic, [&](ZRLogic::InternalNotifyCloseStreamEvent& e) { e.iChnlUID = 987654321; });
    // A new-alarm mark on a known channel posts 1088, changed or not.
    EXPECT_EQ(logic.Dm()->ModifyAlarmNew(uid, true, 1234), 0);
    EXPECT_EQ(logic.Dm()->ModifyAlarmNew(uid, true, 0), 0);
    ASSERT_TRUE(logic.WaitIdle());

    const std::vector<Seen> events = logic.Events().Events();
    EXPECT_EQ(OfType(events, DeviceManagerNotifyAlarmNewEvent::kTypeId).size(), 2u);
    const std::vector<Seen> online = OfType(events, DeviceManagerNotifyChannelOnlineEvent::kTypeId);
    ASSERT_EQ(online.size(), 2u);
    EXPECT_EQ(online[0].chnl, uid);
    EXPECT_FALSE(online[0].flag);
    const std::vector<Seen> play = OfType(events, DeviceManagerNotifyChannelPlayEvent::kTypeId);
    ASSERT_EQ(play.size(), 2u);
    EXPECT_EQ(play[0].chnl, uid);
    EXPECT_TRUE(play[0].flag);
    EXPECT_EQ(play[1].chnl, 987654321);
    EXPECT_FALSE(play[1].flag);
    for (const Seen& s : events) {
        EXPECT_LT(s.type, 1094) << "an internal event reached an observer";
    }

    ChannelInfo_t ch;
    ASSERT_EQ(logic.Dm()->GetChannelInfo(uid, &ch), 0);
    EXPECT_FALSE(ch.bOnline);
    EXPECT_EQ(ch.strStatus, "offline");
    EXPECT_TRUE(ch.bPlay);
    EXPECT_TRUE(ch.bAlarmNew);
    EXPECT_EQ(ch.iLastAlarmTime, 0);  // setting the flag stores the given time, 0 included
    const time_t t = static_cast<time_t>(when);
    struct tm lt;
    ASSERT_NE(localtime_r(&t, &lt), nullptr);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "%04d%02d%02dT%02d%02d%02dZ", lt.tm_year + 1900, lt.tm_mon + 1,
                  lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
    EXPECT_EQ(ch.strLastOffLineTime, expected);
}

// A new-alarm mark stores the time it is given whenever it sets the flag, 0 included (the
// mark's time is the caller's: the alarm message's, or the stored read state's); clearing the
// flag keeps the stored time. The notification carries the given time only when it is above 0.
TEST_F(DeviceManagerLoadTest, NewAlarmMarkStoresTheGivenTimeZeroIncluded) {
    Logic& logic = *m_logic;
    const int64_t uid = LoadFirstChannelOfF();
    ASSERT_NE(uid, -1);
    struct Case {
        bool bNew;
        int64_t iTime;
        int64_t iStored;      // the channel's last alarm time afterwards
        int64_t iEventTime;   // what 1088 carries
    };
    const Case cases[] = {
        {true, 1234, 1234, 1234},
        {true, 0, 0, 0},      // the stored time becomes 0
        {false, 700, 0, 700}, // clearing keeps the stored 0
        {true, 900, 900, 900},
        {true, -5, -5, 0},
        {false, 0, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bNew) + "/" + std::to_string(c.iTime));
        logic.Events().Clear();
        EXPECT_EQ(logic.Dm()->ModifyAlarmNew(uid, c.bNew, c.iTime), 0);
        ChannelInfo_t ch;
        ASSERT_EQ(logic.Dm()->GetChannelInfo(uid, &ch), 0);
        EXPECT_EQ(ch.bAlarmNew, c.bNew);
        EXPECT_EQ(ch.iLastAlarmTime, c.iStored);
        ASSERT_TRUE(logic.WaitIdle());
        const std::vector<Seen> marks = OfType(logic.Events().Events(), DeviceManagerNotifyAlarmNewEvent::kTypeId);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].chnl, uid);
        EXPECT_EQ(marks[0].flag, c.bNew);
        EXPECT_EQ(marks[0].time, c.iEventTime);
    }
}

TEST_F(DeviceManagerLoadTest, DeviceOperatingPassesTheCloudAnswerThrough) {
    Logic& logic = *m_logic;
    logic.Impl()->SetCurCorpId(kCorpF, "", "");
    logic.Impl()->SetCurAppId("1");

    const std::string right = ZRSecurity::Md5Digest("demo-Device-2026", 16);
    struct Case {
        std::string operation, device, params;
        int result;
        std::string key;  // member expected in the result data ("" = none)
    };
    const Case cases[] = {
        {"VERIFY_DEVICE_PASSWORD", "F1-D000", "{\"password\":\"" + right + "\"}", 0, ""},
        {"VERIFY_DEVICE_PASSWORD", "F1-D000", "{\"password\":\"00000000000000000000000000000000\"}", 1, ""},
        {"LOCAL_RECORD_BIT_MAP", "F1-D000", "{\"year\":2024,\"month\":2}", 0, "bitmap"},
        {"LOCAL_RECORD_LIST", "F1-D000",
         "{\"beginTime\":\"20240101T000000\",\"endTime\":\"20240101T235959\",\"queryRange\":\"1-10\","
         "\"type\":\"All\"}",
         0, "records"},
        {"MOVE_PTZ", "F1-D000", "{\"operation\":\"6\",\"duration\":200}", 0, ""},
        {"MOVE_PTZ", "F1-D002", "{\"operation\":\"6\",\"duration\":200}", 1, ""},  // offline device
        {"MOVE_PTZ", "NO-SUCH", "{\"operation\":\"6\",\"duration\":200}", 1, ""},
    };
    for (const Case& c : cases) {
        Seen answer;
        ASSERT_TRUE(logic.Events().WaitResponse(
            logic.Dm()->DeviceOperating(c.operation.c_str(), c.device.c_str(), "1", c.params.c_str()),
            &answer));
        EXPECT_EQ(answer.result, c.result) << c.operation << " " << c.device;
        if (c.result != 0) {
            EXPECT_EQ(answer.deptList, "");
            continue;
        }
        vtl::Json::Value data;
        ASSERT_TRUE(vtl::Json::Reader().parse(answer.deptList, data)) << answer.deptList;
        if (!c.key.empty()) {
            EXPECT_TRUE(data.isMember(c.key)) << answer.deptList;
        }
        if (c.key == "bitmap") {
            EXPECT_EQ(data["bitmap"].asString().size(), 29u);
        }
        if (c.key == "records") {
            EXPECT_EQ(data["records"].size(), 10u);
        }
    }
    const auto calls = CallsOf(*s_cloud, "DeviceOperating");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].body["corpId"].asString(), kCorpF);
    EXPECT_EQ(calls[0].body["appId"].asString(), "1");
    EXPECT_EQ(calls[0].body["channelId"].asString(), "1");
}

}  // namespace
