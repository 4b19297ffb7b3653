// A click on the time axis to the first picture of the record at that time, over loopback: the
// whole program signs in to devcloud (with its media server), opens the playback page's time
// axis and plays "Lobby entrance"; then, round after round, a double click or an indicator
// release at a time inside one of the day's records, until the media library reports the first
// picture of the new play. Cloud records (HLS, play id 100) and device records (MP4, play id
// 150). Prints the median of each kind in milliseconds.
//
// Usage: playback_seek_bench [rounds=10]. Runs offscreen unless QT_QPA_PLATFORM is set.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/Playback/TimeAxisRules.h"
#include "PlaybackDevCloudSession.h"
#include "Median.h"

namespace {

// Milliseconds from each click to the first picture, one per round; -1 rounds that got none.
std::vector<double> Clicks(PlaybackTimeAxis* axis, int mode, bool indicator, int rounds)
{
    const int id = mode == 0 ? PlaybackTimeAxis::kCloudBase : PlaybackTimeAxis::kDeviceBase;
    const PlaybackWndInfo_t record = axis->WindowRecord(mode, 0);
    const std::vector<TimeAxisRules::Span> spans = mode == 0 ? TimeAxisRules::Spans(record.vecCloudRecord)
                                                             : TimeAxisRules::Spans(record.vecLocalRecord);
    std::vector<double> samples;
    if (spans.empty())
        return samples;
    std::atomic<qint64> began{-1};
    QElapsedTimer clock;
    const QMetaObject::Connection c = QObject::connect(
        axis->Engine(), &PlayBackFunction::SignalPlayBegan, axis->Engine(),
        [&](int playId) {
            qint64 none = -1;
            if (playId == id)
                began.compare_exchange_strong(none, clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    for (int r = 0; r < rounds; ++r) {
        const TimeAxisRules::Span& span = spans[static_cast<size_t>(r) % spans.size()];
        const qint64 at = std::min(span.llEnd, span.llBegin + 30 + r) * 1000;
        (void)QTest::qWaitFor([] { return false; }, 300);  // the previous play settles
        began = -1;
        clock.start();
        if (indicator)
            axis->OnPlayIndicatorValueChanged(at);
        else
            axis->OnProgressDoubleClicked(at);
        const bool ok = QTest::qWaitFor([&] { return began.load() >= 0; }, 15000);
        samples.push_back(ok ? began.load() / 1e6 : -1.0);
    }
    QObject::disconnect(c);
    return samples;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    int failures = 0;
    {
        playback_devcloud::Session session;
        const std::string failed = session.Open();
        if (!failed.empty()) {
            std::fprintf(stderr, "playback_seek_bench: %s\n", failed.c_str());
            return 1;
        }
        const int64_t lobby = session.ChannelId("DEMO00000001", 1);  // "Lobby entrance"
        PlaybackTimeAxis* axis = session.page->TimeAxis();
        for (int mode : {0, 1}) {
            const char* kind = mode == 0 ? "HLS" : "device MP4";
            if (!session.DropAndPlay(mode, 0, lobby)) {
                std::fprintf(stderr, "playback_seek_bench: %s: nothing played\n", kind);
                ++failures;
                continue;
            }
            for (bool indicator : {false, true}) {
                std::vector<double> samples = Clicks(axis, mode, indicator, rounds);
                const auto missed = std::count(samples.begin(), samples.end(), -1.0);
                samples.erase(std::remove(samples.begin(), samples.end(), -1.0), samples.end());
                std::printf("time-axis %s to first picture, %s, median ms: %.1f (%d rounds, %d without a picture)\n",
                            indicator ? "indicator" : "double click", kind, Median(samples, -1.0), rounds,
                            static_cast<int>(missed));
                failures += missed > 0 ? 1 : 0;
            }
        }
    }
    return failures ? 1 : 0;
}
