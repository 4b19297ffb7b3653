// Filling the device tree from devcloud's generated organisation (100,000 channels in 2,000
// departments) with the real logic library signed in, the model and the three panels in a
// shown 1920 x 1080 window on the offscreen platform; a cold load (caches dropped) and a warm
// one (from the caches).
// Figure of a load: an extra observer of the device manager stamps every channel notification;
// the load is filled when, at the end of a tick (its SignalDelayUpdate(false) returned), every
// channel row is placed and nothing is pending. The figure runs from the last stamp to the first
// such tick end; the statistics pass that brings the department counters up to date follows
// within its two-second rhythm and is printed for information. Also: the longest gap between
// two beats of a 10 ms timer on the GUI thread from the organisation request until the last tick
// of the load (that statistics pass) has ended, and the most CPU time the GUI thread spent between
// two beats (the same gap without the waits for a core of a busy machine).
// Usage: device_tree_fill_bench [channels, default 100000] [departments, default 2000]
// $VESK_BENCH_TRACE set prints the five longest heartbeat gaps (with $VESK_BENCH_TRACE_CPU too: the
// five with the most GUI CPU time) with the parts of the ticks that ran in them (tasks, insertions,
// statistics, views), and the ticks of the last half second and after.
// Prints "<cold|warm> fill after the last channel notification ms: <x>" and
// "<cold|warm> longest GUI heartbeat gap ms: <y>", with the whole load's time for information.
#include <QElapsedTimer>
#include <QTimer>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "CloudSession.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeModel.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "IZRLogicObserver.h"
#include "TreeBench.h"
#include "ZRLogicEvent.h"
#include "vtl/DPrintLog.h"

namespace {

// CPU time of the calling thread in nanoseconds.
qint64 ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Nanoseconds of one monotonic clock, shared by the bus thread and the GUI thread.
qint64 Now()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed();
}

// Stamps every channel notification on the bus thread.
class ChannelStamp : public ZRLogic::IZRLogicObserver {
public:
    virtual ~ChannelStamp() = default;
    int OnLogicEvent(ZRLogic::ZRLogicEvent*) override { return 0; }
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override
    {
        if (pEvent && pEvent->iType == ZRLogic::DeviceManagerNotifyChannelAddEvent::kTypeId) {
            last.store(Now());
            count.fetch_add(1);
        }
        return 0;
    }
    void Reset()
    {
        last.store(0);
        count.store(0);
    }
    std::atomic<qint64> last{0};
    std::atomic<int> count{0};
};

// When the parts of the current tick began, stamped by slots connected before the panels'.
struct TickPhases {
    qint64 start = 0;        // SignalDelayUpdate(true)
    qint64 announce = 0;     // the first insertion of the tick (the tasks' time is over)
    qint64 statistics = 0;   // the first department change of the statistics pass
    qint64 views = 0;        // SignalDelayUpdate(false), before the views lay out
};

void StampPhases(GroupTreeModel& model, TickPhases& phases)
{
    QObject::connect(&model, &GroupTreeModel::SignalDelayUpdate, &model, [&phases](bool bDelay) {
        if (bDelay)
            phases = TickPhases{Now()};
        else
            phases.views = Now();
    });
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, &model, [&phases] {
        if (!phases.announce)
            phases.announce = Now();
    });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&phases](const QModelIndex& at) {
        if (!at.parent().isValid() && !phases.statistics)
            phases.statistics = Now();
    });
}

struct LoadFigures {
    bool ok = false;
    double fillMs = 0;       // last channel notification -> tree filled
    double heartbeatMs = 0;  // longest heartbeat gap
    double heartbeatCpuMs = 0;  // most GUI-thread CPU time between two beats
    double wholeS = 0;       // organisation request -> tree filled
    int notifications = 0;
};

