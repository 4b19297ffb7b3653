// One cell against a hostile media server (the tests' HostileMediaServer), measured: for each case
// the longest time a call on the caller's thread took (a stop or a new play, what the window's
// thread would wait for: its GUI gap) and the process's peak resident memory over what it held
// before the case, printed as
//   info-silent longest caller-thread wait ms: 0.4 (aim <= 100 ms)
//   info-silent peak memory over the start MB: 1.2 (aim <= 50 MB)
// Cases:
//   endless-unit     one H.264 picture in fragments that never end (until the play gives up)
//   info-silent      the media info never answered: a play, then five channel switches a second apart
//   info-trickle     the media info trickled a byte every 200 ms: a play, a stop after 2 s
//   info-endless     the media info's body never ends: a play until it fails (60 s at most)
//   rtsp-describe    a DESCRIBE reply declaring 2,000,000,000 bytes that never end
//   rtsp-midstream   a few pictures, then such a reply
//   hls-variant      a master playlist naming a variant playlist that never ends
//   hls-no-packets   a record whose segments announce a stream and send only padding (40 s at most)
//   talk-endless     talk (the generated tone) against answers that never end; its stop after 2 s
// A call that has not returned after 30 s is reported as such and the run ends there.
//
//   zropensdk_hostile_bench [CASE...]     (no case: all of them, each on a fresh server)
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostileMediaServer.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_AudioTalk.h"
#include "ZROpenSDK_PlayerListener.h"
#include "ZROpenSDK_TalkerListener.h"
#include "ZROpenSDK_VideoPlay.h"

namespace {

using Clock = std::chrono::steady_clock;
using mediatest::HostileMediaServer;

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    }
    return 0;
}

// Starts the peak resident memory anew from the present.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

class Listener : public ZROpenSDK_PlayerListener, public ZROpenSDK_TalkerListener {
public:
    void onPlayerResult(int, const char* code, int type) override {
        // "4" from a live play: it opened.
        if (code && !(type == 0 && std::string(code) == "4"))
            failed = true;
    }
    void onResolutionChanged(int, int, int) override {}
    void onPlayBegan(int) override {}
    void onReceiveData(int, int) override {}
    void onStreamCallback(int, const unsigned char*, int) override {}
    void onPlayFinished(int) override {}
    void onPlayerTime(int, int) override {}
    void onIVSInfo(int, const char*, int, int, int) override {}
    void onTalkResult(const char* code, int) override {
        if (code && std::string(code) == "1")
            failed = true;
    }
    std::atomic<bool> failed{false};
};

class Case {
public:
    Case(const char* name, HostileMediaServer::Mode mode) : m_name(name), m_server(mode) {}

    HostileMediaServer& Server() { return m_server; }
    Listener& Events() { return m_listener; }

