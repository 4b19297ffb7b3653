/*
 * Code under test calls the scripted SDK or one of its numbered players; each such call becomes
 * one line of text in a shared log, and a scripted result goes back as the return value. The fake
 * also keeps the listeners it is given, so a test can fire the callbacks itself. Stream events
 * take another path: they travel over the library's bus to the device spy, which lists them until
 * a test takes them. The fixture ties this together: its Start must run before a test uses the
 * library or the module pointers, and its TearDown shuts the library down while the fake SDK still
 * exists.
 */
#pragma once
// Test helpers of the video player: a scripted media SDK that records every call with its
// arguments and answers with scripted results, a device manager stand-in that records the
// internal events it receives, a video player whose channel records come from a table, and a
// fixture that runs them on a real library object and bus.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "InternalEvents.h"
#include "TempDir.h"
#include "VideoPlayer/IMediaSdk.h"
#include "VideoPlayer/VideoPlayer.h"
#include "ZRLogicBase.h"
#include "ZRLogicImpl.h"
#include "ZRLogicModule.h"
#include "ZROpenSDK_DownloadListener.h"
#include "ZROpenSDK_PlayerListener.h"
#include "ZROpenSDK_TalkerListener.h"

namespace VideoPlayerTest {

using namespace ZRLogic;

// Ends the recursion of the template below. It has to be declared first: the only argument left is
// a std type, so argument-dependent lookup would not find an overload of this namespace declared
// later.
inline void AppendArgs(std::ostringstream&) {}
// Joins the arguments with commas and no blanks. Bools print as 1 or 0, so the arguments "a", 3,
// true give a,3,1 in the log.
template <class T, class... Rest>
void AppendArgs(std::ostringstream& os, const T& first, const Rest&... rest) {
    os << first;
    // No comma after the last argument, so expected strings in tests end cleanly before the
    // closing bracket.
    if (sizeof...(rest) > 0)
        os << ",";
    AppendArgs(os, rest...);
}
// Streaming a null const char* is undefined behaviour. The replacement text also keeps a null
// argument apart from an empty one in the log.
inline const char* Text(const char* sz) {
    return sz ? sz : "(null)";
}

// The two fakes refer to each other. Player members that use the SDK are therefore only declared
// in the class and get their bodies after FakeMediaSdk is complete.
class FakeMediaSdk;

// One scripted player; its calls are recorded as "P<n>.<call>(<args>)".
class FakeMediaPlayer : public IMediaPlayer {
public:
    // The number serves twice: as the prefix of the log lines and as the key under which the SDK
    // finds this player.
    FakeMediaPlayer(FakeMediaSdk* pSdk, int iNumber) : m_pSdk(pSdk), m_iNumber(iNumber) {}
    ~FakeMediaPlayer() override;

    // Only whether a window was given is logged; a handle's value would differ from run to run and
    // could not be compared.
    int initVideoPlay(int iPlayID, void* hWnd) override {
        return Call("initVideoPlay", iPlayID, hWnd ? "wnd" : "null");
    }
    void uninitVideoPlay() override { Call("uninitVideoPlay"); }
    void setPlayerListener(ZROpenSDK_PlayerListener* pListener) override;
    int playRtspReal(const char* a, const char* b, const char* c, int d, int e, bool f) override {
        return Call("playRtspReal", Text(a), Text(b), Text(c), d, e, f);
    }
    int stopRtspReal() override { return Call("stopRtspReal"); }
    int playAudio() override { return Call("playAudio"); }
    int stopAudio() override { return Call("stopAudio"); }
    int pause() override { return Call("pause"); }
    int resume() override { return Call("resume"); }
    int seek(long lTime) override { return Call("seek", lTime); }
    // Formats the speed with one fixed decimal before logging, so 2 is always written as 2.0 and
    // tests need not care about default float output.
    int setPlaySpeed(float fSpeed) override {
        std::ostringstream os;
        os.setf(std::ios::fixed);
        os.precision(1);
        os << fSpeed;
        return Call("setPlaySpeed", os.str());
    }
    int playDeviceRecord(const char* a, const char* b, const char* c, int d, const char* e, int f, int g,
                         int h, bool i) override {
        return Call("playDeviceRecord", Text(a), Text(b), Text(c), d, Text(e), f, g, h, i);
    }
    int playDeviceRecordByUtcTime(const char* a, const char* b, const char* c, int d, int e, int f, int g,
                                  int h, bool i) override {
        return Call("playDeviceRecordByUtcTime", Text(a), Text(b), Text(c), d, e, f, g, h, i);
    }
    int playDeviceRecordByFileName(const char* a, const char* b, const char* c, const char* d, int e,
                                   bool f) override {
        return Call("playDeviceRecordByFileName", Text(a), Text(b), Text(c), Text(d), e, f);
    }
    int stopDeviceRecord() override { return Call("stopDeviceRecord"); }
    int playCloud(const char* a, const char* b, int c, const char* d, const char* e, int f, int g,
                  int h) override {
        return Call("playCloud", Text(a), Text(b), c, Text(d), Text(e), f, g, h);
    }
    int stopCloud() override { return Call("stopCloud"); }
    int snapShot(const char* a) override { return Call("snapShot", Text(a)); }
    int startRecord(const char* a) override { return Call("startRecord", Text(a)); }
    int stopRecord() override { return Call("stopRecord"); }

