/*
 * Sends sound to a device through the media server, one talk at a time. playTalk ends the previous
 * talk and starts a thread that reads pieces from the source, encodes them and posts each one. The
 * listener hears "4" once the first piece is accepted, "1" on a failure and "6" from stopTalk.
 * Each talk has its own Run, shared with its thread, so an ending talk keeps its own stop flag
 * when the next one begins.
 */
#include "ZROpenSDK_AudioTalk.h"

#include <vector>

#include "SdkLog.h"
#include "ZROpenSdk_Utils.h"

#include "DeliveryGate.h"
#include "G711.h"
#include "MediaHttp.h"
#include "MediaPaths.h"
#include "TalkSource.h"
#include "ThreadReaper.h"
#include "ZROpenSDK_Api.h"

// One talk: its stop flag, the gate its listener calls pass, what it sent.
struct ZROpenSDK_AudioTalk::Run {
    std::atomic<bool> bStop{false};
    std::atomic<bool> bOpened{false};  // "4" was reported (set inside the gate)
    std::atomic<long long> llSent{0};
    zrsdk::DeliveryGate gate;
};

ZROpenSDK_AudioTalk* ZROpenSDK_AudioTalk::GetInstance() {
    zrsdk::ThreadReaper::Instance();  // made first, so it outlives the talk object
    static ZROpenSDK_AudioTalk instance;
    return &instance;
}

ZROpenSDK_AudioTalk::~ZROpenSDK_AudioTalk() {
    stopTalk();
}

void ZROpenSDK_AudioTalk::setTalkerListener(ZROpenSDK_TalkerListener* pListener) {
    m_listener.Set(pListener);
}

long long ZROpenSDK_AudioTalk::SentBytes() const {
    // stopTalk leaves m_pRun in place, so the count of the last talk stays readable until the next
    // playTalk.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pRun ? m_pRun->llSent.load() : 0;
}

void ZROpenSDK_AudioTalk::Deliver(Run& run, const char* code, int type) {
    run.gate.Pass([&] {
        m_listener.Deliver(run.bStop,
                           [&](ZROpenSDK_TalkerListener* listener) { listener->onTalkResult(code, type); });
    });
}

int ZROpenSDK_AudioTalk::playTalk(const char*, const char* szSerial, const char* szKey, bool) {
    std::string path = zrsdk::TalkUrlPath(szSerial ? szSerial : "");
    std::string host;
    int port = 0;
    // Checked before stopTalk, so a refused call leaves a running talk alone.
    if (path.empty() || !ZROpenSDK_Api::GetInstance()->GetHttpEndpoint(&host, &port))
        return -1;
    stopTalk();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto run = std::make_shared<Run>();
    m_pRun = run;
    std::string key = szKey ? szKey : "";
    m_thread = std::thread([this, run, host, port, path, key] { Talk(run, host, port, path, key); });
    return 0;
}

int ZROpenSDK_AudioTalk::stopTalk() {
    std::shared_ptr<Run> run;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A talk that ended by itself still has a joinable thread, so the first stop after it
        // returns 0 and the next one -1.
        if (!m_thread.joinable())
            return -1;
        run = m_pRun;
        run->bStop = true;
        zrsdk::ThreadReaper::Instance().Take(std::move(m_thread));
    }
    // No call of the stopped talk follows this (one in progress is waited for).
    run->gate.Close();
    // Runs after the gate is closed, so "4" cannot arrive behind "6". The run's stop flag is
    // already true here, which is why m_bNever is passed instead.
    if (run->bOpened.exchange(false)) {
        m_listener.Deliver(m_bNever,
                           [](ZROpenSDK_TalkerListener* listener) { listener->onTalkResult("6", 1); });
    }
    return 0;
}

void ZROpenSDK_AudioTalk::Talk(const std::shared_ptr<Run>& run, std::string host, int port, std::string path,
                               std::string key) {
    zrsdk::TalkSource source;
    std::string why;
    if (!source.Open(&why)) {
        ZRSDK_LOG("ZROpenSDK_AudioTalk::Run", OPENSDK_LOG_LEVEL_INFO, "talk failed: %s", why.c_str());
        Deliver(*run, "1", 0);
        return;
    }
    zrsdk::MediaHttp http(host, port, run->bStop);
    std::vector<std::string> headers{"Content-Type: audio/basic"};
    if (!key.empty())
        headers.push_back("X-Stream-Key: " + key);
    std::vector<int16_t> samples;
    std::string encoded;
    while (!run->bStop && source.Read(&samples, run->bStop, &why)) {
        // Mu-law takes one byte per sample: a 200 ms piece of 1600 samples becomes 1600 bytes.
        encoded.resize(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            encoded[i] = static_cast<char>(zrsdk::MuLawEncode(samples[i]));
        const zrsdk::MediaHttp::Answer answer = http.Post(path, headers, encoded, zrsdk::MediaHttp::Limits());
        // A stop during the request ends the thread silently; stopTalk does the reporting.
        if (run->bStop)
            return;
        if (answer.status != 200) {
            ZRSDK_LOG("ZROpenSDK_AudioTalk::Run", OPENSDK_LOG_LEVEL_INFO, "talk refused: HTTP %d %s",
                      answer.status, answer.why.c_str());
            Deliver(*run, "1", 0);
            return;
        }
        run->llSent += static_cast<long long>(encoded.size());
        // The flag changes inside the gate: set outside, it could make stopTalk send "6" for a
        // talk whose "4" was never delivered.
        run->gate.Pass([&] {
            if (!run->bOpened.exchange(true))
                m_listener.Deliver(
                    run->bStop, [](ZROpenSDK_TalkerListener* listener) { listener->onTalkResult("4", 0); });
        });
    }
    if (!run->bStop) {
        ZRSDK_LOG("ZROpenSDK_AudioTalk::Run", OPENSDK_LOG_LEVEL_INFO, "talk failed: %s", why.c_str());
        // Cleared so that a later stopTalk does not add "6" to this "1".
        run->bOpened = false;
        Deliver(*run, "1", 0);
    }
}
