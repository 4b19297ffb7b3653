// The device manager without devcloud: a server that repeats its paging cursor, the test-mode
// department list file, the requests that are answered without work, and the port test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <RestTestServer.h>

#include "LoopbackPortCandidate.h"

#include <atomic>
#include <cstring>

#include "DeviceManager/DBOrgInfoCache.h"
#include "DeviceManagerTestSupport.h"
#include "WorkingDir.h"
#include "ZRLogicMsg.h"

namespace {

using namespace devmgrtest;

// Serves one department whose every page holds the same 20 channels.
void RepeatingServer(tamrixtest::RestTestServer& server, std::atomic<int>* pages) {
    // Paths are matched by substring, and a request that matches neither branch still gets code
    // 10000, here with an empty data object, so no call of the client fails because of this
    // server.
    server.SetHandler([pages](const httplib::Request& req, httplib::Response& res) {
        vtl::Json::Value data(vtl::Json::objectValue);
        if (req.path.find("CorpDeptListInLine") != std::string::npos) {
            vtl::Json::Value d(vtl::Json::objectValue);
            d["deptId"] = "R";
            d["deptName"] = "Repeating";
            d["alterTime"] = "5";
            d["deptPath"] = "/R";
            data["depts"].append(d);
        } else if (req.path.find("DeviceChannelListByDept") != std::string::npos) {
            // Counts requests for pages, not channels, so the test can tell how often the client
            // asked before it stopped.
            ++*pages;
            // The ids run from r0 to r19 whatever the request asks for, so a second page ends on
            // the same channel as the first and gives the client nothing new to continue from.
            for (int i = 0; i < 20; ++i) {
                vtl::Json::Value c(vtl::Json::objectValue);
                c["id"] = "r" + std::to_string(i);
                c["deviceId"] = "RDEV";
                c["channelNo"] = std::to_string(i + 1);
                c["rights"] = "Real";
                c["status"] = "online";
                data["channels"].append(c);
            }
            data["total"] = 20;
        }
        res.set_content(tamrixtest::AnswerText(10000, "ok", data), "application/json");
    });
}

TEST(DeviceManagerLocal, RepeatedCursorEndsTheDepartment) {
    tamrixtest::RestTestServer server;
    std::atomic<int> pages{0};
    RepeatingServer(server, &pages);
    TempDir data;
    Logic logic(data.Path());
    const tamrix_client_handle client = tamrix_client_create("127.0.0.1", server.Port(), false);
    ASSERT_NE(client, 0u);
    logic.SetClient(client);

    const Seen answer = logic.ChangeCorp("corp-r", false);
    ASSERT_EQ(answer.result, 0);
    // The answer to ChangeCorp does not mean that the channels are loaded. The page count and the
    // event list are read only after the logic has gone idle, or they could be taken halfway
    // through.
    ASSERT_TRUE(logic.WaitIdle());
    EXPECT_EQ(pages.load(), 2);  // the second page repeats the first one's cursor
    std::vector<GroupInfo_t> groups;
    std::vector<Seen> adds;
    // The group's id is known only from its add event, so the event list is scanned first and
    // GetGroupInfo is then asked for the details by that id.
    for (const Seen& s : logic.Events().Events()) {
        if (s.type == DeviceManagerNotifyGroupAddEvent::kTypeId) {
            GroupInfo_t g;
            ASSERT_EQ(logic.Dm()->GetGroupInfo(s.group, &g), 0);
            groups.push_back(g);
        }
        if (s.type == DeviceManagerNotifyChannelAddEvent::kTypeId) {
            adds.push_back(s);
        }
    }
    ASSERT_EQ(groups.size(), 1u);
    // Stopping on the repeated cursor still counts as the end of loading, so the group doesn't
    // stay in an unfinished state.
    EXPECT_TRUE(groups[0].bAllLoaded);
    // The server sent 40 channel records, 2 pages of 20, but the repeated ones raise no second add
    // event.
    EXPECT_EQ(adds.size(), 20u);
    // Possibly incomplete: not written to the caches, so the next change asks again.
    std::map<std::string, std::string> times;
    ZRLogic::DBOrgInfoCache info(logic.Impl());
    info.GetCacheTimes("corp-r", &times);
    EXPECT_TRUE(times.empty());
}

TEST(DeviceManagerLocal, MockDepartmentListInTestMode) {
    TempDir data;
    // Declared after the temporary directory and therefore destroyed before it, so the directory
    // is no longer in use as the working directory when it goes away.
    WorkingDir cwd(data.Path());
    ASSERT_TRUE(cwd.Ok());
    struct Case {
        const char* text;  // file content
        int result;
        int size;
    };
    // Valid JSON without DeptListSize is a success with size 0, unlike text that cannot be parsed,
    // which answers 1. The list is a vector because one more case is appended below.
    std::vector<Case> cases = {
        {"{\"DeptListSize\":\n3}", 0, 3},
        {"{\"other\":1}", 0, 0},
        {"", 1, 0},            // empty: answered as failed, nothing reset
        {"not json {", 1, 0},  // not JSON: the same
    };
    // Nested deeper than the reader allows: refused like any unreadable file, never thrown.
    const std::string strDeep = std::string(100000, '[') + std::string(100000, ']');
    // The case keeps only a pointer into strDeep, so that string must stay alive and unchanged
    // until the loop is done.
    cases.push_back({strDeep.c_str(), 1, 0});
    for (const Case& c : cases) {
        {
            // The inner scope closes the stream, and so flushes the file, before the logic is
            // created. Truncating removes the text of the case before.
            std::ofstream out(data.File("mock_smb.dept.CorpDeptListInLine.txt"), std::ios::trunc);
            out << c.text;
        }
        // A new Logic for each case starts with an empty event list, so a clear event or group
        // seen below belongs to this case.
        Logic logic(data.Path(), true);
        const Seen answer = logic.ChangeCorp("corp-m", false);
        EXPECT_EQ(answer.result, c.result) << c.text;
        EXPECT_EQ(answer.deptListSize, c.size) << c.text;
        const std::vector<Seen> events = logic.Events().Events();
        bool cleared = false;
        std::vector<int64_t> groups;
        for (const Seen& s : events) {
            cleared = cleared || s.type == DeviceManagerNotifyClearEvent::kTypeId;
            if (s.type == DeviceManagerNotifyGroupAddEvent::kTypeId) {
                groups.push_back(s.group);
            }
        }
        // The clear event must come exactly when the file was accepted: also for size 0, where no
        // group follows it, and not for a refused file, which leaves the present state alone.
        EXPECT_EQ(cleared, c.result == 0) << c.text;
        // This has to be an ASSERT, since groups[0] and groups[2] are indexed below.
        ASSERT_EQ(groups.size(), static_cast<size_t>(c.size));
        // Entry 0 carries the long name and entry 2 a plain one, so both forms are checked. Add
        // events are expected in index order.
        if (c.size == 3) {
            GroupInfo_t g0, g2;
            ASSERT_EQ(logic.Dm()->GetGroupInfo(groups[0], &g0), 0);
            ASSERT_EQ(logic.Dm()->GetGroupInfo(groups[2], &g2), 0);
            EXPECT_EQ(g0.strDeptId, "deptIdTest0");
            EXPECT_EQ(g0.strDeptName, "deptNameTest-LONGLONGLONGLONGLONGLONGLONGLONG0");
            EXPECT_EQ(g2.strDeptName, "deptName2");
            EXPECT_EQ(g2.strDeptPath, "deptPath2");
            EXPECT_EQ(g2.strAlterTime, "111");
        }
    }
}

TEST(DeviceManagerLocal, RequestsAnsweredWithoutWork) {
    TempDir data;
    Logic logic(data.Path());
    struct Case {
        int type;
        int result;
    };
    // 1038, 1042-1044 and 1046 answer 0; 1059 answers with its result left at 1.
    const Case cases[] = {{1038, 0}, {1042, 0}, {1043, 0}, {1044, 0}, {1046, 0}, {1059, 1}};
    for (const Case& c : cases) {
        vtl::DRef<ZRLogic::ZRLogicMsg> msg(new ZRLogic::ZRLogicMsg(c.type));
        ZRLogic::ZRLogicEvent* e = msg->GetEvent();
        ASSERT_NE(e, nullptr);
        // The message is built by hand, so kind, sequence number and destination must all be set
        // before it is pushed. The sequence number is what WaitResponse uses to find the answer.
        e->iKind = ZRLogic::ZRLogicEvent::KIND_REQUEST;
        e->iSeq = logic.Impl()->NextSeq();
        msg->SetDstID(logic.Dm()->GetID());
        logic.Impl()->GetMsgBus()->PushMsg(vtl::DRef<vtl::DMsg>(msg), 0);
        Seen answer;
        ASSERT_TRUE(logic.Events().WaitResponse(e->iSeq, &answer)) << c.type;
        EXPECT_EQ(answer.result, c.result) << c.type;
    }
    // Requests that are never answered still return a sequence number.
    EXPECT_GT(logic.Dm()->SetDefenceSceneMode("S", "Disarm"), 0);
    EXPECT_GT(logic.Dm()->SetCallDevAction("S", "answer"), 0);
    // That an event is absent proves something only once the logic is idle; before that it might
    // just be late.
    ASSERT_TRUE(logic.WaitIdle());
    for (const Seen& s : logic.Events().Events()) {
        EXPECT_NE(s.type, 1072);
        EXPECT_NE(s.type, 1073);
    }
}

TEST(DeviceManagerLocal, ModifyAlarmNewOnUnknownChannelPostsNothing) {
    TempDir data;
    Logic logic(data.Path());
    // No department has been loaded here, so channel 42 is unknown. The call still returns 0,
    // which is why the event list has to be checked as well, while the two lookups report an
    // unknown device with -1.
    EXPECT_EQ(logic.Dm()->ModifyAlarmNew(42, true, 100), 0);
    EXPECT_EQ(logic.Dm()->GetChannelUID("NONE", -1), -1);
    EXPECT_EQ(logic.Dm()->GetDeviceEncryptMode("NONE"), -1);
    ASSERT_TRUE(logic.WaitIdle());
    for (const Seen& s : logic.Events().Events()) {
        EXPECT_NE(s.type, DeviceManagerNotifyAlarmNewEvent::kTypeId);
    }
}

// The port is one no connection can take (LoopbackPortCandidate), so that it is still free
// once the test's listener has closed it; a candidate another server holds is passed over.
TEST(DeviceManagerLocal, PortTestSeesABoundPort) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr;
    int port = 0;
    // A failed bind leaves the socket unbound, so the same descriptor serves for each attempt. The
    // port stays 0 until a bind succeeds, which also ends the loop; after 100 failures the ASSERT
    // below stops the test.
    for (int attempt = 0; attempt < 100 && port == 0; ++attempt) {
        std::memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(LoopbackPortCandidate()));
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
            port = ntohs(addr.sin_port);
        }
    }
    ASSERT_GT(port, 0);
    ASSERT_EQ(listen(fd, 1), 0);
    EXPECT_TRUE(ZRLogic::DeviceManager::IsPortInUse(port));
    // No connection was ever accepted, so closing the listener leaves nothing behind that would
    // hold the port, and the second check can follow at once.
    close(fd);
    EXPECT_FALSE(ZRLogic::DeviceManager::IsPortInUse(port));
}

TEST(DeviceManagerLocal, SettingsGoToTheDeviceSettingsCache) {
    TempDir data;
    Logic logic(data.Path());
    ZRLogic::DeviceManager* dm = logic.Dm();
    // The settings are stored by serial and channel without any such device being loaded, so no
    // server or client is needed.
    dm->SetStreamMode("S1", 2, 1);
    EXPECT_EQ(dm->GetStreamMode("S1", 2), 1);
    dm->SetPlaybackSound("S1", 2, true);
    EXPECT_TRUE(dm->GetPlaybackSound("S1", 2));
    dm->SetLoginMode("S1", "compatible", true);
    std::string mode;
    bool visible = false;
    dm->GetLoginMode("S1", &mode, &visible);
    EXPECT_EQ(mode, "compatible");
    EXPECT_TRUE(visible);
    // The login type is derived from the stored mode text: "compatible" gives 0 and "safe", set
    // for S2 below, gives 3. Using a second serial also shows that each device keeps its own mode.
    EXPECT_EQ(dm->GetLoginType("S1"), 0);
    dm->SetLoginMode("S2", "safe", false);
    EXPECT_EQ(dm->GetLoginType("S2"), 3);
}

}  // namespace