    // Lets a test call the listener as the SDK would. Null until a listener is set, and again
    // after null is passed.
    ZROpenSDK_PlayerListener* Listener() const { return m_pListener; }

private:
    template <class... Args>
    int Call(const char* szName, const Args&... args);

    // Not owned. The destructor still calls it, so the SDK has to outlive its players.
    FakeMediaSdk* m_pSdk;
    int m_iNumber;
    ZROpenSDK_PlayerListener* m_pListener = nullptr;
};

// The scripted SDK. Results are scripted per call name (default 0).
class FakeMediaSdk : public IMediaSdk {
public:
    // The counter is raised first, so the first player is number 1. The SDK keeps a plain pointer
    // for lookup and never deletes it; the entry goes away when the player's destructor reports
    // back. Creation itself leaves no line in the log.
    IMediaPlayer* NewPlayer() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto* p = new FakeMediaPlayer(this, ++m_iPlayers);
        m_mapPlayers[m_iPlayers] = p;
        return p;
    }
    void setTalkerListener(ZROpenSDK_TalkerListener* pListener) override {
        // Record locks m_mutex itself, and std::mutex is not recursive, so it has to run before
        // the lock below is taken.
        Record(std::string("setTalkerListener(") + (pListener ? "set" : "null") + ")");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pTalker = pListener;
    }
    int playTalk(const char* a, const char* b, const char* c, bool d) override {
        return Call("playTalk", Text(a), Text(b), Text(c), d);
    }
    int stopTalk() override { return Call("stopTalk"); }
    void setDownloadListener(ZROpenSDK_DownloadListener* pListener) override {
        // Recorded before locking for the same reason as in setTalkerListener.
        Record(std::string("setDownloadListener(") + (pListener ? "set" : "null") + ")");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pDownload = pListener;
    }
    int startDownload(int a, const char* b, const char* c, const char* d, int e, const char* f, const char* g,
                      int h, int i) override {
        return Call("startDownload", a, Text(b), Text(c), Text(d), e, Text(f), Text(g), h, i);
    }
    int stopDownload(int a) override { return Call("stopDownload", a); }
    // Scripted decryption: the clear picture is the input bytes in reverse order.
    int DecryptPicEx(const unsigned char* pData, int iLen, const char* szKey, const char* szCorpParam,
                     const char* szDevPwd, unsigned char* pOut, int* piOutLen) override {
        // Logs *piOutLen as the caller passed it in, before it is overwritten below. The pointer
        // is read on every call, so it must not be null even when a failure is scripted.
        const int iRet =
            Call("DecryptPicEx", iLen, Text(szKey), Text(szCorpParam), Text(szDevPwd), *piOutLen);
        // A scripted non-zero result leaves the buffer and its length untouched. On success pOut
        // needs room for iLen bytes: input 1 2 3 comes out as 3 2 1 with length 3.
        if (iRet == 0) {
            for (int i = 0; i < iLen; ++i)
                pOut[i] = pData[iLen - 1 - i];
            *piOutLen = iLen;
        }
        return iRet;
    }

