#pragma once
// Test helpers for the record and alarm managers: a device manager double that knows a few
// channels, an observer that keeps copies of the answers it receives, and a library set-up
// (implementation object with the bus, the manager under test, the double as module 2 and a
// REST client signed in to devcloud as the demo account).
//
// Threads: the test thread builds and asks; the observer is called on the bus thread and
// hands copies over under its own lock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <DevCloudFixture.h>
#include <tamrix/tamrix.h>

#include "AlarmManager/AlarmManager.h"
#include "AlarmManagerEvents.h"
#include "DevCloudTestSupport.h"
#include "DeviceManager/IDeviceManager.h"
#include "IZRLogicObserver.h"
#include "RecordManager/RecordManager.h"
#include "RecordManagerEvents.h"
#include "TempDir.h"
#include "ZRLogicBase.h"
#include "ZRLogicCommon.h"
#include "ZRLogicImpl.h"
#include "ZRLogicModule.h"

namespace CloudManagerTest {

using namespace ZRLogic;
using DevCloudTest::CallsOf;
using DevCloudTest::SignIn;

// A device manager that answers GetChannelInfo from channels the test adds; every other
// operation does nothing.
class FakeDeviceManager : public ZRLogicBase<IDeviceManager> {
public:
    FakeDeviceManager(ZRLogicImpl* pImpl, int iModuleId) : ZRLogicBase<IDeviceManager>(pImpl, iModuleId) {}

    int64_t AddChannel(const std::string& strDeviceId, int iChannelId, const std::string& strName) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ChannelInfo_t info;
        info.iUniqueID = m_iNextUID++;
        info.strDeviceId = strDeviceId;
        info.iChannelId = iChannelId;
        info.strChannelName = strName;
        m_mapChannels[info.iUniqueID] = info;
        return info.iUniqueID;
    }
    int Lookups() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_iLookups;
    }

    int Init() override { return 0; }
    int UnInit() override { return 0; }
    int ChangeCorp(const char*, bool) override { return -1; }
    int SetPriority(int64_t) override { return -1; }
    int DeviceOperating(const char*, const char*, const char*, const char*) override { return -1; }
    int ModifyAlarmNew(int64_t, bool, int64_t) override { return 0; }
    int SetDefenceSceneMode(const char*, const char*) override { return -1; }
    int SetCallDevAction(const char*, const char*) override { return -1; }
    int GetGroupInfo(int64_t, GroupInfo_t*) override { return -1; }
    int GetRealChannelList(std::vector<int64_t>*) override { return 0; }
    int GetChannelInfo(int64_t iChnlUID, ChannelInfo_t* pInfo) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_iLookups;
        auto it = m_mapChannels.find(iChnlUID);
        if (it == m_mapChannels.end() || !pInfo)
            return -1;
        *pInfo = it->second;
        return 0;
    }
    void FindChannel(ChannelInfo_t*, std::vector<ChannelInfo_t>*, const char*, int*) override {}
    int64_t GetChannelUID(const char*, int) override { return -1; }
    bool HasChannelRight(int64_t, int64_t, const std::string&) override { return false; }
    int GetDeviceEncryptMode(const char*) override { return -1; }
    void SetStreamMode(const char*, int, int) override {}
    int GetStreamMode(const char*, int) override { return 0; }
    void SetPlaybackSound(const char*, int, bool) override {}
    bool GetPlaybackSound(const char*, int) override { return false; }
    void SetLoginMode(const char*, const char*, bool) override {}
    void GetLoginMode(const char*, std::string*, bool*) override {}

private:
    mutable std::mutex m_mutex;
    int64_t m_iNextUID = 100;
    std::map<int64_t, ChannelInfo_t> m_mapChannels;
    int m_iLookups = 0;
};

// Keeps a copy of every response of the record and alarm events, by sequence number.
class AnswerCollector : public IZRLogicObserver {
public:
    virtual ~AnswerCollector() = default;
    int OnLogicEvent(ZRLogicEvent* pEvent) override {
        std::unique_ptr<ZRLogicEvent> copy = Clone(pEvent);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_iResponses;
        if (copy)
            m_mapAnswers[pEvent->iSeq] = std::move(copy);
        m_cond.notify_all();
        return 0;
    }
    int OnNotifyEvent(ZRLogicEvent*) override { return 0; }

    // The answer to request iSeq, of class T; null when none came within a minute.
    template <class T>
    std::unique_ptr<T> WaitFor(int iSeq) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait_for(lock, std::chrono::seconds(60), [&] { return m_mapAnswers.count(iSeq) > 0; });
        auto it = m_mapAnswers.find(iSeq);
        if (it == m_mapAnswers.end())
            return nullptr;
        T* p = dynamic_cast<T*>(it->second.get());
        if (!p)
            return nullptr;
        it->second.release();
        m_mapAnswers.erase(it);
        return std::unique_ptr<T>(p);
    }
    int Responses() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_iResponses;
    }

