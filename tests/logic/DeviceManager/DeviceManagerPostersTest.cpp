// The device manager's own operations beyond its interface: each request poster posts its
// event with the caller's arguments in the input fields and returns the sequence number (-1
// when the manager has no handler id); the answered ones are answered, the rest never; the
// notification posters reach the observers; the tree look-ups and placeholders.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceManager/DeviceManager.h"
#include "DeviceManager/OrganizationManager.h"
#include "DeviceManagerEvents.h"
#include "EventTap.h"
#include "IZRLogicObserver.h"
#include "TempDir.h"
#include "WorkingDir.h"
#include "ZRLogicImpl.h"
#include "ZRLogicModule.h"

namespace {

using namespace ZRLogic;
using logictest::EventTap;
using logictest::Fields;
using logictest::RenderAs;

// The device manager with every request it handles shown to the tap first.
class TappedDeviceManager : public DeviceManager {
public:
    // pTap is kept as a plain pointer, so the tap must outlive the manager. The fixture sees to
    // that by declaring m_tap ahead of m_impl.
    TappedDeviceManager(ZRLogicImpl* pImpl, int iModuleId, EventTap* pTap)
        : DeviceManager(pImpl, iModuleId), m_pTap(pTap) {}
    // The event is recorded before the base class handles it, so the tap sees the fields and the
    // result exactly as the poster left them. Recorded afterwards, an answered event could already
    // carry its answer, and the comparison with strFields would no longer test the poster.
    int OnRequest(vtl::DRef<vtl::DMsg>& refMsg, ZRLogicEvent* pEvent) override {
        m_pTap->Add("request", pEvent);
        return DeviceManager::OnRequest(refMsg, pEvent);
    }

private:
    EventTap* m_pTap;
};

// Passes everything the manager delivers to its observers on to the tap, labelled by the callback
// it came through. The label lets a test tell a "notify" from a "response", and both from the
// "request" that TappedDeviceManager records.
class TapObserver : public IZRLogicObserver {
public:
    explicit TapObserver(EventTap* pTap) : m_pTap(pTap) {}
    virtual ~TapObserver() = default;
    int OnLogicEvent(ZRLogicEvent* pEvent) override {
        m_pTap->Add("response", pEvent);
        return 0;
    }
    int OnNotifyEvent(ZRLogicEvent* pEvent) override {
        m_pTap->Add("notify", pEvent);
        return 0;
    }

private:
    EventTap* m_pTap;
};

// Lies outside the results the tables expect of an answer (0 and 1), so it cannot be mistaken for
// one.
constexpr int kNoAnswer = -100;

// One row of a test table: a poster call together with what the tap must have seen of it. The rows
// hold no manager of their own, so the same table runs against the registered manager and against
// one that is not on the bus.
struct Case {
    const char* szName;
    int iType;
    std::function<int(DeviceManager&)> post;
    // Installed in the tap by event type, not by row. Rows that share an iType, such as the two
    // AddGroup rows, therefore need equivalent renderings.
    EventTap::Render render;
    // Values are joined by bars, flags show as 1 or 0 and lists stand in brackets. Output fields
    // are included with their starting values: AddGroup(7, "G") gives "7|G|-1", where -1 is the
    // group id nobody has filled in yet.
    std::string strFields;  // the event's own fields as posted
    int iAnswer;            // the answer's result, or kNoAnswer
};

// The table of request posters. Arguments differ within a row wherever two of the same type could
// be swapped, so a poster that mixes them up yields a different string. PostAll sends the rows in
// this order, and the first test relies on it when it compares neighbouring sequence numbers.
std::vector<Case> RequestCases() {
    // The two flags get different values so that their crossing shows: bFlag1 (true) arrives in
    // bArg2 and bFlag2 (false) in bArg1, which renders as "A|B|0|1|E|F". With equal flags the row
    // would pass either way round.
    DeviceAccountInfo_t account;
    account.strText1 = "A";
    account.strText2 = "B";
    account.bFlag1 = true;  // flag C
    account.bFlag2 = false;
    account.strText3 = "E";
    account.strText4 = "F";
    // The length is given explicitly because construction from the bare literal would stop at the
    // zero byte and keep only "co". With it, all six bytes reach the poster, and a cut on the way
    // makes the row fail.
    const std::string cover("co\0ver", 6);  // taken as a string object, bytes and all
    using D = DeviceManager;
    // The lambdas that need account or cover capture them by value, since the rows are run long
    // after this function's locals are gone.
    return {
        {"Reload", 1038, [](D& d) { return d.Reload(); },
         RenderAs<DeviceManagerReloadEvent>([](const DeviceManagerReloadEvent&) { return Fields(); }), "", 0},
        {"AddGroup", 1039, [](D& d) { return d.AddGroup(7, "G"); },
         RenderAs<DeviceManagerAddGroupEvent>(
             [](const DeviceManagerAddGroupEvent& e) { return Fields(e.iParentUID, e.strGroupName, e.iGroupUID); }),
         "7|G|-1", kNoAnswer},
        {"AddGroup with a null name", 1039, [](D& d) { return d.AddGroup(7, nullptr); },
         RenderAs<DeviceManagerAddGroupEvent>(
             [](const DeviceManagerAddGroupEvent& e) { return Fields(e.iParentUID, e.strGroupName, e.iGroupUID); }),
         "7||-1", kNoAnswer},
        {"DelGroup", 1040, [](D& d) { return d.DelGroup(8); },
         RenderAs<DeviceManagerDelGroupEvent>([](const DeviceManagerDelGroupEvent& e) { return Fields(e.iGroupUID); }),
         "8", kNoAnswer},
        {"ModifyGroup", 1041, [](D& d) { return d.ModifyGroup(9, "N"); },
         RenderAs<DeviceManagerModifyGroupEvent>(
             [](const DeviceManagerModifyGroupEvent& e) { return Fields(e.iGroupUID, e.strGroupName); }),
         "9|N", kNoAnswer},
        {"AddDevice", 1042, [](D& d) { return d.AddDevice(10, "SN1"); },
         RenderAs<DeviceManagerAddDeviceEvent>(
             [](const DeviceManagerAddDeviceEvent& e) { return Fields(e.iGroupUID, e.strDeviceId); }),
         "10|SN1", 0},
        {"ModifyDevice", 1043, [](D& d) { return d.ModifyDevice(11, "Dev"); },
         RenderAs<DeviceManagerModifyDeviceEvent>(
             [](const DeviceManagerModifyDeviceEvent& e) { return Fields(e.iUniqueID, e.strDeviceName); }),
         "11|Dev", 0},
        {"DelChannel", 1044, [](D& d) { return d.DelChannel(12); },
         RenderAs<DeviceManagerDelChannelEvent>(
             [](const DeviceManagerDelChannelEvent& e) { return Fields(e.iChnlUID); }),
         "12", 0},
        {"MoveChannel", 1045, [](D& d) { return d.MoveChannel(13, {1, 2, 3}); },
         RenderAs<DeviceManagerMoveChannelEvent>([](const DeviceManagerMoveChannelEvent& e) {
             // The event refers to its list through a pointer. A missing list renders as "no
             // list", so the row fails with a readable difference instead of dereferencing null.
             return e.pVecItem ? Fields(e.iGroupUID, *e.pVecItem) : std::string("no list");
         }),
         "13|[1,2,3]", kNoAnswer},
        {"StartSearchDevice", 1047, [](D& d) { return d.StartSearchDevice("s"); },
         RenderAs<DeviceManagerStartSearchDeviceEvent>(
             [](const DeviceManagerStartSearchDeviceEvent& e) { return Fields(e.strArg1, e.lSearchHandle); }),
         "s|-1", kNoAnswer},
        {"StopSearchDevice", 1048, [](D& d) { return d.StopSearchDevice(14); },
         RenderAs<DeviceManagerStopSearchDeviceEvent>(
             [](const DeviceManagerStopSearchDeviceEvent& e) { return Fields(e.lSearchHandle); }),
         "14", kNoAnswer},
        // The record's flags C and D land in bArg2 and bArg1.
        {"InitDeviceAccount", 1049, [account](D& d) { return d.InitDeviceAccount(account); },
         RenderAs<DeviceManagerInitDeviceAccountEvent>([](const DeviceManagerInitDeviceAccountEvent& e) {
             return Fields(e.strArg1, e.strArg2, e.bArg1, e.bArg2, e.strArg3, e.strArg4);
         }),
         "A|B|0|1|E|F", kNoAnswer},
        {"VerifyPassword", 1050, [](D& d) { return d.VerifyPassword(15, "pw"); },
         RenderAs<DeviceManagerVerifyPasswordEvent>(
             [](const DeviceManagerVerifyPasswordEvent& e) { return Fields(e.iChnlUID, e.strPassword); }),
         "15|pw", kNoAnswer},
        {"SetChannelCover", 1051, [cover](D& d) { return d.SetChannelCover(16, cover); },
         RenderAs<DeviceManagerSetChannelCoverEvent>([](const DeviceManagerSetChannelCoverEvent& e) {
             // The expected text is put together as a std::string, so the zero byte inside the
             // cover takes part in the comparison. The closing bar is followed by the still empty
             // strResult.
             return Fields(e.iChnlUID, e.strCover, e.strResult);
         }),
         "16|" + cover + "|", kNoAnswer},
        {"GetRegionDetect", 1052, [](D& d) { return d.GetRegionDetect(17); },
         RenderAs<DeviceManagerGetRegionDetectEvent>([](const DeviceManagerGetRegionDetectEvent& e) {
             // Only the channel id comes from the caller. The two zeros and the empty list are
             // output fields in their starting state.
             return Fields(e.iChnlUID, e.iArg1, e.iArg2, e.vecRegion);
         }),
         "17|0|0|[]", kNoAnswer},
        {"SetRegionDetect", 1053, [](D& d) { return d.SetRegionDetect(18, {4, 5}); },
         RenderAs<DeviceManagerSetRegionDetectEvent>(
             [](const DeviceManagerSetRegionDetectEvent& e) { return Fields(e.iChnlUID, e.vecRegion); }),
         "18|[4,5]", kNoAnswer},
        {"GetPushRemindSwitch", 1054, [](D& d) { return d.GetPushRemindSwitch("SN2", 2); },
         RenderAs<DeviceManagerGetPushRemindSwitchEvent>([](const DeviceManagerGetPushRemindSwitchEvent& e) {
             // The caller passes no switch value here. The trailing 1 is what bEnable holds before
             // anyone answers, unlike the event of GetTransferEnable, where it starts at 0.
             return Fields(e.strDeviceId, e.iChannelId, e.bEnable);
         }),
         "SN2|2|1", kNoAnswer},
        {"SetPushRemindSwitch", 1055, [](D& d) { return d.SetPushRemindSwitch("SN2", 3, false); },
         RenderAs<DeviceManagerSetPushRemindSwitchEvent>([](const DeviceManagerSetPushRemindSwitchEvent& e) {
             return Fields(e.strDeviceId, e.iChannelId, e.bEnable);
         }),
         "SN2|3|0", kNoAnswer},
        {"GetTransferEnable", 1056, [](D& d) { return d.GetTransferEnable("SN3", 4, "t"); },
         RenderAs<DeviceManagerGetTransferEnableEvent>([](const DeviceManagerGetTransferEnableEvent& e) {
             return Fields(e.strDeviceId, e.iChannelId, e.strType, e.bEnable);
         }),
         "SN3|4|t|0", kNoAnswer},
        {"SetTransferEnable", 1057, [](D& d) { return d.SetTransferEnable("SN3", 5, "t2", true); },
         RenderAs<DeviceManagerSetTransferEnableEvent>([](const DeviceManagerSetTransferEnableEvent& e) {
             return Fields(e.strDeviceId, e.iChannelId, e.strType, e.bEnable);
         }),
         "SN3|5|t2|1", kNoAnswer},
        {"SetDeviceAbilityConfig", 1058, [](D& d) { return d.SetDeviceAbilityConfig("SN4", 6, "ab", true); },
         RenderAs<DeviceManagerSetDeviceAbilityConfigEvent>([](const DeviceManagerSetDeviceAbilityConfigEvent& e) {
             return Fields(e.strDeviceId, e.iChannelId, e.strAbility, e.bEnable);
         }),
         "SN4|6|ab|1", kNoAnswer},
        // Answered with handle 0, error 0 and an empty description; the result stays 1.
        {"GetParvixHandle", 1059, [](D& d) { return d.GetParvixHandle("dd", "192.0.2.1", 37000, "u", "p"); },
         RenderAs<DeviceManagerGetParvixHandleEvent>([](const DeviceManagerGetParvixHandleEvent& e) {
             // This string is checked twice, on the request and on the answer. It can serve both
             // because the answer's handle 0, error 0 and empty description equal the starting
             // values, which render as the ending "0|0|".
             return Fields(e.strDefinedData, e.strIp, e.iPort, e.strUserName, e.strPassword, e.lHandle, e.iError,
                           e.strDesc);
         }),
         "dd|192.0.2.1|37000|u|p|0|0|", 1},
        {"GetDeviceAbility", 1060, [](D& d) { return d.GetDeviceAbility("dd", "a1", "a2", 1, 2); },
         RenderAs<DeviceManagerGetDeviceAbilityEvent>([](const DeviceManagerGetDeviceAbilityEvent& e) {
             return Fields(e.strDefinedData, e.strArg1, e.strArg2, e.iArg1, e.iArg2, e.strOutBuffer);
         }),
         "dd|a1|a2|1|2|", kNoAnswer},
        {"GetDeviceConfig", 1061, [](D& d) { return d.GetDeviceConfig("dd", "b1", "b2", 3, 4); },
         RenderAs<DeviceManagerGetDeviceConfigEvent>([](const DeviceManagerGetDeviceConfigEvent& e) {
             // The empty strOutBuffer sits between two bars, hence "4||0": the last argument, no
             // output yet, error 0.
             return Fields(e.strDefinedData, e.strArg1, e.strArg2, e.iArg1, e.iArg2, e.strOutBuffer, e.iError);
         }),
         "dd|b1|b2|3|4||0", kNoAnswer},
        {"SetDeviceConfig", 1062, [](D& d) { return d.SetDeviceConfig("dd", "c1", "c2", 5, "in", 6); },
         RenderAs<DeviceManagerSetDeviceConfigEvent>([](const DeviceManagerSetDeviceConfigEvent& e) {
             // Rendered in the order of the poster's parameters, with the input buffer between the
             // two numbers. Exchanging 5 and 6 would therefore change the string.
             return Fields(e.strDefinedData, e.strArg1, e.strArg2, e.iArg1, e.strInBuffer, e.iArg2, e.iError,
                           e.iRestart);
         }),
         "dd|c1|c2|5|in|6|0|0", kNoAnswer},
        {"SetSubscribe", 1063, [](D& d) { return d.SetSubscribe("dd", "1", "2", "3", "4", 7, "5", "6", true); },
         RenderAs<DeviceManagerSetSubscribeEvent>([](const DeviceManagerSetSubscribeEvent& e) {
             // The text arguments are the digits 1 to 6 and the number 7 stands between the fourth
             // and the fifth, so a shifted argument is visible at once. The last two places are
             // the caller's flag (1) and bSuccess, still 0.
             return Fields(e.strDefinedData, e.strArg1, e.strArg2, e.strArg3, e.strArg4, e.iArg1, e.strArg5,
                           e.strArg6, e.bArg1, e.bSuccess);
         }),
         "dd|1|2|3|4|7|5|6|1|0", kNoAnswer},
        {"QueryDevState", 1064, [](D& d) { return d.QueryDevState("q"); },
         RenderAs<DeviceManagerQueryDevStateEvent>(
             [](const DeviceManagerQueryDevStateEvent& e) { return Fields(e.strArg1, e.strRes); }),
         "q|", kNoAnswer},
        {"ControlDisk", 1065, [](D& d) { return d.ControlDisk("dd", "d", 1, 2, 3); },
         RenderAs<DeviceManagerControlDiskEvent>([](const DeviceManagerControlDiskEvent& e) {
             // The three numbers are the caller's; the final 0 is iCtlRet, which the poster leaves
             // untouched.
             return Fields(e.strDefinedData, e.strArg1, e.iArg1, e.iArg2, e.iArg3, e.iCtlRet);
         }),
         "dd|d|1|2|3|0", kNoAnswer},
        {"UpgradeDevice", 1066, [](D& d) { return d.UpgradeDevice("u1", "u2"); },
         RenderAs<DeviceManagerUpgradeDeviceEvent>(
             [](const DeviceManagerUpgradeDeviceEvent& e) { return Fields(e.strArg1, e.strArg2, e.strResult); }),
         "u1|u2|", kNoAnswer},
        {"UpgradeQuery", 1067, [](D& d) { return d.UpgradeQuery("q1", "q2"); },
         RenderAs<DeviceManagerUpgradeQueryEvent>(
             [](const DeviceManagerUpgradeQueryEvent& e) { return Fields(e.strArg1, e.strArg2, e.strResult); }),
         "q1|q2|", kNoAnswer},
        {"QuerySiren", 1068, [](D& d) { return d.QuerySiren(19, "t"); },
         RenderAs<DeviceManagerQuerySirenEvent>([](const DeviceManagerQuerySirenEvent& e) {
             // The caller supplies the channel id and the time text. The 0 and the empty text
             // after the last bar are output fields not yet filled.
             return Fields(e.iChnlUID, e.strClientLocalTime, e.iSecTime, e.strWhiteLightOnOff);
         }),
         "19|t|0|", kNoAnswer},
        {"StartSiren", 1069, [](D& d) { return d.StartSiren(20, "t2"); },
         RenderAs<DeviceManagerStartSirenEvent>([](const DeviceManagerStartSirenEvent& e) {
             return Fields(e.iChnlUID, e.strClientLocalTime, e.iSecTime);
         }),
         "20|t2|0", kNoAnswer},
        {"StopSiren", 1070, [](D& d) { return d.StopSiren(21); },
         RenderAs<DeviceManagerStopSirenEvent>([](const DeviceManagerStopSirenEvent& e) { return Fields(e.iChnlUID); }),
         "21", kNoAnswer},
        {"SetWhiteLightEnable", 1071, [](D& d) { return d.SetWhiteLightEnable(22, true); },
         RenderAs<DeviceManagerSetWhiteLightEnableEvent>(
             [](const DeviceManagerSetWhiteLightEnableEvent& e) { return Fields(e.iChnlUID, e.bEnable); }),
         "22|1", kNoAnswer},
    };
}

// The table of notification posters. Here iAnswer is the result carried by the notification
// itself, as no response follows. The last row is no plain poster: it returns a status instead of
// a sequence number, so the tests treat it by name.
std::vector<Case> NotificationCases() {
    // The two flags differ, and so do the three texts, so that each field of the record can be
    // traced to its place in "t1|t2|1|t3|0".
    SearchDeviceInfo_t found;
    found.strArg1 = "t1";
    found.strArg2 = "t2";
    found.bArg1 = true;
    found.strArg3 = "t3";
    found.bArg2 = false;
    ParvixLoginResult_t login;
    login.strDeviceId = "SN9";
    login.iErrorCode = 210;
    using D = DeviceManager;
    return {
        {"PostNotifyChannelDel", 1082, [](D& d) { return d.PostNotifyChannelDel(30); },
         RenderAs<DeviceManagerNotifyChannelDelEvent>(
             [](const DeviceManagerNotifyChannelDelEvent& e) { return Fields(e.iChnlUID); }),
         "30", 0},
        {"PostNotifyChannelMove", 1083, [](D& d) { return d.PostNotifyChannelMove(31, 32); },
         RenderAs<DeviceManagerNotifyChannelMoveEvent>(
             [](const DeviceManagerNotifyChannelMoveEvent& e) { return Fields(e.iChnlUID, e.iGroupUID); }),
         "31|32", 0},
        {"PostNotifySearchDevice", 1089, [found](D& d) { return d.PostNotifySearchDevice(found); },
         RenderAs<DeviceManagerNotifySearchDeviceEvent>([](const DeviceManagerNotifySearchDeviceEvent& e) {
             return Fields(e.strArg1, e.strArg2, e.bArg1, e.strArg3, e.bArg2);
         }),
         "t1|t2|1|t3|0", 0},
        {"PostNotifyParvixLoginResult", 1093, [login](D& d) { return d.PostNotifyParvixLoginResult(login); },
         RenderAs<DeviceManagerNotifyParvixLoginResultEvent>(
             [](const DeviceManagerNotifyParvixLoginResultEvent& e) { return Fields(e.strDeviceId, e.iErrorCode); }),
         "SN9|210", 0},
        // HandleMoveChannel moves nothing (the tree's move is a placeholder) and reports it.
        {"HandleMoveChannel", 1083, [](D& d) { return d.HandleMoveChannel(33, 34); },
         RenderAs<DeviceManagerNotifyChannelMoveEvent>(
             [](const DeviceManagerNotifyChannelMoveEvent& e) { return Fields(e.iChnlUID, e.iGroupUID); }),
         "33|34", 0},
    };
}

// Runs a real ZRLogicImpl with its bus, holding only the tapped device manager. A test posts
// through m_pDm, drains the bus, then reads from m_tap what was handled and delivered.
class DeviceManagerPostersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        // The factory creates a manager for the device module alone and hands back an empty
        // reference for the others. It also notes the new object in m_pDm, a plain pointer that is
        // valid only as long as m_impl keeps the manager.
        m_impl.reset(new ZRLogicImpl([this](ZRLogicImpl* pImpl, int iModuleId) {
            if (iModuleId != MODULE_DEVICE)
                return ZRLogicImpl::ManagerRef();
            return ZRLogicImpl::MakeManagerRef(m_pDm = new TappedDeviceManager(pImpl, iModuleId, &m_tap));
        }));
        LogicParam_t param;
        param.iLogLevel = 6;
        param.bTestVersion = true;  // reads the mock department list where a test writes one
        m_impl->Init(param);
        m_impl->SetCurUserDataDir(m_dir.Path());
        // A non-null module means the factory has run for MODULE_DEVICE, so m_pDm may be used from
        // here on.
        ASSERT_NE(m_impl->GetLogicMdl(MODULE_DEVICE), nullptr);
        m_pDm->AddObserver(&m_observer);
    }
    // The observer is detached while the manager still exists, that is before UnInit. m_pDm is
    // null if the factory was never called for the device module.
    void TearDown() override {
        if (m_pDm)
            m_pDm->RemoveObserver(&m_observer);
        m_impl->UnInit();
    }
    // Every request posted before has been handled and its answer, if any, delivered: the
    // bus is one FIFO worker, and SetPriority is answered.
    void Drain() {
        // Whatever was posted earlier lies ahead of this request in the queue, so its answer marks
        // the point where the earlier work is done. A failed ASSERT leaves only this helper; the
        // calling test goes on.
        const int iSeq = m_pDm->SetPriority(-1);
        ASSERT_GT(iSeq, 0);
        ASSERT_TRUE(m_tap.WaitForSeq(iSeq, ZRLogicEvent::KIND_RESPONSE));
    }
    // Shows the cases' renderings to the tap, posts every case and drains; the numbers the
    // posters returned, in case order.
    std::vector<int> PostAll(const std::vector<Case>& cases) {
        // All renderings are installed before the first post, because the worker may handle an
        // event as soon as it is queued.
        for (const Case& c : cases)
            m_tap.SetRender(c.iType, c.render);
        std::vector<int> seqs;
        // Exactly one number is stored per case, so seqs[i] belongs to cases[i]. The tests index
        // both lists side by side.
        for (const Case& c : cases)
            seqs.push_back(c.post(*m_pDm));
        // After this the tap is complete for these cases. Callers can look for events, and also
        // for their absence, without waiting.
        Drain();
        return seqs;
    }

    // Members are destroyed in reverse order of declaration: m_impl goes first, then the observer,
    // the tap and finally the folder. Keep m_tap ahead of m_observer and m_impl, which both lead
    // to objects holding its address.
    logictest::TempDir m_dir{"vesk-devposters"};
    EventTap m_tap;
    TapObserver m_observer{&m_tap};
    std::unique_ptr<ZRLogicImpl> m_impl;
    TappedDeviceManager* m_pDm = nullptr;
};

