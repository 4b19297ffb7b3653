#include "ZROpenSDK_AudioTalk.h"

#include <httplib.h>
#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "SdkLog.h"
#include "ZROpenSdk_Utils.h"

#include "G711.h"
#include "MediaPaths.h"
#include "ZROpenSDK_Api.h"

namespace {

constexpr int kRate = 8000;
constexpr int kPieceSamples = kRate / 5;  // 200 ms

// The microphone when PulseAudio is there, else a 440 Hz tone paced in real time.
class TalkSource {
public:
    TalkSource() {
        pa_sample_spec spec;
        spec.format = PA_SAMPLE_S16LE;
        spec.rate = kRate;
        spec.channels = 1;
        int error = 0;
        m_pStream = pa_simple_new(nullptr, "zropensdk", PA_STREAM_RECORD, nullptr, "talk", &spec, nullptr,
                                  nullptr, &error);
        m_next = std::chrono::steady_clock::now();
    }
    ~TalkSource() {
        if (m_pStream)
            pa_simple_free(m_pStream);
    }
    bool Read(std::vector<int16_t>* samples, const std::atomic<bool>& stop) {
        samples->resize(kPieceSamples);
        if (m_pStream) {
            int error = 0;
            if (pa_simple_read(m_pStream, samples->data(), samples->size() * sizeof(int16_t), &error) == 0)
                return true;
            pa_simple_free(m_pStream);
            m_pStream = nullptr;
        }
        for (auto& s : *samples) {
            s = static_cast<int16_t>(8000.0 * std::sin(m_phase));
            m_phase += 2.0 * M_PI * 440.0 / kRate;
        }
        m_next += std::chrono::milliseconds(200);
        while (!stop && std::chrono::steady_clock::now() < m_next) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !stop;
    }

private:
    pa_simple* m_pStream = nullptr;
    double m_phase = 0;
    std::chrono::steady_clock::time_point m_next;
};

}  // namespace

ZROpenSDK_AudioTalk* ZROpenSDK_AudioTalk::GetInstance() {
    static ZROpenSDK_AudioTalk instance;
    return &instance;
}

ZROpenSDK_AudioTalk::~ZROpenSDK_AudioTalk() {
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ZROpenSDK_AudioTalk::setTalkerListener(ZROpenSDK_TalkerListener* pListener) {
    m_listener.Set(pListener);
}

void ZROpenSDK_AudioTalk::Deliver(const char* code, int type) {
    m_listener.Deliver(m_bStop,
                       [&](ZROpenSDK_TalkerListener* listener) { listener->onTalkResult(code, type); });
}

int ZROpenSDK_AudioTalk::playTalk(const char*, const char* szSerial, const char* szKey, bool) {
    std::string path = zrsdk::TalkUrlPath(szSerial ? szSerial : "");
    std::string host;
    int port = 0;
    if (path.empty() || !ZROpenSDK_Api::GetInstance()->GetHttpEndpoint(&host, &port))
        return -1;
    stopTalk();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = false;
    m_bOpened = false;
    m_llSent = 0;
    std::string key = szKey ? szKey : "";
    m_thread = std::thread([this, host, port, path, key] { Run(host, port, path, key); });
    return 0;
}

int ZROpenSDK_AudioTalk::stopTalk() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_thread.joinable())
        return -1;
    m_bStop = true;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();
    } else {
        m_thread.join();
    }
    if (m_bOpened.exchange(false)) {
        m_listener.Deliver(m_bNever,
                           [](ZROpenSDK_TalkerListener* listener) { listener->onTalkResult("6", 1); });
    }
    return 0;
}

void ZROpenSDK_AudioTalk::Run(std::string host, int port, std::string path, std::string key) {
    httplib::Client client(host, port);
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(5, 0);
    client.set_keep_alive(true);
    httplib::Headers headers;
    if (!key.empty())
        headers.emplace("X-Stream-Key", key);
    TalkSource source;
    std::vector<int16_t> samples;
    std::string encoded;
    while (!m_bStop && source.Read(&samples, m_bStop)) {
        encoded.resize(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            encoded[i] = static_cast<char>(zrsdk::MuLawEncode(samples[i]));
        auto res = client.Post(path.c_str(), headers, encoded, "audio/basic");
        if (m_bStop)
            break;
        if (!res || res->status != 200) {
            ZRSDK_LOG("ZROpenSDK_AudioTalk::Run", OPENSDK_LOG_LEVEL_INFO, "talk refused: HTTP %d",
                      res ? res->status : 0);
            m_bOpened = false;
            Deliver("1", 0);
            return;
        }
        m_llSent += static_cast<long long>(encoded.size());
        if (!m_bOpened.exchange(true))
            Deliver("4", 0);
    }
}