    // The common path of player and SDK calls that return a result: build the text, log it, then
    // look up the answer. The lock is taken after Record has released it.
    template <class... Args>
    int Call(const std::string& strName, const Args&... args) {
        std::ostringstream os;
        os << strName << "(";
        AppendArgs(os, args...);
        os << ")";
        Record(os.str());
        std::lock_guard<std::mutex> lock(m_mutex);
        // Drops the player prefix: P1.pause becomes pause, so one script serves all players.
        // Without a dot, find gives npos, and npos + 1 wraps to 0, which keeps the whole name.
        const std::string strKey = strName.substr(strName.find('.') + 1);
        auto it = m_mapResult.find(strKey);
        if (it == m_mapResult.end() || it->second.empty())
            return 0;
        // With the script {5, -1} the calls return 5, -1, -1 and so on: the front entry is removed
        // only while another one follows it.
        const int iRet = it->second.front();
        if (it->second.size() > 1)
            it->second.erase(it->second.begin());
        return iRet;
    }
    void Record(const std::string& strCall) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecCalls.push_back(strCall);
    }
    // Results of the next calls of a name; the last one stays for every later call.
    void Script(const std::string& strName, std::vector<int> vecResults) {
        // Replaces whatever was left of an earlier script for this name. An empty list brings back
        // the default of 0.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapResult[strName] = std::move(vecResults);
    }
    // Returns a copy and leaves the log as it is, whereas TakeCalls empties it so that the next
    // check sees new calls only.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecCalls;
    }
    std::vector<std::string> TakeCalls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> v;
        v.swap(m_vecCalls);
        return v;
    }
    // Numbers the next player 1 again.
    void ResetNumbers() {
        // Living players keep their old numbers, so numbers are unique only among players made
        // since the last reset.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_iPlayers = 0;
    }
    // Called from the player's destructor, so that Player answers null for a deleted player rather
    // than a stale pointer.
    void PlayerGone(int iNumber) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapPlayers.erase(iNumber);
    }
    FakeMediaPlayer* Player(int iNumber) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapPlayers.find(iNumber);
        return it == m_mapPlayers.end() ? nullptr : it->second;
    }
    ZROpenSDK_TalkerListener* Talker() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pTalker;
    }
    ZROpenSDK_DownloadListener* Download() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pDownload;
    }

private:
    // Guards all the members below. A method that holds it must not call another one that locks.
    std::mutex m_mutex;
    std::vector<std::string> m_vecCalls;
    std::map<std::string, std::vector<int>> m_mapResult;
    std::map<int, FakeMediaPlayer*> m_mapPlayers;
    int m_iPlayers = 0;
    ZROpenSDK_TalkerListener* m_pTalker = nullptr;
    ZROpenSDK_DownloadListener* m_pDownload = nullptr;
};

// Logs the deletion, which lets tests check when a player is released and in what order relative
// to other calls.
inline FakeMediaPlayer::~FakeMediaPlayer() {
    m_pSdk->Record("P" + std::to_string(m_iNumber) + ".deleted");
    m_pSdk->PlayerGone(m_iNumber);
}
// The pointer is stored before the call is logged, so a thread that sees the log line can already
// use the listener.
inline void FakeMediaPlayer::setPlayerListener(ZROpenSDK_PlayerListener* pListener) {
    m_pListener = pListener;
    Call("setPlayerListener", pListener ? "set" : "null");
}
// Adds the player prefix and hands over to the SDK: seek(40) on player 2 is logged as P2.seek(40)
// and answered from the script for seek.
template <class... Args>
int FakeMediaPlayer::Call(const char* szName, const Args&... args) {
    return m_pSdk->Call("P" + std::to_string(m_iNumber) + "." + szName, args...);
}

// Module 2 stand-in: records the stream events (1140 open, 1141 close) it receives.
class IDeviceSpy : public IZRLogic {
protected:
    // Protected, so code outside the hierarchy cannot delete a module through this interface type.
    ~IDeviceSpy() = default;
};
class DeviceSpy : public ZRLogicBase<IDeviceSpy> {
public:
    // Type id of the marker that TakeEvents posts to itself. Markers are counted and never appear
    // in the list of events.
    static constexpr int kMarkerType = InternalNotifyStopPushEvent::kTypeId;

    using ZRLogicBase<IDeviceSpy>::ZRLogicBase;
    int Init() override { return 0; }
    int UnInit() override { return 0; }
    // Turns an event into text, for example open:101 for channel 101. A null event is harmless:
    // dynamic_cast of null gives null, and the last branch tests the pointer.
    int OnNotification(vtl::DRef<vtl::DMsg>&, ZRLogicEvent* pEvent) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto* p = dynamic_cast<InternalNotifyOpenStreamEvent*>(pEvent))
            m_vecEvents.push_back("open:" + std::to_string(p->iChnlUID));
        else if (auto* p = dynamic_cast<InternalNotifyCloseStreamEvent*>(pEvent))
            m_vecEvents.push_back("close:" + std::to_string(p->iChnlUID));
        else if (pEvent && pEvent->iType == kMarkerType)
            ++m_iMarkers;
        // Wakes the waiter for every event; its predicate decides whether the marker has arrived.
        m_cond.notify_all();
        return 0;
    }
    // Every event posted before this call has been handled when it returns: the bus is one
    // FIFO worker.
    std::vector<std::string> TakeEvents() {
        // With 2 markers counted so far, the wait is for the third. The lock is given up before
        // posting because OnNotification needs it to count the marker.
        int iWant;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            iWant = m_iMarkers + 1;
        }
        PostNotification<ZRLogicEvent>(kMarkerType, [](ZRLogicEvent&) {});
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate also covers a marker handled before the wait begins. After 30 seconds the
        // wait gives up, and the events received so far are returned.
        m_cond.wait_for(lock, std::chrono::seconds(30), [&] { return m_iMarkers >= iWant; });
        std::vector<std::string> v;
        v.swap(m_vecEvents);
        return v;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<std::string> m_vecEvents;
    int m_iMarkers = 0;
};