// Takes each row through the same checks. For AddGroup(7, "G") that means a positive number, one
// request of type 1039 with fields "7|G|-1" and, because of kNoAnswer, no response under that
// number.
TEST_F(DeviceManagerPostersTest, EachRequestPosterPostsItsEventWithTheArguments) {
    const std::vector<Case> cases = RequestCases();
    const std::vector<int> seqs = PostAll(cases);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.szName);
        ASSERT_GT(seqs[i], 0);
        // Numbers must rise from row to row; the first row has no predecessor to compare with.
        if (i > 0) {
            EXPECT_GT(seqs[i], seqs[i - 1]);
        }
        const auto requests = m_tap.Find(seqs[i], ZRLogicEvent::KIND_REQUEST);
        // Exactly one, so a request posted twice fails too. It is an ASSERT because the lines
        // below read element 0.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].strWhere, "request");
        EXPECT_EQ(requests[0].iType, c.iType);
        // A request carries 1 until something sets its result. That is also why the answer of
        // GetParvixHandle, whose result stays as it was, is expected to be 1.
        EXPECT_EQ(requests[0].iResult, 1);
        EXPECT_EQ(requests[0].strFields, c.strFields);
        const auto answers = m_tap.Find(seqs[i], ZRLogicEvent::KIND_RESPONSE);
        // An empty list proves something only because PostAll has drained the bus; before that,
        // the answer might merely be late.
        if (c.iAnswer == kNoAnswer) {
            EXPECT_TRUE(answers.empty());
        } else {
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].iType, c.iType);
            EXPECT_EQ(answers[0].iResult, c.iAnswer);
            // The answer brings the fields back as they were posted, so the caller can recognise
            // its own arguments in it.
            EXPECT_EQ(answers[0].strFields, c.strFields);
        }
    }
}