private:
    template <class T>
    static std::unique_ptr<ZRLogicEvent> CopyAs(ZRLogicEvent* p) {
        T* t = dynamic_cast<T*>(p);
        return t ? std::unique_ptr<ZRLogicEvent>(new T(*t)) : nullptr;
    }
    static std::unique_ptr<ZRLogicEvent> Clone(ZRLogicEvent* p) {
        switch (p->iType) {
            case RecordManagerQueryCloudRecordBitmapEvent::kTypeId:
                return CopyAs<RecordManagerQueryCloudRecordBitmapEvent>(p);
            case RecordManagerQueryCloudRecordEvent::kTypeId:
                return CopyAs<RecordManagerQueryCloudRecordEvent>(p);
            case RecordManagerDeleteCloudRecordEvent::kTypeId:
                return CopyAs<RecordManagerDeleteCloudRecordEvent>(p);
            case RecordManagerGetCloudRecordByTokenEvent::kTypeId:
                return CopyAs<RecordManagerGetCloudRecordByTokenEvent>(p);
            case AlarmManagerQueryAlarmBitmapEvent::kTypeId:
                return CopyAs<AlarmManagerQueryAlarmBitmapEvent>(p);
            case AlarmManagerQueryAlarmEvent::kTypeId:
                return CopyAs<AlarmManagerQueryAlarmEvent>(p);
            case AlarmManagerDeleteAlarmEvent::kTypeId:
                return CopyAs<AlarmManagerDeleteAlarmEvent>(p);
            default:
                return std::unique_ptr<ZRLogicEvent>(new ZRLogicEvent(*p));
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::map<int, std::unique_ptr<ZRLogicEvent>> m_mapAnswers;
    int m_iResponses = 0;
};

// The library as the record and alarm managers see it: bus started, the manager under test
// (module 3 or 4), the device manager double (module 2), the demo corp current and a
// signed-in REST client in slot 1.
class LibrarySetUp {
public:
    LibrarySetUp(const devcloudtest::DevCloudFixture& cloud, int iModuleUnderTest)
        : m_dir("vesk-records"),
          m_impl([this](ZRLogicImpl* pImpl, int iModuleId) { return Make(pImpl, iModuleId); }) {
        LogicParam_t param;
        param.strPublicDir = m_dir.Path();
        param.iLogLevel = 1;
        m_impl.Init(param);
        m_hClient = tamrix_client_create(cloud.Host().c_str(), cloud.HttpPort(), false);
        m_bSignedIn = m_hClient != 0 && SignIn(m_hClient, cloud);
        m_impl.SetRestClient(m_hClient, 1);
        m_impl.SetCurCorpId("corp-demo", "", "");
        m_pDevice =
            static_cast<FakeDeviceManager*>(static_cast<IDeviceManager*>(m_impl.GetLogicMdl(MODULE_DEVICE)));
        m_pManager = m_impl.GetLogicMdl(iModuleUnderTest);
        if (m_pManager)
            m_pManager->AddObserver(&m_answers);
    }
    ~LibrarySetUp() {
        if (m_pManager)
            m_pManager->RemoveObserver(&m_answers);
        for (int iModuleId : m_vecWatched) {
            if (IZRLogic* p = m_impl.GetLogicMdl(iModuleId))
                p->RemoveObserver(&m_answers);
        }
        m_impl.UnInit();
        m_impl.SetRestClient(0, 1);
        if (m_hClient)
            tamrix_client_destroy(m_hClient);
    }
    LibrarySetUp(const LibrarySetUp&) = delete;
    LibrarySetUp& operator=(const LibrarySetUp&) = delete;

    bool Ready() const { return m_bSignedIn && m_pDevice && m_pManager; }
    ZRLogicImpl& Impl() { return m_impl; }
    FakeDeviceManager& Device() { return *m_pDevice; }
    AnswerCollector& Answers() { return m_answers; }
    IRecordManager* Records() { return static_cast<IRecordManager*>(m_pManager); }
    IAlarmManager* Alarms() { return static_cast<IAlarmManager*>(m_pManager); }
    // The alarm manager itself (module 4), made on first use.
    AlarmManager* AlarmManagerObject() {
        m_impl.GetLogicMdl(MODULE_ALARM);
        return m_pAlarm;
    }
    // Watches a further manager's answers with the same collector.
    void Watch(int iModuleId) {
        if (IZRLogic* p = m_impl.GetLogicMdl(iModuleId))
            p->AddObserver(&m_answers);
        m_vecWatched.push_back(iModuleId);
    }

private:
    ZRLogicImpl::ManagerRef Make(ZRLogicImpl* pImpl, int iModuleId) {
        if (iModuleId == MODULE_DEVICE)
            return ZRLogicImpl::MakeManagerRef(new FakeDeviceManager(pImpl, iModuleId));
        if (iModuleId == MODULE_RECORD)
            return ZRLogicImpl::MakeManagerRef(new RecordManager(pImpl, iModuleId));
        if (iModuleId == MODULE_ALARM)
            return ZRLogicImpl::MakeManagerRef(m_pAlarm = new AlarmManager(pImpl, iModuleId));
        return ZRLogicImpl::ManagerRef();
    }

    logictest::TempDir m_dir;  // the public data folder; goes after the library
    ZRLogicImpl m_impl;
    tamrix_client_handle m_hClient = 0;
    bool m_bSignedIn = false;
    FakeDeviceManager* m_pDevice = nullptr;
    IZRLogic* m_pManager = nullptr;
    AlarmManager* m_pAlarm = nullptr;
    std::vector<int> m_vecWatched;
    AnswerCollector m_answers;
};

// Calendar (year, month) n months before the current month (UTC).
inline void MonthsAgo(int n, int* pYear, int* pMonth) {
    const std::time_t now = std::time(nullptr);
    std::tm tmNow{};
    gmtime_r(&now, &tmNow);
    int iIndex = (tmNow.tm_year + 1900) * 12 + tmNow.tm_mon - n;
    *pYear = iIndex / 12;
    *pMonth = iIndex % 12 + 1;
}

// A calendar month and the range the tests ask about in it: the 1st, 00:00:00, to the 28th,
// 23:59:59 (every month has those days).
struct MonthSpan {
    int iYear = 0;
    int iMonth = 0;
    std::string strBegin;
    std::string strEnd;
};

// The month n months before the current month (UTC).
inline MonthSpan MonthSpanAgo(int n) {
    MonthSpan span;
    MonthsAgo(n, &span.iYear, &span.iMonth);
    char szBegin[32];
    char szEnd[32];
    std::snprintf(szBegin, sizeof(szBegin), "%04d%02d01T000000", span.iYear, span.iMonth);
    std::snprintf(szEnd, sizeof(szEnd), "%04d%02d28T235959", span.iYear, span.iMonth);
    span.strBegin = szBegin;
    span.strEnd = szEnd;
    return span;
}

// A suite against one devcloud: per test a fresh library set-up with the manager under test,
// one channel of a demo device known to the device manager double, no faults left and an
// empty journal. Test thread only.
class CloudManagerSuite : public ::testing::Test {
protected:
    CloudManagerSuite(int iModuleUnderTest, std::string strDeviceId, std::string strChannelName)
        : m_iModuleUnderTest(iModuleUnderTest),
          m_strDeviceId(std::move(strDeviceId)),
          m_strChannelName(std::move(strChannelName)) {}

    static void SetUpTestSuite() { s_cloud = new devcloudtest::DevCloudFixture(); }
    static void TearDownTestSuite() {
        delete s_cloud;
        s_cloud = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_cloud->Started()) << s_cloud->StartError();
        ASSERT_TRUE(s_cloud->ClearFaults());
        m_lib.reset(new LibrarySetUp(*s_cloud, m_iModuleUnderTest));
        ASSERT_TRUE(m_lib->Ready());
        m_iChannel = m_lib->Device().AddChannel(m_strDeviceId, 1, m_strChannelName);
        ASSERT_TRUE(s_cloud->ClearJournal());
    }
    void TearDown() override {
        m_lib.reset();
        s_cloud->ClearFaults();
    }

    // Each request was posted and answered with result 1, and devcloud saw no call at all.
    void ExpectAnsweredOneWithoutACall(const std::vector<int>& vecSeqs) {
        for (int iSeq : vecSeqs) {
            ASSERT_GT(iSeq, 0);
            auto answer = m_lib->Answers().WaitFor<ZRLogicEvent>(iSeq);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->iResult, 1) << "type " << answer->iType;
        }
        EXPECT_TRUE(s_cloud->Journal().empty());
    }

    static inline devcloudtest::DevCloudFixture* s_cloud = nullptr;
    std::unique_ptr<LibrarySetUp> m_lib;
    int64_t m_iChannel = -1;  // channel 1 of the device

private:
    const int m_iModuleUnderTest;
    const std::string m_strDeviceId;
    const std::string m_strChannelName;
};

}  // namespace CloudManagerTest
