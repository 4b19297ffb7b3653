#pragma once
// A recording video player (module 6). Every operation is recorded and answers 0 (the test may
// set another answer per operation); the callback functions registered per context are kept,
// so that a test can call them as the media SDK's threads would.
//
// The Fire* operations deliver as the library does, from the fake's OWN thread: the registry of
// the event is copied under the callback mutex and every function of the copy is called without
// it. FireIvs hands over a buffer that it overwrites right after the callbacks return (as the
// media SDK reuses its buffer). FeedFrame gives a picture to the sink (the window handle) that
// CreatePlayer was given for the play id. RemoveCallbacks and DestoryPlayer/CreatePlayer wait for
// a delivery or feed in progress (unless called on the fake's thread). Fire* return at once;
// WaitFired() waits until everything queued has run. Any thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "FakeManager.h"
#include "VideoPlayer/IVideoPlayer.h"

class FakeVideoPlayer : public FakeManager<ZRLogic::IVideoPlayer> {
public:
    explicit FakeVideoPlayer(FakeJournal* journal) : FakeManager(6, "video", journal) {}
    ~FakeVideoPlayer() override;

    // The functions one context registered (null where it registered none).
    struct Callbacks {
        ZRLogic::PlayerResultCallback playerResult = nullptr;
        ZRLogic::ResolutionChangedCallback resolutionChanged = nullptr;
        ZRLogic::ReceiveDataCallback receiveData = nullptr;
        ZRLogic::IVSInfoCallback ivsInfo = nullptr;
        ZRLogic::PlayBeganCallback playBegan = nullptr;
        ZRLogic::PlayFinishedCallback playFinished = nullptr;
        ZRLogic::PlayerTimeCallback playerTime = nullptr;
        ZRLogic::TalkResultCallback talkResult = nullptr;
        ZRLogic::DataLengthCallback dataLength = nullptr;
        ZRLogic::SpareCallback spareA = nullptr;
        ZRLogic::SpareCallback spareB = nullptr;
        ZRLogic::FileTimeCallback fileTime = nullptr;
        ZRLogic::DownloadReceiveDataCallback downloadReceiveData = nullptr;
        ZRLogic::DownloadStateCallback downloadState = nullptr;
    };
    // Every context with its functions (a copy).
    std::map<void*, Callbacks> RegisteredCallbacks() const;