// The counterpart for notifications: the events are looked up by number among those that came
// through OnNotifyEvent, with one delivery expected for each post.
TEST_F(DeviceManagerPostersTest, EachNotificationPosterReachesTheObservers) {
    const std::vector<Case> cases = NotificationCases();
    const std::vector<int> seqs = PostAll(cases);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.szName);
        // Its return value cannot be used to find the event. The row is skipped here, and its
        // notification is searched for by content after the loop.
        if (std::string(c.szName) == "HandleMoveChannel") {
            EXPECT_EQ(seqs[i], 0);  // 0: moved and reported
            continue;
        }
        ASSERT_GT(seqs[i], 0);
        const auto seen = m_tap.Find(seqs[i], ZRLogicEvent::KIND_NOTIFY);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].strWhere, "notify");
        EXPECT_EQ(seen[0].iType, c.iType);
        EXPECT_EQ(seen[0].iResult, c.iAnswer);
        EXPECT_EQ(seen[0].strFields, c.strFields);
    }
    // The move notification of HandleMoveChannel arrived as well.
    bool bMoved = false;
    // The type alone would not do, since PostNotifyChannelMove sends 1083 as well. The fields
    // separate them: "31|32" from that row, "33|34" from HandleMoveChannel.
    for (const auto& s : m_tap.Items())
        bMoved = bMoved || (s.iType == 1083 && s.strFields == "33|34");
    EXPECT_TRUE(bMoved);
}

