// The live view of the program against devcloud and its media server on loopback: the program's
// own sign-in and main window in this process (the real logic library and media SDK, the real
// monitor page), devcloud serving 25 channels of its own, each a stream of its own.
//  - open: the first channel double-clicked in the live tree (the pointer over its row), from
//    the double-click to the first picture painted in the cell, N opens (default 20), each
//    after the window was closed: median, minimum, maximum;
//  - load: the 25 channels in a 25-split; the CPU time of this process over a window of the run
//    against the CPU time of ffmpeg decoding the same 25 streams and scaling them to the cells'
//    surface size for as long; the peak memory per stream; the resident memory growth per
//    stream from minute 1 to the end of the run.
//
//   client_live_view_bench [--minutes M] [--opens N]     (defaults 10 and 20)
// Prints, among others:
//   double-click to first picture painted median ms: <x>
//   cpu ratio program/ffmpeg: <x>
//   peak memory per stream MB: <x>
//   memory growth per stream after minute 1 MB: <x>
// Needs an X server (the cells are painted as a person sees them).
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ClientAppReset.h"
#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "DevCloudFixture.h"
#include "MainFrame/MainFrame.h"
#include "MainFrame/OperatePlatform/AppListView.h"
#include "MainFrame/OperatePlatform/ModuleItem.h"
#include "MainFrame/OperatePlatform/OperatePlatform.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/IDeviceConfigPage.h"
#include "Monitor/Monitor.h"
#include "Monitor/MonitorPageFactory.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"
#include "Median.h"

extern char** environ;

namespace {

constexpr int kStreams = 25;
constexpr int kWaitMs = 60000;
constexpr double kCpuWindowSeconds = 60;

// The device-configuration page stands in: its web page is no part of what is measured.
class ConfigStandIn : public IDeviceConfigPage {
public:
    void LoadPage() override {}
    void PushSilenceMessage(QString) override {}
    QWidget* PageWidget() override { return m_label; }

private:
    QLabel* m_label = new QLabel(QStringLiteral("device configuration"));
};

class Pages : public MonitorPageFactory {
public:
    IDeviceConfigPage* CreateDeviceConfigPage() override
    {
        m_configs.emplace_back(new ConfigStandIn);
        return m_configs.back().get();
    }

private:
    std::vector<std::unique_ptr<ConfigStandIn>> m_configs;
};

double CpuSeconds(const rusage& u)
{
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double SelfCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return CpuSeconds(u);
}

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double StatusMb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size())) / 1024.0;
    }
    return 0;
}

// Peak resident memory starts counting again here (Linux: "5" to clear_refs).
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Channels(const QAbstractItemModel* model, const QModelIndex& parent, QModelIndexList* out)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex at = model->index(row, 0, parent);
        if (at.data(RoleNodeType).toInt() == NodeChannel)
            out->append(at);
        else
            Channels(model, at, out);
    }
}

int Fail(const char* what)
{
    std::fprintf(stderr, "client_live_view_bench: %s\n", what);
    std::fflush(stderr);
    return 1;
}

