// A channel chosen in the file list to its first page of 50 tiles drawn with decrypted
// thumbnails: the whole program signs in against devcloud with its media server on loopback
// (offscreen), and a file list shows "Lobby entrance" (72 cloud records a day) on a day with
// records. Each run starts from an empty thumbnail cache (the downloaded picture files stay, as
// they would in the program) and ends when every tile in view shows its decrypted picture and the
// view has been drawn. Prints the first run and the median of the runs.
//
//   file_list_page_bench [runs]      (default 10)
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "FileListCloudSession.h"
#include "Monitor/Playback/CloudRecordImageLoader.h"
#include "Monitor/Playback/PlayBackRecordView.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    file_list_cloud::Session session;
    const QString error = session.Start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    PlayBackView* view = session.view;
    // The day is found once; every run then chooses the channel again on that day.
    if (!session.ShowDayWithRecords(session.lobby)) {
        std::fprintf(stderr, "no day with records\n");
        return 1;
    }
    CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
    auto drawn = [&] {
        const QList<QGraphicsItem*> tiles = view->CloudView()->ItemList();
        if (tiles.size() < PlayBackView::kPageSize || view->IsPageRequestPending(true))
            return false;
        for (QGraphicsItem* tile : view->CloudView()->VisibleItems(false)) {
            if (!loader->IsImageLoaded(tile->data(PlayBackView::kRoleThumbUrl).toString()))
                return false;
        }
        return true;
    };

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        loader->ClearImageCache();
        QElapsedTimer timer;
        timer.start();
        view->SelectChannel(session.lobby);
        if (!QTest::qWaitFor(drawn, file_list_cloud::kWaitMs)) {
            std::fprintf(stderr, "run %d: the page was not drawn within %d ms\n", i + 1, file_list_cloud::kWaitMs);
            return 1;
        }
        view->grab();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        std::printf("run %d ms: %.1f\n", i + 1, times.back());
    }
    const double first = times.front();
    std::sort(times.begin(), times.end());
    std::printf("channel to 50 drawn tiles, first run ms: %.1f\n", first);
    std::printf("channel to 50 drawn tiles, median ms: %.1f\n", times[times.size() / 2]);
    session.Stop();
    return 0;
}
