#pragma once
// RecordingListener: a player, download and talk listener for tests that records every
// event and lets the test wait for one. Threads: callbacks on the SDK's threads; Wait* and
// the accessors on the test's thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ZROpenSDK_DownloadListener.h"
#include "ZROpenSDK_PlayerListener.h"
#include "ZROpenSDK_TalkerListener.h"
#include "ZROpenSDK_VideoSink.h"

namespace mediatest {

struct ResultEvent {
    int playId;
    std::string code;
    int type;
};

class RecordingListener : public ZROpenSDK_PlayerListener,
                          public ZROpenSDK_DownloadListener,
                          public ZROpenSDK_TalkerListener {
public:
    void onPlayerResult(int id, const char* code, int type) override {
        Add([&] { results.push_back({id, code ? code : "", type}); });
    }
    void onResolutionChanged(int, int w, int h) override {
        Add([&] {
            width = w;
            height = h;
        });
    }
    void onPlayBegan(int) override {
        Add([&] { began = true; });
    }
    void onReceiveData(int, int length) override {
        Add([&] { bytes += length; });
    }
    void onStreamCallback(int, const unsigned char*, int) override {}
    void onPlayFinished(int) override {
        Add([&] { finished = true; });
    }
    void onPlayerTime(int, int t) override {
        Add([&] { times.push_back(t); });
    }
    void onIVSInfo(int, const char*, int, int, int) override {}
    void onDownloadReceiveData(int, int length) override {
        Add([&] { downloaded += length; });
    }
    void onDownloadState(int, const char* code, int) override {
        Add([&] { downloadStates.push_back(code ? code : ""); });
    }
    void onTalkResult(const char* code, int type) override {
        Add([&] { talkResults.push_back(std::string(code ? code : "") + "/" + std::to_string(type)); });
    }

    // Waits until pred() (called under the lock) holds; false on time-out. The default is
    // generous, for what must happen on a loaded machine under the sanitizers; only a wait for
    // something that must not happen names a short one.
    bool Wait(const std::function<bool()>& pred, int timeoutMs = 120000) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
    }
    template <typename T>
    T Get(const T& member) {
        std::lock_guard<std::mutex> lock(mutex);
        return member;
    }
    int Calls() const { return calls.load(); }

    std::mutex mutex;
    std::condition_variable cv;
    std::vector<ResultEvent> results;
    std::vector<int> times;
    std::vector<std::string> downloadStates;
    std::vector<std::string> talkResults;
    int width = 0;
    int height = 0;
    bool began = false;
    bool finished = false;
    long long bytes = 0;
    long long downloaded = 0;
    std::atomic<int> calls{0};

private:
    template <typename F>
    void Add(F&& f) {
        ++calls;
        std::lock_guard<std::mutex> lock(mutex);
        f();
        cv.notify_all();
    }
};

// A sink that counts pictures and keeps the size of the last one.
class CountingSink : public ZROpenSDK_VideoSink {
public:
    explicit CountingSink(int w = 0, int h = 0) : m_w(w), m_h(h) {}
    void GetFrameSize(int* w, int* h) override {
        *w = m_w;
        *h = m_h;
    }
    void OnFrame(const uint8_t* rgb, int w, int h, int stride) override {
        std::lock_guard<std::mutex> lock(mutex);
        ++frames;
        lastW = w;
        lastH = h;
        lastStride = stride;
        firstPixelAlpha = rgb ? rgb[3] : 0;
    }
    std::mutex mutex;
    int frames = 0;
    int lastW = 0;
    int lastH = 0;
    int lastStride = 0;
    int firstPixelAlpha = 0;

private:
    int m_w;
    int m_h;
};

}  // namespace mediatest