    // Runs `call` as the window's thread would, timing it; false when it had not returned after
    // 30 s (the run ends then: the call holds the process).
    bool Call(const std::function<void()>& call) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        const auto start = Clock::now();
        std::thread([call, done] {
            call();
            *done = true;
        }).detach();
        while (!*done && Clock::now() - start < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        m_longestMs = std::max(m_longestMs, ms);
        if (!*done) {
            Print(" (a call never returned)");
            std::fflush(stdout);
            ::_exit(0);
        }
        return true;
    }
    // Waits until the play or talk failed, at most `seconds`.
    void WaitFailed(int seconds) {
        const auto start = Clock::now();
        while (!m_listener.failed && Clock::now() - start < std::chrono::seconds(seconds))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    void Print(const char* note = "") {
        const long peak = StatusKb("VmHWM:");
        std::printf("%s longest caller-thread wait ms: %.1f (aim <= 100 ms)%s\n", m_name, m_longestMs, note);
        std::printf("%s peak memory over the start MB: %.1f (aim <= 50 MB)\n", m_name, (peak - m_llBeforeKb) / 1024.0);
        std::printf("%s ended with its failure: %s\n", m_name, m_listener.failed ? "yes" : "no");
        std::fflush(stdout);
    }
    void Begin() {
        ResetPeak();
        m_llBeforeKb = StatusKb("VmRSS:");
    }

private:
    const char* m_name;
    HostileMediaServer m_server;
    Listener m_listener;
    double m_longestMs = 0;
    long m_llBeforeKb = 0;
};

// A live play in one cell: `during` runs while it plays, then the cell is closed.
void LiveCase(const char* name, HostileMediaServer::Mode mode, HostileMediaServer::Http http,
              const std::function<void(Case&, ZROpenSDK_VideoPlay&)>& during) {
    Case c(name, mode);
    c.Server().SetHttp(http);
    ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", c.Server().HttpPort(), "");
    c.Begin();
    ZROpenSDK_VideoPlay player;
    player.initVideoPlay(1, nullptr);
    player.setPlayerListener(&c.Events());
    c.Call([&] { player.playRtspReal("", "HOSTILE", "", 1, 0, true); });
    during(c, player);
    c.Call([&] { player.stopRtspReal(); });
    c.Call([&] { player.uninitVideoPlay(); });
    c.Print();
}

void CloudCase(const char* name, HostileMediaServer::Cloud cloud, int seconds) {
    Case c(name, HostileMediaServer::Mode::kEndlessUnit);
    c.Server().SetCloud(cloud);
    ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", c.Server().HttpPort(), "");
    c.Begin();
    ZROpenSDK_VideoPlay player;
    player.initVideoPlay(1, nullptr);
    player.setPlayerListener(&c.Events());
    c.Call([&] { player.playCloud("", "HOSTILE", 1, "", "r1", 0, 0, 0); });
    c.WaitFailed(seconds);
    c.Call([&] { player.stopCloud(); });
    c.Call([&] { player.uninitVideoPlay(); });
    c.Print();
}

void Run(const std::string& name) {
    using Http = HostileMediaServer::Http;
    using Mode = HostileMediaServer::Mode;
    if (name == "endless-unit") {
        LiveCase("endless-unit", Mode::kEndlessUnit, Http::kNormal, [](Case& c, ZROpenSDK_VideoPlay&) { c.WaitFailed(60); });
    } else if (name == "info-silent") {
        LiveCase("info-silent", Mode::kEndlessUnit, Http::kSilent, [](Case& c, ZROpenSDK_VideoPlay& player) {
            for (int i = 0; i < 5; ++i) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                c.Call([&] { player.stopRtspReal(); });  // a switch: the cell's play stops, another starts
                c.Call([&] { player.playRtspReal("", "HOSTILE", "", 2, 0, true); });
            }
        });
    } else if (name == "info-trickle") {
        LiveCase("info-trickle", Mode::kEndlessUnit, Http::kTrickle,
                 [](Case&, ZROpenSDK_VideoPlay&) { std::this_thread::sleep_for(std::chrono::seconds(2)); });
    } else if (name == "info-endless") {
        LiveCase("info-endless", Mode::kEndlessUnit, Http::kEndless, [](Case& c, ZROpenSDK_VideoPlay&) { c.WaitFailed(60); });
    } else if (name == "rtsp-describe") {
        LiveCase("rtsp-describe", Mode::kHugeDescribe, Http::kNormal, [](Case& c, ZROpenSDK_VideoPlay&) { c.WaitFailed(60); });
    } else if (name == "rtsp-midstream") {
        LiveCase("rtsp-midstream", Mode::kHugeReplyMidStream, Http::kNormal,
                 [](Case& c, ZROpenSDK_VideoPlay&) { c.WaitFailed(60); });
    } else if (name == "hls-variant") {
        CloudCase("hls-variant", HostileMediaServer::Cloud::kHugeVariant, 60);
    } else if (name == "hls-no-packets") {
        CloudCase("hls-no-packets", HostileMediaServer::Cloud::kSegmentsWithoutPackets, 40);
    } else if (name == "talk-endless") {
        ::setenv("VESK_TALK_TONE", "1", 1);
        Case c("talk-endless", Mode::kEndlessUnit);
        ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", c.Server().HttpPort(), "");
        c.Begin();
        ZROpenSDK_AudioTalk* talk = ZROpenSDK_AudioTalk::GetInstance();
        talk->setTalkerListener(&c.Events());
        c.Call([&] { talk->playTalk("", "HOSTILE", "", true); });
        std::this_thread::sleep_for(std::chrono::seconds(2));
        c.Call([&] { talk->stopTalk(); });
        talk->setTalkerListener(nullptr);
        c.Print();
    } else {
        std::fprintf(stderr, "zropensdk_hostile_bench: no case \"%s\"\n", name.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> cases(argv + 1, argv + argc);
    if (cases.empty())
        cases = {"endless-unit", "info-silent", "info-trickle", "info-endless", "rtsp-describe",
                 "rtsp-midstream", "hls-variant", "hls-no-packets", "talk-endless"};
    for (const std::string& name : cases)
        Run(name);
    return 0;
}