// The video player with channel records from a table instead of the device manager.
class TableVideoPlayer : public VideoPlayer {
public:
    using VideoPlayer::VideoPlayer;
    // Adding the same channel UID again replaces the earlier record.
    void AddChannel(int64_t iChnlUID, const std::string& strSerial, int iChannelNo) {
        ChannelInfo_t stu;
        stu.iUniqueID = iChnlUID;
        stu.strDeviceId = strSerial;
        stu.iChannelId = iChannelNo;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapChannel[iChnlUID] = stu;
    }

protected:
    // Answers -1 for an unknown channel or a null pInfo, and writes to *pInfo only on success.
    int ReadChannelInfo(int64_t iChnlUID, ChannelInfo_t* pInfo) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapChannel.find(iChnlUID);
        if (it == m_mapChannel.end() || !pInfo)
            return -1;
        *pInfo = it->second;
        return 0;
    }

private:
    std::mutex m_mutex;
    std::map<int64_t, ChannelInfo_t> m_mapChannel;
};

// Start hands this to SetCurCorpId as the SDK parameter; tests can compare it with the arguments
// in the call log.
constexpr const char* kSdkParam = "corp-sdk-param";

// A library with the table video player as module 6 and the device spy as module 2.
class VideoPlayerFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.Path().empty()); }
    // UnInit comes before the object is destroyed. The pointer is null when a test never called
    // Start.
    void TearDown() override {
        if (m_impl)
            m_impl->UnInit();
        m_impl.reset();
    }
    // bRealSdk: the video player drives the real media SDK instead of the scripted one.
    void Start(bool bTestVersion = false, bool bRealSdk = false) {
        m_impl.reset(new ZRLogicImpl([this, bRealSdk](ZRLogicImpl* pImpl, int iModuleId) {
            if (iModuleId == MODULE_DEVICE)
                return ZRLogicImpl::MakeManagerRef(m_pDevice = new DeviceSpy(pImpl, iModuleId));
            if (iModuleId == MODULE_VIDEO_PLAYER)
                return ZRLogicImpl::MakeManagerRef(
                    m_pPlayer = new TableVideoPlayer(pImpl, iModuleId, bRealSdk ? nullptr : &m_sdk));
            return ZRLogicImpl::ManagerRef();
        }));
        LogicParam_t param;
        param.strPublicDir = m_dir.Path();
        param.bTestVersion = bTestVersion;
        param.iLogLevel = 0;
        m_impl->Init(param);
        m_impl->SetCurCorpId("corp-1", kSdkParam, "push-param");
        // A failed ASSERT returns from Start only, not from the test that called it.
        ASSERT_NE(m_impl->GetLogicMdl(MODULE_DEVICE), nullptr);
        m_pVideo = static_cast<IVideoPlayer*>(m_impl->GetLogicMdl(MODULE_VIDEO_PLAYER));
        ASSERT_NE(m_pVideo, nullptr);
        // Possible only now: m_pPlayer is set when the library asks the factory for the module.
        // Tests can rely on channel 101 being SN-A, channel 3, and on 102 being SN-B, channel 1.
        m_pPlayer->AddChannel(101, "SN-A", 3);
        m_pPlayer->AddChannel(102, "SN-B", 1);
    }

    logictest::TempDir m_dir{"vesk-player"};  // the public data folder
    FakeMediaSdk m_sdk;                       // outlives the library object
    // Declared after m_sdk and so destroyed before it, since members go in reverse order.
    std::unique_ptr<ZRLogicImpl> m_impl;
    // This and the next two pointers are not owned and stay null until Start has run.
    DeviceSpy* m_pDevice = nullptr;
    TableVideoPlayer* m_pPlayer = nullptr;
    IVideoPlayer* m_pVideo = nullptr;
};

}  // namespace VideoPlayerTest
