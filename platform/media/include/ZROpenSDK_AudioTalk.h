#pragma once
// ZROpenSDK_AudioTalk: two-way talk with a device: microphone sound (a generated 440 Hz
// tone when there is no PulseAudio server) encoded as G.711 mu-law and sent to the media
// server (POST /media/talk/{serial}, key in "X-Stream-Key") in 200 ms pieces. The first
// acknowledged piece reports "4" (type 0); a refusal or failure reports "1" (type 0);
// stopTalk reports "6" (type 1) for a talk that was open.
// Threads: any. setTalkerListener waits for a listener call in progress.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ZROpenSDK_ListenerSlot.h"
#include "ZROpenSDK_TalkerListener.h"

class ZROpenSDK_AudioTalk {
public:
    static ZROpenSDK_AudioTalk* GetInstance();

    void setTalkerListener(ZROpenSDK_TalkerListener* pListener);
    // 0 when the talk was started (a running one is stopped first), -1 for bad arguments or a
    // missing initOpenApi.
    int playTalk(const char* szCorpParam, const char* szSerial, const char* szKey, bool bReserved);
    // 0 when a talk was stopped, -1 when none ran.
    int stopTalk();

    ~ZROpenSDK_AudioTalk();

    // Audio bytes the current or last talk sent (tests).
    long long SentBytes() const { return m_llSent.load(); }

private:
    ZROpenSDK_AudioTalk() = default;
    void Run(std::string host, int port, std::string path, std::string key);
    void Deliver(const char* code, int type);

    std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bOpened{false};
    std::atomic<long long> m_llSent{0};
    ZROpenSDK_ListenerSlot<ZROpenSDK_TalkerListener> m_listener;
    std::atomic<bool> m_bNever{false};
};