// Runs both tables against a manager without a handler id. Each poster must report -1, and nothing
// may turn up on the bus.
TEST_F(DeviceManagerPostersTest, WithoutAHandlerIdNothingIsPosted) {
    // A second device manager of the same library that was never registered on the bus.
    TappedDeviceManager* pLoose = new TappedDeviceManager(m_impl.get(), MODULE_DEVICE, &m_tap);
    // Holds the loose manager for the length of the test; nothing else here refers to it except
    // the plain pointer.
    vtl::DRef<vtl::DMsgHandler> refLoose(pLoose);
    std::vector<Case> cases = RequestCases();
    for (const Case& c : NotificationCases()) {
        // Left out because it returns a status of its own and not the number of a posted event, so
        // the check for -1 does not apply to it.
        if (std::string(c.szName) != "HandleMoveChannel")
            cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(c.post(*pLoose), -1);
    }
    // Goes through the registered manager. An event wrongly posted by the loose one would be ahead
    // in the queue and so already recorded when the items are examined. No renderings are
    // installed in this test, which is why only types are compared.
    Drain();
    // Only the drain's own request and answer went over the bus.
    for (const auto& s : m_tap.Items())
        EXPECT_EQ(s.iType, DeviceManagerSetPriorityEvent::kTypeId);
}

