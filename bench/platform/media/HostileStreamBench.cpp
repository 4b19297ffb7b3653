// The memory one cell takes from a source that sends one H.264 picture in fragments that never
// end (as fast as the loopback carries them), until the play gives up on it: the process's peak
// resident memory over what it held before the play, printed as
//   endless unit peak memory per cell MB: 9.1 (aim <= 50 MB over the cell's usual figure)
// and the bytes the source sent before the play closed its connection.
//
//   zropensdk_hostile_bench
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "HostileMediaServer.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_PlayerListener.h"
#include "ZROpenSDK_VideoPlay.h"

namespace {

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    }
    return 0;
}

class Listener : public ZROpenSDK_PlayerListener {
public:
    void onPlayerResult(int, const char* code, int) override {
        if (code && std::string(code) != "4")  // "4": the live play opened
            failed = true;
    }
    void onResolutionChanged(int, int, int) override {}
    void onPlayBegan(int) override {}
    void onReceiveData(int, int) override {}
    void onStreamCallback(int, const unsigned char*, int) override {}
    void onPlayFinished(int) override {}
    void onPlayerTime(int, int) override {}
    void onIVSInfo(int, const char*, int, int, int) override {}
    std::atomic<bool> failed{false};
};

}  // namespace

int main() {
    mediatest::HostileMediaServer server(mediatest::HostileMediaServer::Mode::kEndlessUnit);
    if (!server.Started()) {
        std::fprintf(stderr, "zropensdk_hostile_bench: the hostile server did not start\n");
        return 1;
    }
    ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", server.HttpPort(), "");
    const long before = StatusKb("VmRSS:");
    Listener listener;
    ZROpenSDK_VideoPlay player;
    player.initVideoPlay(1, nullptr);
    player.setPlayerListener(&listener);
    player.playRtspReal("", "HOSTILE", "", 1, 0, true);
    // Until the play gives up and the source sees it, or a minute has passed (then the figure
    // shows what the cell took meanwhile).
    for (int waited = 0; waited < 60000 && !(listener.failed && server.ClientClosed()); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const long peak = StatusKb("VmHWM:");
    player.stopRtspReal();
    player.uninitVideoPlay();
    std::printf("endless unit peak memory per cell MB: %.1f (aim <= 50 MB over the cell's usual figure)\n",
                (peak - before) / 1024.0);
    std::printf("endless unit bytes sent before the play closed MB: %.1f%s\n", server.StreamSent() / 1048576.0,
                listener.failed ? "" : " (the play never gave up)");
    return 0;
}
