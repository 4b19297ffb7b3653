// The alarm list over a dense day of 10,000 messages with pictures, offscreen, the fake alarm
// manager answering pages from its own thread and a toy video player decrypting on the picture
// loader's thread. The list is paged in by scrolling to the bottom until the last page, then the
// grid jumps to twenty places. The downloads of the tiles near view are answered at once with one
// encrypted file (as from a cache). Prints the pictures asked for and decrypted against the tiles that were
// ever in view plus two rows, the median and worst time to append a page of 100, and the peak
// resident memory.
// Usage: alarm_list_bench [messages, default 10000]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

#include "AlarmWorld.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmImgLoader.h"
#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/AlarmMessage/AlarmMsgItem.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "ToyVideoPlayer.h"

using namespace alarm_test;

namespace {
std::vector<ZRLogic::AlarmMsgInfo_t> PageOf(int first, int count)
{
    std::vector<ZRLogic::AlarmMsgInfo_t> out;
    for (int i = first; i < first + count; ++i) {
        const QDateTime when = QDateTime(QDate(2026, 1, 15), QTime(23, 59, 59)).addSecs(-8 * i);
        out.push_back(Message(i + 1, when.toString(QStringLiteral("yyyyMMddTHHmmss")).toStdString(),
                              "http://pictures/" + std::to_string(i + 1) + ".jpg"));
    }
    return out;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    const int total = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;

    World world;
    FakeJournal journal;
    toy::ToyVideoPlayer player(&journal);
    theClientApp.m_pVideoPlayer = &player;
    const QString picture = world.folder.filePath(QStringLiteral("picture.bin"));
    QFile file(picture);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(toy::Encrypted(Qt::darkCyan, "SN-A"));
    file.close();

    auto page = std::make_unique<AlarmMessage>();
    page->resize(1440, 900);
    page->show();
    AlarmMsgView* view = page->View();
    QSet<QString> everNear;
    // Notes the tiles near view and answers their downloads at once (as a cache would).
    auto near = [&] {
        for (QGraphicsItem* item : view->Grid()->VisibleItems(true))
            everNear.insert(item->data(AlarmMsgItem::kKeyRole).toString());
    };
    // Every position the grid takes counts, also those Qt moves it to when the scene grows.
    QObject::connect(view->Grid()->verticalScrollBar(), &QScrollBar::valueChanged, view, near);
    auto noteNear = [&] {
        near();
        for (QGraphicsItem* item : view->Grid()->VisibleItems(true)) {
            if (item->data(AlarmMsgItem::kFileRole).toString().isEmpty())
                view->PictureDownloadFinishByPath(0, item->data(AlarmMsgItem::kUrlRole).toString(), picture);
        }
        World::Deliver();
    };
    std::vector<double> appendMs;
    int served = 0;
    auto answerPage = [&](int seq) {
        const int count = std::min(100, total - served);
        const auto messages = PageOf(served, count);
        served += count;
        QElapsedTimer timer;
        timer.start();
        world.AnswerPage(seq, messages, 0, count);
        appendMs.push_back(timer.nsecsElapsed() / 1e6);
        near();
    };

    page->OnChannelClicked(kFront);
    answerPage(World::LastSeq(world.logic.Alarm(), "QueryAlarm"));
    noteNear();
    int lastSeq = World::LastSeq(world.logic.Alarm(), "QueryAlarm");
    QScrollBar* bar = view->Grid()->verticalScrollBar();
    while (!view->NoMore()) {
        bar->setValue(bar->maximum());
        World::Deliver();
        noteNear();
        const int seq = World::LastSeq(world.logic.Alarm(), "QueryAlarm");
        if (seq == lastSeq)
            break;
        lastSeq = seq;
        answerPage(seq);
    }
    for (int i = 1; i <= 20; ++i) {
        bar->setValue(bar->maximum() * ((i * 7) % 20) / 20);
        World::Deliver();
        noteNear();
    }
    QElapsedTimer wait;
    wait.start();
    while (AlarmImgLoader::GetInstance()->QueueSize() > 0 && wait.elapsed() < 30000)
        World::Deliver();
    QThread::msleep(200);
    World::Deliver();

    std::sort(appendMs.begin(), appendMs.end());
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const int decrypted = static_cast<int>(player.Calls().size());
    std::printf("messages listed: %d in %zu pages\n", view->MessageCount(), appendMs.size());
    std::printf("tiles ever in view plus two rows: %d\n", everNear.size());
    std::printf("pictures asked of the downloader: %d\n", view->DownloadsAsked());
    std::printf("pictures decrypted: %d\n", decrypted);
    std::printf("page append median ms: %.2f\n", appendMs.empty() ? 0.0 : appendMs[appendMs.size() / 2]);
    std::printf("page append worst ms: %.2f\n", appendMs.empty() ? 0.0 : appendMs.back());
    std::printf("peak resident MB: %.1f\n", usage.ru_maxrss / 1024.0);
    const bool bounded = view->DownloadsAsked() <= everNear.size() && decrypted <= everNear.size();
    std::printf("pictures within the tiles ever near view: %s\n", bounded ? "yes" : "no");
    page.reset();
    theClientApp.m_pVideoPlayer = &world.logic.Video();
    return bounded ? 0 : 1;
}
