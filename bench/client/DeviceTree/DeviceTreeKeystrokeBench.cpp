// Typing in the live panel's search bar over 100,000 channels in 2,000 departments (the fake
// device manager delivering from its own thread), with the model and the three panels in a
// shown 1920 x 1080 window on the offscreen platform.
// The keystrokes: "recorder 1234" one character at a time, erased again one character at a
// time, then "gen00001". Each is timed from the key press (the text changes inside it) until
// the search tree has laid out and painted and the event queue is empty.
// A person types a while after the organisation has loaded: the bench first runs the event loop
// until the hidden search trees have prepared themselves in idle time, and prints how long that
// took after the load and the longest gap of a 1 ms GUI heartbeat meanwhile (the longest step).
// The search field is clicked first, as a user does before typing; the click is timed and
// printed apart ("search field click ms").
// Usage: device_tree_keystroke_bench [channels, default 100000] [departments, default 2000]
// Prints one line per keystroke, then "keystroke median ms: <m>" and "keystroke worst ms: <w>";
// beside each time the GUI thread's CPU time in it (less sensitive to a busy machine) and how
// many channels the search matched against the text (its work); then the matches of the script.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeModel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeProxyModel.h"
#include "KTGui/KTSearchBar.h"
#include "OrgFakeDeviceManager.h"
#include "TreeBench.h"

namespace {

struct Keystroke {
    QString shown;  // the key as printed
    int key = 0;    // Qt::Key_Backspace, or 0 for a character
    QChar character;
};

std::vector<Keystroke> Script()
{
    std::vector<Keystroke> keys;
    const QString first = QStringLiteral("recorder 1234");
    for (QChar c : first)
        keys.push_back({c == QLatin1Char(' ') ? QStringLiteral("<space>") : QString(c), 0, c});
    for (int i = 0; i < first.size(); ++i)
        keys.push_back({QStringLiteral("<bs>"), Qt::Key_Backspace, QChar()});
    for (QChar c : QStringLiteral("gen00001"))
        keys.push_back({QString(c), 0, c});
    return keys;
}

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    const treebench::Program program(argc, argv);
    const int channels = program.organisation.channels;
    const int departments = program.organisation.departments;

    OrgFakeDeviceManager dm;
    dm.Generate(channels, departments);
    GroupTreeModel model(&dm);
    treebench::PanelWindow window(&dm, &model);
    // The search trees prepare after the load, all of it inside the measured wait below.
    for (int mode = GroupTree::kModeLive; mode < GroupTree::kModeCount; ++mode)
        window.Panel(mode)->SearchTree()->SetPrepareAfter(-1);
    if (!treebench::LoadFake(dm, model, channels))
        return 1;
    std::printf("organisation: %d channels in %d departments loaded\n", channels, departments);

    {
        for (int mode = GroupTree::kModeLive; mode < GroupTree::kModeCount; ++mode)
            window.Panel(mode)->SearchTree()->SetPrepareAfter(GroupTreeCtrl::kPrepareAfterMs);
        QElapsedTimer since;
        since.start();
        qint64 last = 0;
        double longestGap = 0;
        QTimer heartbeat;
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = since.nsecsElapsed();
            longestGap = std::max(longestGap, (now - last) / 1e6);
            last = now;
        });
        heartbeat.start();
        const bool prepared = treebench::RunUntil(
            [&] {
                for (int mode = GroupTree::kModeLive; mode < GroupTree::kModeCount; ++mode) {
                    if (!window.Panel(mode)->SearchTree()->IsPrepared())
                        return false;
                }
                return true;
            },
            120);
        heartbeat.stop();
        if (!prepared) {
            std::printf("the search trees did not prepare\n");
            return 1;
        }
        std::printf("search trees prepared after the load ms: %.2f (the wait for a quiet organisation %d ms included)\n",
                    since.nsecsElapsed() / 1e6, GroupTreeCtrl::kPrepareAfterMs);
        std::printf("search tree preparation longest GUI gap ms: %.2f\n", longestGap);
    }

    DeviceListPanel* live = window.Panel(0);
    QLineEdit* edit = live->SearchBar()->findChild<QLineEdit*>();
    if (!edit) {
        std::printf("no search field\n");
        return 1;
    }
    QElapsedTimer clickTimer;
    clickTimer.start();
    const double clickCpu = ThreadCpuMs();
    QTest::mouseClick(edit, Qt::LeftButton);
    treebench::DrainEvents();
    std::printf("search field click ms: %.2f\n", clickTimer.nsecsElapsed() / 1e6);
    std::printf("search field click cpu ms: %.2f\n", ThreadCpuMs() - clickCpu);
    edit->setFocus();

    // $VESK_BENCH_TRACE set prints when each keystroke starts (CLOCK_MONOTONIC, for perf --clockid).
    const bool trace = std::getenv("VESK_BENCH_TRACE") != nullptr;
    std::vector<double> times;
    std::vector<double> cpus;
    const GroupTreeProxyModel& searchProxy = *live->SearchTree()->Proxy();
    const qint64 matchedAtStart = searchProxy.MatchedChannels();
    for (const Keystroke& key : Script()) {
        const qint64 matchedBefore = searchProxy.MatchedChannels();
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = ThreadCpuMs();
        if (trace) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("  (keystroke starts at monotonic %ld.%09ld s)\n", static_cast<long>(now.tv_sec), now.tv_nsec);
        }
        if (key.key)
            QTest::keyClick(edit, static_cast<Qt::Key>(key.key));
        else
            QTest::keyClick(edit, key.character.toLatin1());
        treebench::DrainEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        const double cpu = ThreadCpuMs() - cpuStart;
        times.push_back(ms);
        cpus.push_back(cpu);
        const GroupTreeCtrl* search = live->SearchTree();
        const int shown = search->isVisible() ? treebench::ExpandedChannelRows(*search) : -1;
        std::printf("  %-7s \"%s\": %7.2f ms (cpu %.2f), %s, %lld matched\n", qPrintable(key.shown),
                    qPrintable(edit->text()), ms, cpu,
                    shown < 0 ? "main tree" : qPrintable(QStringLiteral("%1 channels listed").arg(shown)),
                    static_cast<long long>(searchProxy.MatchedChannels() - matchedBefore));
    }
    // The last text lists the channels of devices 10000-19999 (serials GEN000010000 on).
    const int expected = channels > 40000 ? std::min(channels / 4, 20000) * 4 - 40000 : 0;
    const int shown = treebench::ExpandedChannelRows(*live->SearchTree());
    if (edit->text() != QStringLiteral("gen00001") || shown != expected) {
        std::printf("wrong result: \"%s\" lists %d channels, %d expected\n", qPrintable(edit->text()), shown, expected);
        return 1;
    }
    std::printf("channels matched in the script: %lld\n",
                static_cast<long long>(searchProxy.MatchedChannels() - matchedAtStart));
    std::printf("keystroke median ms: %.2f\n", treebench::Median(times));
    std::printf("keystroke worst ms: %.2f\n", treebench::Max(times));
    std::printf("keystroke cpu median ms: %.2f\n", treebench::Median(cpus));
    std::printf("keystroke cpu worst ms: %.2f\n", treebench::Max(cpus));
    return 0;
}
