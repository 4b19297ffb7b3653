// zropensdk_media_bench [open|streams|all]
//   open:    time from playRtspReal to the first picture in the sink, 20 opens of the sub
//            stream (and 20 of the main stream): median, min, max in ms.
//   streams: 25 live sub streams scaled to 320x180 for 10 s: CPU seconds of this process,
//            CPU seconds of the ffmpeg program decoding and scaling the same 25 streams,
//            their ratio, and the peak memory per stream (MB).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MediaServerProcess.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_VideoPlay.h"

// POSIX leaves this declaration to the program; posix_spawn below passes it on so that ffmpeg gets
// our environment.
extern char** environ;

namespace {

// Stands in for a window: it asks for 320x180 pictures, drops their pixels and keeps the time of
// the first and the count of all. The mutex lets the player deliver on another thread while the
// bench waits or reads.
class FirstPictureSink : public ZROpenSDK_VideoSink {
public:
    void GetFrameSize(int* w, int* h) override {
        *w = 320;
        *h = 180;
    }
    void OnFrame(const uint8_t*, int, int, int) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first picture sets the time; later ones just raise the count.
        if (!m_bGot)
            m_first = std::chrono::steady_clock::now();
        m_bGot = true;
        ++m_frames;
        m_cv.notify_all();
    }
    bool Wait(int ms) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns at once if a picture came before the call, and false when the time runs out.
        return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bGot; });
    }
    // Holds a real time only once Wait has returned true; before that it is the clock's epoch.
    std::chrono::steady_clock::time_point First() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_first;
    }
    long Frames() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bGot = false;
    long m_frames = 0;
    std::chrono::steady_clock::time_point m_first;
};

// User plus system time. For example 1 s + 250,000 us user and 0 s + 500,000 us system give 1.75.
double CpuSeconds(const rusage& u) {
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Highest resident size of the process since its start, in kB as the kernel writes it, or 0 if the
// line is not there.
long PeakKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Resident size at this moment, read the same way; it serves as the baseline for the peak.
long CurrentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Every round uses a new sink and player, so no picture of an earlier open can end the wait. An
// open without a picture in 10 s is reported and left out of the figures.
void Open(const char* label, int streamType) {
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        FirstPictureSink sink;
        ZROpenSDK_VideoPlay player;
        player.initVideoPlay(i, &sink);
        auto start = std::chrono::steady_clock::now();
        player.playRtspReal("", "DEVOPEN", "", 1, streamType, true);
        if (!sink.Wait(10000)) {
            std::printf("%s: open %d got no picture\n", label, i);
            continue;
        }
        // Uses the time stored in the sink, so the delay until this thread wakes up is not
        // counted.
        ms.push_back(std::chrono::duration<double, std::milli>(sink.First() - start).count());
        player.uninitVideoPlay();
    }
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    // With all 20 opens this is index 10, the upper of the two middle values.
    std::printf("%s first picture median ms: %.1f\n", label, ms[ms.size() / 2]);
    std::printf("%s first picture min ms: %.1f\n", label, ms.front());
    std::printf("%s first picture max ms: %.1f\n", label, ms.back());
}

// Plays the streams through the SDK first and then has one ffmpeg process do comparable work, so
// the two CPU figures come from separate runs that do not compete with each other.
void Streams(const mediatest::MediaServerProcess& server) {
    const int kStreams = 25;
    const int kSeconds = 10;
    std::string url = "rtsp://127.0.0.1:" + std::to_string(server.RtspPort()) + "/live/DEVOPEN/1/sub";

    long rssBefore = CurrentKb();
    rusage before{};
    // RUSAGE_SELF sums all threads of this process, decoding threads included, but not child
    // processes.
    getrusage(RUSAGE_SELF, &before);
    {
        // Sinks are declared before players and so outlive them. Holding them by pointer keeps
        // each address fixed while the vector grows, as the players keep using it.
        std::vector<std::unique_ptr<FirstPictureSink>> sinks;
        std::vector<std::unique_ptr<ZROpenSDK_VideoPlay>> players;
        for (int i = 0; i < kStreams; ++i) {
            sinks.push_back(std::make_unique<FirstPictureSink>());
            players.push_back(std::make_unique<ZROpenSDK_VideoPlay>());
            players.back()->initVideoPlay(i, sinks.back().get());
            players.back()->playRtspReal("", "DEVOPEN", "", 1, 1, true);
        }
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        long frames = 0;
        for (auto& s : sinks)
            frames += s->Frames();
        std::printf("sdk pictures shown: %ld\n", frames);
        // Closed before the second reading, so the cost of stopping counts towards the SDK.
        for (auto& p : players)
            p->uninitVideoPlay();
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    double ours = CpuSeconds(after) - CpuSeconds(before);
    long peak = PeakKb();

    std::vector<std::string> args = {VESK_FFMPEG_PROGRAM, "-hide_banner", "-loglevel", "error", "-nostdin"};
    // All inputs come first, then one output per input: ffmpeg applies options to the next file
    // named, so the order matters.
    for (int i = 0; i < kStreams; ++i) {
        args.insert(args.end(), {"-rtsp_transport", "tcp", "-an", "-i", url});
    }
    for (int i = 0; i < kStreams; ++i) {
        // Output 3, for example, maps "3:v", the video of the fourth input, scales it for 10 s and
        // throws the result away through the null format.
        args.insert(args.end(), {"-map", std::to_string(i) + ":v", "-t", std::to_string(kSeconds), "-vf",
                                 "scale=320:180:flags=fast_bilinear,format=bgra", "-f", "null", "-"});
    }
    // These pointers lead into the strings of args, which must not change from here until the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    double theirs = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        // Unlike getrusage, wait4 reports the usage of exactly this child.
        wait4(pid, &status, 0, &usage);
        theirs = CpuSeconds(usage);
    }
    std::printf("sdk cpu s (25 streams, %d s): %.2f\n", kSeconds, ours);
    std::printf("ffmpeg cpu s (25 streams, %d s): %.2f\n", kSeconds, theirs);
    // If the spawn failed, theirs is still 0 and the ratio is left out instead of dividing by it.
    if (theirs > 0)
        std::printf("cpu ratio sdk/ffmpeg: %.2f\n", ours / theirs);
    // Growth in kB to MB, shared among the streams: 512,000 kB more make 500 MB, or 20.0 for each
    // of 25.
    std::printf("peak memory per stream MB: %.1f\n", (peak - rssBefore) / 1024.0 / kStreams);
}

}  // namespace

int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "all";
    mediatest::MediaServerProcess server;
    if (!server.Started()) {
        std::fprintf(stderr, "media server: %s\n", server.Error().c_str());
        return 1;
    }
    // The players find their streams through this address, so it must be set before the first
    // play.
    ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", server.HttpPort(), "");
    if (what == "open" || what == "all") {
        // Stream type 1 is the sub stream and 0 the main one.
        Open("sub", 1);
        Open("main", 0);
    }
    if (what == "streams" || what == "all")
        Streams(server);
    return 0;
}