// Covers the calls that answer directly instead of through an event. The tree is first filled by a
// change of corp, then the list, id and single look-ups are checked against each other.
TEST_F(DeviceManagerPostersTest, TreeLookupsAndPlaceholders) {
    // Test mode: a change of corp builds three departments from the mock file, without a cloud.
    devmgrtest::WorkingDir cwd(m_dir.Path());
    // The mock file is written to the folder that is now the working directory, so a failed change
    // of directory has to stop the test here.
    ASSERT_TRUE(cwd.Ok());
    {
        // The inner block closes the stream, and with that writes the content out, before
        // ChangeCorp needs the file.
        std::ofstream out(m_dir.File("mock_smb.dept.CorpDeptListInLine.txt"));
        out << "{\"DeptListSize\": 3}";
    }
    const int iSeq = m_pDm->ChangeCorp("corp-m", false);
    ASSERT_GT(iSeq, 0);
    // The change of corp is answered before the drain's own request, so its response can be looked
    // up right after this.
    Drain();
    ASSERT_EQ(m_tap.Find(iSeq, ZRLogicEvent::KIND_RESPONSE).size(), 1u);

    std::vector<GroupInfo_t> groups;
    std::vector<int64_t> groupIds;
    ASSERT_EQ(m_pDm->GetGroupList(&groups), 0);
    ASSERT_EQ(m_pDm->GetGroupUIDList(&groupIds), 0);
    // Both sizes are asserted first because the loop indexes the two lists with the same i.
    ASSERT_EQ(groups.size(), 3u);
    ASSERT_EQ(groupIds.size(), 3u);
    for (size_t i = 0; i < groups.size(); ++i) {
        // The mock numbers its departments from 0, so the three ids are deptIdTest0 to
        // deptIdTest2, in list order.
        EXPECT_EQ(groups[i].strDeptId, "deptIdTest" + std::to_string(i));
        EXPECT_EQ(groups[i].iUniqueID, groupIds[i]);
        GroupInfo_t one;
        // Looks the group up by the id from the separate id list, which ties all three look-ups to
        // the same node.
        ASSERT_EQ(m_pDm->GetGroupInfo(groupIds[i], &one), 0);
        EXPECT_EQ(one.strDeptName, groups[i].strDeptName);
    }
    // Channels come only from the loader, which has no cloud here.
    std::vector<ChannelInfo_t> channels;
    std::vector<int64_t> channelIds;
    // An empty tree level is a success with an empty list, not an error.
    EXPECT_EQ(m_pDm->GetChannelList(&channels), 0);
    EXPECT_EQ(m_pDm->GetChannelUIDList(&channelIds), 0);
    EXPECT_TRUE(channels.empty());
    EXPECT_TRUE(channelIds.empty());
    EXPECT_EQ(m_pDm->GetChannelCount(), 0);

    // The placeholders return 0 whatever they are given, a null text included.
    EXPECT_EQ(m_pDm->ReservedGroupOpA(1, 2, "x"), 0);
    EXPECT_EQ(m_pDm->ReservedGroupOpB(1, 2, nullptr), 0);
    EXPECT_EQ(m_pDm->ReservedChannelOp(1, 2, "x"), 0);
    EXPECT_EQ(m_pDm->ReservedOpA(), 0);
    EXPECT_EQ(m_pDm->ReservedOpB(), 0);
    m_pDm->ReservedOpC();
    // The 5 and the "keep" are markers: they differ from what a cleared or filled output would
    // hold, so any write by the call would show.
    int iError = 5;
    char szDesc[8] = "keep";
    int iLen = sizeof(szDesc);
    EXPECT_EQ(m_pDm->ParvixLogin("192.0.2.1", 37000, "u", "p", &iError, szDesc, &iLen), 0);
    EXPECT_EQ(iError, 5);  // the placeholder writes nothing
    EXPECT_STREQ(szDesc, "keep");
}

}  // namespace