// Waits until `done` holds, `limitMs` at most, with the GUI thread running its event loop as
// the program's own does: asleep only until the next event arrives. (QTest::qWaitFor sleeps
// 10 ms between its passes, holding back the queued play-began report and the repaint the
// figure is about by up to that much each.)
template <typename Done>
bool WaitAsTheProgram(Done done, int limitMs)
{
    QTimer limit;  // its time-out wakes the loop
    limit.setSingleShot(true);
    limit.start(limitMs);
    while (!done()) {
        if (!limit.isActive())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class Bench {
public:
    Bench(devcloudtest::DevCloudFixture& cloud, RealMonitor* page) : m_cloud(cloud), m_page(page) {}

    QWndManager* Grid() const { return m_page->VideoWindow()->Manager(); }
    int State(int window) const { return m_page->VideoWindow()->GetVideoState(window); }
    QAbstractItemView* Tree() const { return m_page->LeftBar()->Panel()->MainTree()->View(); }

    // Double-click to the first picture painted, `opens` times in window 0.
    bool Opens(int opens)
    {
        QModelIndexList rows;
        Channels(Tree()->model(), {}, &rows);
        if (rows.isEmpty())
            return false;
        std::vector<double> times;
        for (int i = 0; i < opens; ++i) {
            Grid()->SignalCloseVideo(0);
            m_page->VideoWindow()->SetSelectedWnd(0);
            QAbstractItemView* tree = Tree();
            tree->scrollTo(rows.first());
            const QPoint at = tree->visualRect(rows.first()).center();
            QCursor::setPos(tree->viewport()->mapToGlobal(at));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QPlayWndVideoDraw* surface = Grid()->Cell(0)->GetDrawWnd();
            const int painted = surface->PaintedFrames();
            QElapsedTimer clock;
            clock.start();
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            const bool shown =
                WaitAsTheProgram([&] { return State(0) == 1 && surface->PaintedFrames() > painted; }, kWaitMs);
            const double ms = clock.nsecsElapsed() / 1e6;
            if (!shown) {
                std::fprintf(stderr, "open %d: no picture (cell state %d)\n", i + 1, State(0));
                return false;
            }
            times.push_back(ms);
            std::printf("open %d: %.1f ms\n", i + 1, ms);
            std::fflush(stdout);
        }
        std::sort(times.begin(), times.end());
        std::printf("double-click to first picture painted median ms: %.1f\n", Median(times));
        std::printf("double-click to first picture painted min ms: %.1f\n", times.front());
        std::printf("double-click to first picture painted max ms: %.1f\n", times.back());
        Grid()->SignalCloseVideo(0);
        return true;
    }

    // 25 channels in a 25-split for `minutes`; then ffmpeg on the same streams.
    bool Load(double minutes)
    {
        QModelIndexList rows;
        Channels(Tree()->model(), {}, &rows);
        if (rows.size() < kStreams) {
            std::fprintf(stderr, "%d channels in the tree, %d needed\n", int(rows.size()), kStreams);
            return false;
        }
        QTest::qWait(2000);  // the closed stream of the opens is gone
        const double rssBefore = StatusMb("VmRSS");
        ResetPeak();
        QMetaObject::invokeMethod(m_page, "OnSplitChanged", Qt::DirectConnection, Q_ARG(int, 25));
        for (int i = 0; i < kStreams; ++i)
            m_page->PlayChannelInWnd(rows.at(i).data(RoleId).toLongLong(), i, false);
        auto playing = [this] {
            int n = 0;
            for (int i = 0; i < kStreams; ++i)
                n += State(i) == 1 ? 1 : 0;
            return n;
        };
        if (!QTest::qWaitFor([&] { return playing() == kStreams; }, kWaitMs)) {
            std::fprintf(stderr, "%d of %d cells play\n", playing(), kStreams);
            return false;
        }
        QPlayWndVideoDraw* surface = Grid()->Cell(0)->GetDrawWnd();
        const QSize cell = surface->size();
        std::printf("cells: %d x %d\n", cell.width(), cell.height());

        // The URLs the cells play, for ffmpeg.
        std::vector<std::string> urls;
        for (int i = 0; i < kStreams; ++i) {
            RealPlayWndInfo_t info;
            m_page->Engine()->GetWndInfo(i, &info);
            urls.push_back("rtsp://127.0.0.1:" + std::to_string(m_cloud.RtspPort()) + "/live/" +
                           info.strDeviceId.toStdString() + "/" + std::to_string(info.iChannelNo) + "/" +
                           (info.iStreamType == 0 ? "main" : "sub"));
        }

        const double total = std::max(minutes * 60, 20.0);
        const double settle = 5;
        const double cpuWindow = std::min(kCpuWindowSeconds, total - settle);
        const double memoryMark = minutes >= 2 ? 60 : total / 2;
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(static_cast<int>(settle * 1000));
        const double cpuStart = SelfCpuSeconds();
        const int paintedStart = Painted();
        QTest::qWait(static_cast<int>(cpuWindow * 1000));
        const double ours = SelfCpuSeconds() - cpuStart;
        const int paintedInWindow = Painted() - paintedStart;
        double rssMark = 0;
        if (clock.elapsed() < memoryMark * 1000)
            QTest::qWait(static_cast<int>(memoryMark * 1000 - clock.elapsed()));
        rssMark = StatusMb("VmRSS");
        if (clock.elapsed() < total * 1000)
            QTest::qWait(static_cast<int>(total * 1000 - clock.elapsed()));
        const double rssEnd = StatusMb("VmRSS");
        const double peak = StatusMb("VmHWM");
        const int stillPlaying = playing();
        for (int i = 0; i < kStreams; ++i)
            Grid()->SignalCloseVideo(i);
        QTest::qWait(2000);

        const double theirs = Ffmpeg(urls, cell, cpuWindow);
        std::printf("cells playing at the end: %d of %d\n", stillPlaying, kStreams);
        std::printf("pictures painted per cell and second: %.1f\n", paintedInWindow / cpuWindow / kStreams);
        std::printf("program cpu s (25 streams, %.0f s): %.2f\n", cpuWindow, ours);
        std::printf("ffmpeg cpu s (25 streams, %.0f s, scaled to %d x %d): %.2f\n", cpuWindow, cell.width(),
                    cell.height(), theirs);
        if (theirs > 0)
            std::printf("cpu ratio program/ffmpeg: %.2f\n", ours / theirs);
        std::printf("peak memory per stream MB: %.1f (peak %.1f MB, %.1f MB before)\n",
                    (peak - rssBefore) / kStreams, peak, rssBefore);
        std::printf("memory growth per stream after minute %.1f MB: %.3f (%.1f MB at the mark, %.1f at %.1f min)\n",
                    memoryMark / 60, (rssEnd - rssMark) / kStreams, rssMark, rssEnd, total / 60);
        std::fflush(stdout);
        return stillPlaying == kStreams;
    }

private:
    int Painted() const
    {
        int sum = 0;
        for (int i = 0; i < kStreams; ++i)
            sum += Grid()->Cell(i)->GetDrawWnd()->PaintedFrames();
        return sum;
    }

    // CPU seconds of one ffmpeg decoding the streams and scaling them to the cell's size.
    static double Ffmpeg(const std::vector<std::string>& urls, QSize cell, double seconds)
    {
        if (std::strlen(VESK_FFMPEG) == 0) {
            std::fprintf(stderr, "no ffmpeg was found at configure time\n");
            return 0;
        }
        std::vector<std::string> args = {VESK_FFMPEG, "-hide_banner", "-loglevel", "error", "-nostdin"};
        for (const std::string& url : urls)
            args.insert(args.end(), {"-rtsp_transport", "tcp", "-an", "-i", url});
        const std::string scale = "scale=" + std::to_string(cell.width()) + ":" + std::to_string(cell.height()) +
                                  ":flags=fast_bilinear,format=bgra";
        for (size_t i = 0; i < urls.size(); ++i)
            args.insert(args.end(), {"-map", std::to_string(i) + ":v", "-t", std::to_string(int(seconds)), "-vf",
                                     scale, "-f", "null", "-"});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return 0;
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "ffmpeg failed\n");
            return 0;
        }
        return CpuSeconds(usage);
    }

    devcloudtest::DevCloudFixture& m_cloud;
    RealMonitor* m_page;
};

}  // namespace

