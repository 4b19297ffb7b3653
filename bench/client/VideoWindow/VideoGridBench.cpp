// The video-window grid with 25 playing cells of 640 x 360, each fed by its own thread with
// synthetic BGRA pictures at 25 a second, as the media SDK's decode threads feed the sinks.
//  - CPU time of the GUI thread (its thread CPU clock) per cell, in percent of one core;
//  - pictures painted per cell and second;
//  - resident memory growth from minute 1 to the end.
// Usage: video_grid_bench [--minutes M] (default 10; below 2 the growth is measured from half
// the run). Prints "GUI thread CPU per cell: <x> %", "pictures painted per cell and second:
// <x>" and "resident memory growth after minute 1: <x> MiB".
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"
#include "ZROpenSDK_VideoSink.h"

namespace {

constexpr int kCells = 25;
constexpr int kFps = 25;

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double ResidentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One decode thread: asks the sink for its size, writes a moving pattern and hands it over.
void Produce(ZROpenSDK_VideoSink* sink, int cell, const std::atomic<bool>& stop)
{
    std::vector<uint8_t> picture;
    auto next = std::chrono::steady_clock::now();
    for (uint32_t n = 0; !stop.load(); ++n) {
        int w = 0, h = 0;
        sink->GetFrameSize(&w, &h);
        if (w > 0 && h > 0) {
            picture.resize(static_cast<size_t>(w) * h * 4);
            const uint32_t colour = 0xFF000000u | ((n * 7u + cell * 40u) & 0xFFu) << 16 | ((n * 3u) & 0xFFu) << 8;
            auto* pixels = reinterpret_cast<uint32_t*>(picture.data());
            std::fill(pixels, pixels + static_cast<size_t>(w) * h, colour);
            sink->OnFrame(picture.data(), w, h, w * 4);
        }
        next += std::chrono::milliseconds(1000 / kFps);
        std::this_thread::sleep_until(next);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    double minutes = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--minutes") == 0)
            minutes = std::atof(argv[i + 1]);
    if (minutes <= 0) {
        std::fprintf(stderr, "--minutes needs a positive number\n");
        return 2;
    }
    QApplication app(argc, argv);
    QVideoWindow grid(nullptr, kCells);
    // 5 x 5 windows of 640 x 360 (the cells are inset by a pixel).
    grid.resize(5 * 640, 5 * 360);
    grid.show();
    grid.SetOverlayEnable(true);
    std::vector<ZROpenSDK_VideoSink*> sinks;
    for (int i = 0; i < kCells; ++i) {
        grid.SetVideoState(i, 1);
        grid.SetWndUpdatesEnabled(i, false);
        grid.SetBarEnable(i, true);
        grid.SetBarTitle(i, QStringLiteral("Channel %1").arg(i + 1), false);
        sinks.push_back(static_cast<ZROpenSDK_VideoSink*>(grid.GetWndHandle(i)));
    }

    std::atomic<bool> stop{false};
    std::vector<std::thread> producers;
    for (int i = 0; i < kCells; ++i)
        producers.emplace_back(Produce, sinks[i], i, std::cref(stop));

    const double total = minutes * 60;
    const double settle = 5;  // start-up and the first layout are not measured
    const double memoryMark = minutes >= 2 ? 60 : total / 2;
    double cpuStart = 0, rssMark = 0;
    int paintedStart = 0;
    auto painted = [&] {
        int sum = 0;
        for (int i = 0; i < kCells; ++i)
            sum += grid.Manager()->Cell(i)->GetDrawWnd()->PaintedFrames();
        return sum;
    };
    QTimer::singleShot(static_cast<int>(settle * 1000), &app, [&] {
        cpuStart = ThreadCpuSeconds();
        paintedStart = painted();
    });
    QTimer::singleShot(static_cast<int>(memoryMark * 1000), &app, [&] { rssMark = ResidentMiB(); });
    QTimer::singleShot(static_cast<int>(total * 1000), &app, [&] {
        const double seconds = total - settle;
        const double cpu = ThreadCpuSeconds() - cpuStart;
        std::printf("GUI thread CPU per cell: %.3f %%\n", cpu / seconds / kCells * 100.0);
        std::printf("pictures painted per cell and second: %.1f\n", (painted() - paintedStart) / seconds / kCells);
        std::printf("resident memory growth after minute 1: %.2f MiB (%.1f MiB at the mark, %.1f at the end)\n",
                    ResidentMiB() - rssMark, rssMark, ResidentMiB());
        std::fflush(stdout);
        app.quit();
    });
    const int rc = app.exec();
    stop = true;
    for (std::thread& t : producers)
        t.join();
    return rc;
}
