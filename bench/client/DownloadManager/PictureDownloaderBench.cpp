// The picture downloader against devcloud with its media server over loopback:
//  - pictures fetched and stored per second (distinct addresses, all asked at once, best of 3);
//  - cache hits answered per second (the same addresses asked again, best of 3).
// Usage: picture_downloader_bench [pictures per round, default 300] [hits per round, default 20000]
// Prints "devcloud pictures per second: <n>" and "cache hits per second: <n>".
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/DownloadManager/PictureDownloader.h"
#include "DevCloudFixture.h"
#include "vtl/DPrintLog.h"

namespace {

// Counts answers on the GUI thread, as a window does; stops the loop when all are in.
class Counter : public QObject {
public:
    Counter(PictureDownloader* downloader, QEventLoop* loop) : m_loop(loop)
    {
        connect(downloader, &PictureDownloader::SignalDownloadFinish, this,
                [this](int iError, const QString&, const QString&) {
                    ++m_answers;
                    m_failures += iError != 0;
                    if (m_answers == m_expected) {
                        m_loop->quit();
                    }
                },
                Qt::QueuedConnection);
    }
    void Expect(int n)
    {
        m_expected = n;
        m_answers = 0;
        m_failures = 0;
    }
    int Answers() const { return m_answers; }
    int Failures() const { return m_failures; }

private:
    QEventLoop* m_loop;
    int m_expected = 0;
    int m_answers = 0;
    int m_failures = 0;
};

// Asks for every address, waits for every answer; the rate per second, or -1 on failure.
double Round(PictureDownloader* downloader, Counter* counter, QEventLoop* loop, const std::vector<QString>& urls)
{
    counter->Expect(static_cast<int>(urls.size()));
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, loop, &QEventLoop::quit);
    limit.start(120000);
    QElapsedTimer timer;
    timer.start();
    for (const QString& url : urls) {
        downloader->Get(url);
    }
    loop->exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (counter->Answers() != static_cast<int>(urls.size()) || counter->Failures() != 0) {
        std::fprintf(stderr, "round failed: %d answers, %d failures of %zu\n", counter->Answers(),
                     counter->Failures(), urls.size());
        return -1;
    }
    return urls.size() / seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pictures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int hits = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20000;
    vtl::DPrintLog::instance()->SetLevel(4);  // a release build's level

    devcloudtest::DevCloudFixture cloud({}, devcloudtest::DevCloudFixture::Media::kOn);
    if (!cloud.Started()) {
        std::fprintf(stderr, "devcloud did not start: %s\n", cloud.StartError().c_str());
        return 1;
    }
    QTemporaryDir dir;
    PictureDownloader downloader(dir.path());
    QEventLoop loop;
    Counter counter(&downloader, &loop);
    const QString base = QStringLiteral("http://%1:%2/media/picture/DEMO00000001/1/")
                             .arg(QString::fromStdString(cloud.Host()))
                             .arg(cloud.HttpPort());

    double bestFetch = -1;
    std::vector<QString> last;
    for (int round = 0; round < 3; ++round) {
        std::vector<QString> urls;
        for (int i = 0; i < pictures; ++i) {
            urls.push_back(base + QStringLiteral("b%1-%2.jpg").arg(round).arg(i));
        }
        bestFetch = std::max(bestFetch, Round(&downloader, &counter, &loop, urls));
        last = urls;
    }
    std::vector<QString> repeated;
    for (int i = 0; i < hits; ++i) {
        repeated.push_back(last[static_cast<size_t>(i) % last.size()]);
    }
    double bestHits = -1;
    for (int round = 0; round < 3; ++round) {
        bestHits = std::max(bestHits, Round(&downloader, &counter, &loop, repeated));
    }
    if (bestFetch < 0 || bestHits < 0) {
        return 1;
    }
    std::printf("devcloud pictures per second: %.0f\n", bestFetch);
    std::printf("cache hits per second: %.0f\n", bestHits);
    return 0;
}