LoadFigures Load(CloudSession& session, GroupTreeModel& model, const TickPhases& phases, ChannelStamp& stamp,
                 int channels, bool cold)
{
    LoadFigures figures;
    qint64 filled = 0;  // the end of the first tick that left the tree filled after the last notification
    QObject context;
    std::vector<std::pair<qint64, std::pair<int, int>>> ticks;  // end, (pending tasks, placed rows)
    std::vector<TickPhases> tickPhases;
    QObject::connect(&model, &GroupTreeModel::SignalDelayUpdate, &context, [&](bool bDelay) {
        if (bDelay)
            return;
        const qint64 now = Now();
        tickPhases.push_back(phases);
        const int pending = model.PendingTaskCount();
        const int placed = treebench::ChannelRows(model);
        ticks.push_back({now, {pending, placed}});
        // The first tick that leaves the tree filled after the last notification so far; the
        // statistics ticks that follow leave it filled too.
        if (pending == 0 && placed == channels && filled <= stamp.last.load())
            filled = now;
    });
    // When the last channel notification reached the GUI thread (the model emits it there as it
    // takes the notification from its inbox).
    qint64 arrived = 0;
    QObject::connect(&model, &GroupTreeModel::SignalInsertChannel, &context, [&arrived] { arrived = Now(); },
                     Qt::DirectConnection);
    std::vector<qint64> beats;
    std::vector<qint64> beatCpu;  // the GUI thread's CPU time at each beat
    beats.reserve(100000);
    beatCpu.reserve(100000);
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, &context, [&beats, &beatCpu] {
        beats.push_back(Now());
        beatCpu.push_back(ThreadCpuNs());
    });

    treebench::DrainEvents();
    stamp.Reset();
    const qint64 start = Now();
    beats.push_back(start);
    beatCpu.push_back(ThreadCpuNs());
    heartbeat.start();
    const int seq = session.ChangeCorp(cold);
    if (seq < 0) {
        std::printf("ChangeCorp was not posted\n");
        return figures;
    }
    // Filled after the last notification, and no notification for three seconds after that (the
    // statistics pass, at most every two seconds, has run by then).
    const bool done = treebench::RunUntil(
        [&] {
            const qint64 last = stamp.last.load();
            return stamp.count.load() >= channels && filled > last && Now() - std::max(filled, last) > 3000000000LL;
        },
        900);
    heartbeat.stop();
    if (!done) {
        std::printf("the %s load did not fill the tree: %d notifications, %d rows, %d pending\n", cold ? "cold" : "warm",
                    stamp.count.load(), treebench::ChannelRows(model), model.PendingTaskCount());
        return figures;
    }
    // The heartbeat until the last tick of the load (the statistics pass) has ended.
    const qint64 end = ticks.back().first;
    qint64 longest = 0;
    qint64 mostCpu = 0;
    for (size_t i = 1; i < beats.size() && beats[i - 1] < end; ++i) {
        longest = std::max(longest, std::min(beats[i], end) - beats[i - 1]);
        mostCpu = std::max(mostCpu, beatCpu[i] - beatCpu[i - 1]);
    }
    figures.heartbeatCpuMs = mostCpu / 1e6;
    figures.ok = session.ResultOf(seq) == 0;
    figures.fillMs = (filled - stamp.last.load()) / 1e6;
    figures.heartbeatMs = longest / 1e6;
    figures.wholeS = (filled - start) / 1e9;
    figures.notifications = stamp.count.load();
    const qint64 last = stamp.last.load();
    std::printf("  the last channel notification reached the GUI thread after %.1f ms\n", (arrived - last) / 1e6);
    std::printf("  the last tick (department counters) ended %.1f ms after the last notification\n",
                (ticks.back().first - last) / 1e6);
    if (std::getenv("VESK_BENCH_TRACE")) {
        // The five longest heartbeat gaps, with the ticks that ran in them.
        std::vector<std::pair<qint64, size_t>> gaps;
        for (size_t i = 1; i < beats.size() && beats[i - 1] < end; ++i)
            gaps.emplace_back(std::getenv("VESK_BENCH_TRACE_CPU") ? beatCpu[i] - beatCpu[i - 1] : beats[i] - beats[i - 1], i);
        std::sort(gaps.rbegin(), gaps.rend());
        for (size_t g = 0; g < gaps.size() && g < 5; ++g) {
            const qint64 from = beats[gaps[g].second - 1];
            const qint64 to = beats[gaps[g].second];
            std::printf("  gap %.1f ms (GUI CPU %.1f ms) at %+.1f s:", gaps[g].first / 1e6,
                        (beatCpu[gaps[g].second] - beatCpu[gaps[g].second - 1]) / 1e6, (from - start) / 1e9);
            for (size_t t = 0; t < tickPhases.size() && t < ticks.size(); ++t) {
                const TickPhases& p = tickPhases[t];
                if (ticks[t].first <= from || p.start >= to)
                    continue;
                const qint64 announce = p.announce ? p.announce : (p.statistics ? p.statistics : p.views);
                const qint64 statistics = p.statistics ? p.statistics : p.views;
                std::printf(" tick %.1f ms (tasks %.1f, insertions %.1f, statistics %.1f, views %.1f; %d pending after)",
                            (ticks[t].first - p.start) / 1e6, (announce - p.start) / 1e6,
                            (statistics - announce) / 1e6, (p.views - statistics) / 1e6,
                            (ticks[t].first - p.views) / 1e6, ticks[t].second.first);
            }
            std::printf("\n");
        }
        for (const auto& tick : ticks) {
            if (tick.first >= last - 500000000LL)
                std::printf("  tick ended %+.1f ms, %d pending, %d placed\n", (tick.first - last) / 1e6,
                            tick.second.first, tick.second.second);
        }
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    const treebench::Program program(argc, argv);
    const int channels = program.organisation.channels;
    const int departments = program.organisation.departments;

    CloudSession::Options options;
    options.devcloudArgs = {"--generate-channels", std::to_string(channels), "--generate-depts",
                            std::to_string(departments), "--https-port", "-1"};
    options.corpId = "corp-generated";
    options.pushParam.clear();
    CloudSession session(options);
    std::string error;
    if (!session.Start(&error)) {
        std::printf("session: %s\n", error.c_str());
        return 1;
    }
    vtl::DPrintLog::instance()->SetLevel(4);
    std::printf("organisation: %d channels in %d departments from devcloud\n", channels, departments);

    ChannelStamp stamp;
    session.Device()->AddObserver(&stamp);
    int failures = 0;
    {
        GroupTreeModel model(session.Device());
        TickPhases phases;
        StampPhases(model, phases);
        treebench::PanelWindow window(session.Device(), &model);
        for (bool cold : {true, false}) {
            const char* name = cold ? "cold" : "warm";
            const LoadFigures figures = Load(session, model, phases, stamp, channels, cold);
            if (!figures.ok) {
                ++failures;
                continue;
            }
            std::printf("%s load: %d channel notifications, tree filled %.2f s after the request\n", name,
                        figures.notifications, figures.wholeS);
            std::printf("%s fill after the last channel notification ms: %.1f\n", name, figures.fillMs);
            std::printf("%s longest GUI heartbeat gap ms: %.1f\n", name, figures.heartbeatMs);
            std::printf("%s most GUI CPU between two heartbeats ms: %.1f\n", name, figures.heartbeatCpuMs);
        }
    }
    session.Device()->RemoveObserver(&stamp);
    return failures ? 1 : 0;
}