int main(int argc, char** argv)
{
    double minutes = 10;
    int opens = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0)
            minutes = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--opens") == 0)
            opens = std::atoi(argv[i + 1]);
    }
    if (minutes <= 0 || opens <= 0)
        return Fail("--minutes and --opens need positive numbers");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));

    // 25 channels of their own devices: no offline, key or password devices among them.
    devcloudtest::DevCloudFixture cloud({"--generate-channels", "25", "--offline-every", "0", "--custom-key-every",
                                         "0"},
                                        devcloudtest::DevCloudFixture::Media::kOn);
    if (!cloud.Started())
        return Fail(cloud.StartError().c_str());
    int status = 0;
    {
        SettingsSandbox sandbox;
        QDir().mkpath(sandbox.PublicDir());
        sandbox.WritePublicFile("Settings.ini", "[Domain]\nServerAddress=127.0.0.1\nServerPort=" +
                                                    QByteArray::number(cloud.HttpPort()) +
                                                    "\nHttps=0\n[Function]\nCurCopId=corp-generated\n");
        SettingsSandbox::ReloadSettings();
        ResetClientApp();
        Pages pages;
        MonitorPageFactory* previousPages = MonitorPageFactory::Install(&pages);
        PromptAnswerer prompts;
        const QString account = QString::fromStdString(cloud.DemoAccount());
        const QString password = QString::fromStdString(cloud.DemoPassword());
        prompts.ExpectExec(QStringLiteral("LoginDlg"), QDialog::Accepted, [&](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("leUser"))->setText(account);
            dialog->findChild<QLineEdit*>(QStringLiteral("lePwd"))->setText(password);
            dialog->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
            (void)QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, kWaitMs);
        });
        auto* window = theClientApp.Init() ? dynamic_cast<MainFrame*>(theClientApp.m_pMainFrame) : nullptr;
        RealMonitor* page = nullptr;
        if (window) {
            window->SetExitLoop([](int) {});
            // The whole screen (no window manager maximises under Xvfb).
            if (window->screen())
                window->setGeometry(window->screen()->geometry());
            OperatePlatform* workbench = window->Workbench();
            (void)QTest::qWaitFor([&] { return !workbench->AppList()->ItemList().isEmpty(); }, kWaitMs);
            for (QGraphicsItem* item : workbench->AppList()->ItemList()) {
                auto* tile = dynamic_cast<ModuleItem*>(item);
                if (tile && tile->AppInfo().strAppId.toInt() == 1)
                    tile->ClickAt(tile->boundingRect().center());
            }
            (void)QTest::qWaitFor([&] { return window->MonitorPage()->RefreshState() == Monitor::kStateLoaded; },
                                  kWaitMs);
            page = dynamic_cast<RealMonitor*>(window->MonitorPage()->GetRealMonitor());
        }
        if (!page || window->MonitorPage()->RefreshState() != Monitor::kStateLoaded) {
            status = Fail("the live view did not open");
        } else {
            Bench bench(cloud, page);
            QModelIndexList rows;
            (void)QTest::qWaitFor(
                [&] {
                    rows.clear();
                    Channels(bench.Tree()->model(), {}, &rows);
                    return rows.size() >= kStreams;
                },
                kWaitMs);
            if (!bench.Opens(opens))
                status = Fail("the opens did not finish");
            else if (!bench.Load(minutes))
                status = Fail("not every stream played to the end");
        }
        theClientApp.UnInit();
        ResetClientApp();
        MonitorPageFactory::Install(previousPages);
    }
    return status;
}
