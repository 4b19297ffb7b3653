// Load speed of the device manager against devcloud's generated organisation.
// Usage: devicemanager_load_bench [channels] [departments]   (default 100000 2000)
// The user data folder is made below $VESK_BENCH_DATA_DIR when set, else the temp folder;
// $VESK_BENCH_TRACE set writes the REST trace (level 2) to the log.
// Prints one figure per line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <DevCloudFixture.h>

#include "DeviceManagerTestSupport.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Changes to the corp and waits until the loader is idle; seconds, or -1 on failure.
// Also prints when every channel was in memory (all 1081 notifications delivered).
double Load(devmgrtest::Logic& logic, bool clearCache, size_t channels) {
    logic.Events().Clear();
    const auto start = std::chrono::steady_clock::now();
    const devmgrtest::Seen answer = logic.ChangeCorp("corp-generated", clearCache);
    if (answer.result != 0) {
        return -1;
    }
    while (logic.Events().CountOf(ZRLogic::DeviceManagerNotifyChannelAddEvent::kTypeId) < channels &&
           Seconds(start) < 3600) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("  all channels in memory after: %.2f s\n", Seconds(start));
    if (!logic.WaitIdle(3600)) {
        return -1;
    }
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string channels = argc > 1 ? argv[1] : "100000";
    const std::string depts = argc > 2 ? argv[2] : "2000";
    if (const char* dir = std::getenv("VESK_BENCH_DATA_DIR")) {
        setenv("TMPDIR", dir, 1);
    }
    devcloudtest::DevCloudFixture cloud(
        {"--generate-channels", channels, "--generate-depts", depts, "--https-port", "-1"});
    if (!cloud.Started()) {
        std::fprintf(stderr, "devcloud did not start: %s\n", cloud.StartError().c_str());
        return 1;
    }
    devmgrtest::TempDir data;
    devmgrtest::Logic logic(data.Path());
    if (!logic.Connect(cloud.Host(), cloud.HttpPort(), cloud.DemoAccount(), cloud.DemoPassword())) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    if (std::getenv("VESK_BENCH_TRACE")) {
        vtl::DPrintLog::instance()->SetLevel(2);
    }
    std::printf("organisation: %s channels in %s departments, data folder %s\n", channels.c_str(),
                depts.c_str(), data.Path().c_str());
    const size_t count = static_cast<size_t>(std::atol(channels.c_str()));
    const double cold = Load(logic, true, count);
    std::printf("cold load (cloud -> memory and caches): %.2f s\n", cold);
    std::printf("channels in the tree: %d\n", static_cast<int>([&] {
                    std::vector<ZRLogic::ChannelInfo_t> all;
                    logic.Dm()->FindChannel(nullptr, &all, nullptr, nullptr);
                    return all.size();
                }()));
    const double warm = Load(logic, false, count);
    std::printf("warm load (caches -> memory, status refresh): %.2f s\n", warm);
    return cold < 0 || warm < 0 ? 1 : 0;
}
