#pragma once
// ZROpenSDK_AudioTalk: two-way talk with a device: microphone sound (PulseAudio) encoded as
// G.711 mu-law and sent to the media server (POST /media/talk/{serial}, key in "X-Stream-Key")
// in 200 ms pieces. The first acknowledged piece reports "4" (type 0); a refusal or failure
// reports "1" (type 0), and so does a talk that cannot capture sound (no sound server, no
// microphone stream), since nothing the user says would reach the device; stopTalk reports
// "6" (type 1) for a talk that was open. With VESK_TALK_TONE=1 in the environment a generated
// 440 Hz tone takes the microphone's place (tests and demos without sound hardware).
// Each answer of the server is bounded (64 KiB, 5 s) and given up as soon as the talk stops.
// Threads: any. setTalkerListener waits for a listener call in progress. playTalk and stopTalk
// never wait for the network: a stopped talk finishes in the background and calls its listener
// no more once stopTalk returned.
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
    long long SentBytes() const;

private:
    struct Run;
    ZROpenSDK_AudioTalk() = default;
    void Talk(const std::shared_ptr<Run>& run, std::string host, int port, std::string path, std::string key);
    void Deliver(Run& run, const char* code, int type);

    mutable std::mutex m_mutex;  // guards m_pRun and m_thread
    std::shared_ptr<Run> m_pRun;
    std::thread m_thread;
    ZROpenSDK_ListenerSlot<ZROpenSDK_TalkerListener> m_listener;
    std::atomic<bool> m_bNever{false};
};