    int CreatePlayer(int id, void* wnd) override;
    int DestoryPlayer(int id) override;
    int OpenVideo(int id, int64_t ch, const char* key, int type) override
    {
        return Sync("OpenVideo", fake::Args(id, ch, key != nullptr, type), 0);
    }
    int CloseVideo(int id) override { return Sync("CloseVideo", fake::Args(id), 0); }
    int OpenAudio(int id) override { return Sync("OpenAudio", fake::Args(id), 0); }
    int CloseAudio(int id) override { return Sync("CloseAudio", fake::Args(id), 0); }
    int SnapPic(int id, std::string path) override { return Sync("SnapPic", fake::Args(id, path), 0); }
    int StartRecord(int id, std::string path) override { return Sync("StartRecord", fake::Args(id, path), 0); }
    int StopRecord(int id) override { return Sync("StopRecord", fake::Args(id), 0); }
    int QueryTalkStatus() override { return Sync("QueryTalkStatus", "", 0); }
    int StartTalk(int64_t ch, std::string key) override { return Sync("StartTalk", fake::Args(ch, !key.empty()), 0); }
    int StopTalk() override { return Sync("StopTalk", "", 0); }
    int StartTalkAudio() override { return Sync("StartTalkAudio", "", 0); }
    int StopTalkAudio() override { return Sync("StopTalkAudio", "", 0); }
    int keepLastFrameAsync(int id) override { return Sync("keepLastFrameAsync", fake::Args(id), 0); }
    int ResetDisplayRegion(int id) override { return Sync("ResetDisplayRegion", fake::Args(id), -1); }
    int SetDisplayRegion(int id, int a1, int a2, int a3, int a4, int a5, int a6) override
    {
        return Sync("SetDisplayRegion", fake::Args(id, a1, a2, a3, a4, a5, a6), 0);
    }
    int PlayDevRecord(int id, std::string sn, int ch, std::string rec, int b, int e, int off, std::string key,
                      int opt) override
    {
        KeepKey("PlayDevRecord", key);
        return Sync("PlayDevRecord", fake::Args(id, sn, ch, rec, b, e, off, !key.empty(), opt), 0);
    }
    int PlayDevRecordStream(int id, std::string sn, int cno, int type, int b, int e, int off, int enc,
                            std::string psk, std::string user, std::string pass, int opt) override
    {
        KeepKey("PlayDevRecordStream", psk);
        return Sync("PlayDevRecordStream",
                    fake::Args(id, sn, cno, type, b, e, off, enc, !psk.empty(), user, !pass.empty(), opt), 0);
    }
    int PlayDevRecordStreamByFile(int id, std::string sn, int cno, std::string file, int off, int enc,
                                  std::string psk, std::string user, std::string pass, int opt) override
    {
        KeepKey("PlayDevRecordStreamByFile", psk);
        return Sync("PlayDevRecordStreamByFile",
                    fake::Args(id, sn, cno, file, off, enc, !psk.empty(), user, !pass.empty(), opt), 0);
    }
    int playQVDevRecordStream(int id, std::string s, int a1, int a2, int a3, int a4, int a5) override
    {
        return Sync("playQVDevRecordStream", fake::Args(id, s, a1, a2, a3, a4, a5), -1);
    }
    int StartCloudPlayBack(int id, std::string sn, int64_t rec, int type, std::string region, std::string path,
                           int hls, int off, int speed, int enc, std::string psk, int timeout, std::string user,
                           std::string pass, int cno) override
    {
        KeepKey("StartCloudPlayBack", psk);
        return Sync("StartCloudPlayBack", fake::Args(id, sn, rec, type, region, path, hls, off, speed, enc,
                                                     !psk.empty(), timeout, user, !pass.empty(), cno),
                    0);
    }
    int PlayFile(int id, std::string path) override { return Sync("PlayFile", fake::Args(id, path), -1); }
    int Stop(int id) override { return Sync("Stop", fake::Args(id), 0); }
    int Pause(int id) override { return Sync("Pause", fake::Args(id), 0); }
    int Resume(int id) override { return Sync("Resume", fake::Args(id), 0); }
    int Seek(int id, int t) override { return Sync("Seek", fake::Args(id, t), 0); }
    int SetPlaybackSpeed(int id, int s) override { return Sync("SetPlaybackSpeed", fake::Args(id, s), 0); }
    int QueryPlayStatus(int id) override { return Sync("QueryPlayStatus", fake::Args(id), 0); }
    int StartDownload(std::string sn, int64_t rec, int type, std::string region, std::string path, int hls,
                      std::string file, int spare, std::string sdkText, int sdkNumber, std::string s1,
                      std::string s2) override
    {
        return Sync("StartDownload",
                    fake::Args(sn, rec, type, region, path, hls, file, spare, sdkText, sdkNumber, s1, s2), 0);
    }
    int StopDownload(int64_t rec) override { return Sync("StopDownload", fake::Args(rec), 0); }
    int DecryptPicture(const char* b64, const char* key, const char* pwd, int u, std::string* out) override
    {
        const int answer =
            Sync("DecryptPicture", fake::Args(b64 != nullptr, key != nullptr, pwd != nullptr, u, out), -1);
        std::lock_guard<std::mutex> lock(m_keyMutex);
        if (answer == 0 && out && !m_decrypted.empty())
            *out = m_decrypted;
        return answer;
    }
    // What a DecryptPicture answered with 0 gives (the Base64 text of a clear picture); none by
    // default.
    void SetDecryptedPicture(const std::string& base64)
    {
        std::lock_guard<std::mutex> lock(m_keyMutex);
        m_decrypted = base64;
    }

    void SetPlayerResultCallback(void* c, ZRLogic::PlayerResultCallback f) override;
    void SetResolutionChangedCallback(void* c, ZRLogic::ResolutionChangedCallback f) override;
    void SetReceiveDataCallback(void* c, ZRLogic::ReceiveDataCallback f) override;
    void SetIVSInfoCallback(void* c, ZRLogic::IVSInfoCallback f) override;
    void SetPlayBeganCallback(void* c, ZRLogic::PlayBeganCallback f) override;
    void SetPlayFinishedCallback(void* c, ZRLogic::PlayFinishedCallback f) override;
    void SetPlayerTimeCallback(void* c, ZRLogic::PlayerTimeCallback f) override;
    void SetTalkResultCallback(void* c, ZRLogic::TalkResultCallback f) override;
    void SetDataLengthCallback(void* c, ZRLogic::DataLengthCallback f) override;
    void SetSpareCallbackA(void* c, ZRLogic::SpareCallback f) override;
    void SetSpareCallbackB(void* c, ZRLogic::SpareCallback f) override;
    void SetFileTimeCallback(void* c, ZRLogic::FileTimeCallback f) override;
    void SetDownloadReceiveDataCallback(void* c, ZRLogic::DownloadReceiveDataCallback f) override;
    void SetDownloadStateCallback(void* c, ZRLogic::DownloadStateCallback f) override;
    void RemoveCallbacks(void* c) override;

    // ---- Deliveries from the fake's own thread ----
    void FirePlayerResult(int id, int status);
    void FireResolution(int id, int width, int height);
    void FireReceiveData(int id, int length);
    // The payload's bytes in a buffer that is overwritten with '#' right after the callbacks.
    void FireIvs(int id, const std::string& payload, int type);
    void FirePlayBegan(int id);
    void FireTalkResult(int result);
    void FireTalkDataLength(int length);
    // A width x height picture of one colour (0xffRRGGBB) to the play id's sink, if it has one.
    void FeedFrame(int id, int width, int height, uint32_t argb);
    // Until every queued delivery has run.
    void WaitFired();
    // The sink CreatePlayer was given for the play id (null when none or destroyed).
    void* SinkOf(int id) const;
    // The key the last record play of `op` ("StartCloudPlayBack", "PlayDevRecordStream",
    // "PlayDevRecordStreamByFile", "PlayDevRecord") was given; kept here only, never journalled.
    std::string LastKey(const std::string& op) const
    {
        std::lock_guard<std::mutex> lock(m_keyMutex);
        auto it = m_keys.find(op);
        return it == m_keys.end() ? std::string() : it->second;
    }

private:
    void KeepKey(const std::string& op, const std::string& key)
    {
        std::lock_guard<std::mutex> lock(m_keyMutex);
        m_keys[op] = key;
    }
    // Runs `task` on the fake's thread (started on first use).
    void Post(std::function<void()> task);
    void RunDeliveries();
    // Calls `call` for every context's function of one registry, from a copy of it.
    template <typename F>
    void Deliver(F Callbacks::*slot, const std::function<void(F, void*)>& call);

    // The first registration of a context stays, as in the library.
    template <typename F>
    void Register(const char* op, void* context, F Callbacks::*slot, F function);

    mutable std::mutex m_mutex;
    std::map<void*, Callbacks> m_callbacks;

    mutable std::mutex m_keyMutex;
    std::map<std::string, std::string> m_keys;
    std::string m_decrypted;  // guarded by m_keyMutex

    mutable std::mutex m_sinkMutex;  // held while a picture is handed to a sink
    std::map<int, void*> m_sinks;

    std::mutex m_fireMutex;
    std::condition_variable m_fireChanged;
    std::deque<std::function<void()>> m_tasks;
    bool m_running = false;  // a task is running
    bool m_stop = false;
    std::thread m_fireThread;
    std::thread::id m_fireThreadId;
    // Deliveries in progress (RemoveCallbacks waits for them).
    int m_delivering = 0;
    std::condition_variable m_deliveryDone;
};
