/*
 * Measures the running client from inside its own process: time and memory come from the kernel's
 * clocks and /proc, and CPU from rusage. The constructor registers the steps. A step that returns
 * kWait keeps its progress in members, and a later call picks it up from there. The grid step
 * leaves the cell count, memory baseline, cell size and stream URLs that later steps need, and the
 * hold leaves the CPU figure that the ffmpeg step compares against. Hold and soak share one
 * running flag, start time and CPU count, so one must end before the other begins.
 */
#include "BenchSteps.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"
#include "GuiEventClock.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that ffmpeg
// inherits this process's environment.
extern char** environ;

namespace {

// Also subtracted from the gap between two beats, so that only the lateness counts as a stall.
constexpr int kHeartbeatMs = 10;
constexpr int kPlaying = 1;  // a cell's video state while it plays

// Uses the same clock as the starter's stamp, so the two can be subtracted, and setting the wall
// clock does not disturb a measurement. The cast comes before the multiplication to keep it in 64
// bits.
qint64 MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Milliseconds since this process started: from the starter's stamp when it left one, else
// from the kernel's start time (clock ticks since boot).
double MsSinceStart()
{
    bool ok = false;
    // An unset or non-numeric variable leaves ok false, and the kernel's figure is used instead.
    const qint64 spawned = qEnvironmentVariable("VESK_BENCH_SPAWNED_NS").toLongLong(&ok);
    if (ok && spawned > 0)
        return (MonotonicNs() - spawned) / 1e6;
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name (which may hold spaces) start at the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // The first entry after the name is field 3, so field n sits at index n - 3: field 22 is index
    // 19, and at least 20 entries are needed.
    if (fields.size() < 20)
        return -1;
    // With 100 ticks per second, 12345 ticks become 123.45 s, so this way is only exact to 10 ms.
    const double startedS = fields[19].toDouble() / sysconf(_SC_CLK_TCK);  // field 22
    timespec boot{};
    // The kernel's start time includes time spent suspended, so it has to be compared with the
    // boot-time clock; CLOCK_MONOTONIC leaves suspension out.
    clock_gettime(CLOCK_BOOTTIME, &boot);
    return (boot.tv_sec + boot.tv_nsec / 1e9 - startedS) * 1000;
}

// A number field of /proc/self/status (kB for sizes); 0 when unknown.
double StatusField(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The colon makes the whole name match, so a longer field name with the same beginning is not
    // taken for it.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   204800 kB" is cut after the key, trimmed to "204800 kB" and
        // split, which gives 204800.
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

// Turns the kernel's kB into MB, so 204800 gives 200; an unknown field stays 0.
double StatusMb(const char* field)
{
    return StatusField(field) / 1024.0;
}

// CPU time of the calling thread, in ms.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

}  // namespace

// What the allocator holds: bytes in use and free in its arenas, bytes in mapped blocks, and
// the process's threads.
QString BenchSteps::AllocatorFigures()
{
    // mallinfo2 reports in size_t, whereas the older mallinfo has int fields that wrap on large
    // heaps.
    const struct mallinfo2 info = mallinfo2();
    const double mb = 1024.0 * 1024.0;
    return QStringLiteral("heap in use MB %1, heap free MB %2, mapped blocks MB %3, threads %4")
        .arg(info.uordblks / mb, 0, 'f', 1)
        .arg(info.fordblks / mb, 0, 'f', 1)
        .arg(info.hblkhd / mb, 0, 'f', 1)
        .arg(StatusField("Threads"), 0, 'f', 0);
}

namespace {

// Walks the tree depth first, so the channels come out in the order of their rows, top to bottom.
// A channel's own children are not visited, and a group without channels adds nothing. The indexes
// hold only until the model changes, so use them at once.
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

// Returns 0 for refused input and fills why, so callers need only test for 0. "0", "-5", "1.5" and
// a number too large for int are all refused. AmountWithCells uses it for minutes as well.
int Seconds(const QString& argument, QString* why)
{
    bool ok = false;
    const int value = argument.toInt(&ok);
    if (!ok || value <= 0)
        *why = QStringLiteral("needs a positive whole number, not \"%1\"").arg(argument);
    return ok && value > 0 ? value : 0;
}

qint64 NowMs()
{
    return MonotonicNs() / 1000000;
}

}  // namespace

BenchSteps::BenchSteps(ProgramDriver* driver) : QObject(driver)
{
    // The lambdas capture this, which relies on the driver being the parent: this object lives
    // until the driver's destruction unless something deletes it sooner.
    driver->AddStep(QStringLiteral("bench-startup"), [this](const QString&, QString* why) { return Startup(why); });
    driver->AddStep(QStringLiteral("bench-grid"), [this](const QString& a, QString* why) { return Grid(a, why); });
    driver->AddStep(QStringLiteral("bench-hold"), [this](const QString& a, QString* why) { return Hold(a, why); });
    driver->AddStep(QStringLiteral("bench-close-cells"), [this](const QString&, QString* why) { return CloseCells(why); });
    driver->AddStep(QStringLiteral("bench-ffmpeg"), [this](const QString& a, QString* why) { return Ffmpeg(a, why); });
    driver->AddStep(QStringLiteral("bench-soak"), [this](const QString& a, QString* why) { return Soak(a, why); });
    // The sign-in window's first expose is watched from the start of the steps, not from the
    // first tick of bench-startup: work the program queues right after that expose would
    // otherwise count as start-up whenever the expose comes before the tick.
    connect(driver, &ProgramDriver::Started, this, [this] {
        m_watching = true;
        // A filter on the application object sees events before their receivers do, so the sign-in
        // window need not exist yet.
        QCoreApplication::instance()->installEventFilter(this);
    });
}

BenchSteps::~BenchSteps()
{
    // The test for a positive pid matters: with -1, kill would signal every process the user may
    // signal. The waitpid reaps the child so that no zombie stays behind, and it blocks until
    // ffmpeg has ended.
    if (m_ffmpegPid > 0) {
        kill(m_ffmpegPid, SIGTERM);
        waitpid(m_ffmpegPid, nullptr, 0);
    }
}

double BenchSteps::ResidentMb()
{
    return StatusMb("VmRSS");
}

double BenchSteps::PeakResidentMb()
{
    return StatusMb("VmHWM");
}

void BenchSteps::ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // When the file cannot be opened, the old peak simply stays in force.
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");  // the peak resident size starts again from now
}

double BenchSteps::CpuSeconds()
{
    // RUSAGE_SELF covers all threads of this process but not its children, so ffmpeg's CPU time
    // never enters the program's figure.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BenchSteps::Say(const QString& line) const
{
    std::printf("driver: %s\n", line.toUtf8().constData());
    // Output to a pipe is buffered in blocks; without the flush a reader would get the lines late.
    std::fflush(stdout);
}

bool BenchSteps::eventFilter(QObject* watched, QEvent* event)
{
    // Only the first expose counts; once m_exposedMs is set, later ones are ignored. The event is
    // always passed on, so the window paints as usual.
    if (m_exposedMs < 0 && event->type() == QEvent::Expose) {
        QWidget* login = ProgramDriver::ShownWindow(QStringLiteral("LoginDlg"));
        // Expose events go to the QWindow, not to the widget, hence the comparison with
        // windowHandle(). They are also sent when a window stops being exposed, so isExposed() is
        // asked too.
        if (login && login->windowHandle() == watched && login->windowHandle()->isExposed()) {
            m_exposedMs = MsSinceStart();
            QCoreApplication::instance()->removeEventFilter(this);
        }
    }
    return QObject::eventFilter(watched, event);
}

ProgramDriver::Outcome BenchSteps::Startup(QString* /*why*/)
{
    if (!m_watching) {
        // The steps start as the sign-in window is about to show: its first expose is still
        // to come, unless the window system was quicker.
        m_watching = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
    QWidget* login = ProgramDriver::ShownWindow(QStringLiteral("LoginDlg"));
    // Catches a window that was exposed before the filter was in place; the time is then that of
    // this call, slightly after the real expose.
    if (m_exposedMs < 0 && login && login->windowHandle() && login->windowHandle()->isExposed())
        m_exposedMs = MsSinceStart();
    if (m_exposedMs < 0)
        return Outcome::kWait;
    // Needed when the line above supplied the time, as the filter is then still installed;
    // otherwise it has no effect.
    QCoreApplication::instance()->removeEventFilter(this);
    Say(QStringLiteral("startup to sign-in window ms: %1").arg(m_exposedMs, 0, 'f', 1));
    return Outcome::kDone;
}

// Counts 0 when the live page is not shown, which makes a hold that ends then fail.
int BenchSteps::Playing() const
{
    RealMonitor* page = ProgramDriver::ShownLivePage();
    int playing = 0;
    for (int i = 0; page && i < m_cells; ++i)
        playing += page->VideoWindow()->GetVideoState(i) == kPlaying ? 1 : 0;
    return playing;
}

// Sums the cells' running picture counters; the total means little by itself, and Hold uses the
// difference between two readings.
int BenchSteps::Painted() const
{
    RealMonitor* page = ProgramDriver::ShownLivePage();
    int painted = 0;
    for (int i = 0; page && i < m_cells; ++i) {
        QSinglePlayMnger* cell = page->VideoWindow()->Manager()->Cell(i);
        painted += cell ? cell->GetDrawWnd()->PaintedFrames() : 0;
    }
    return painted;
}

void BenchSteps::NotePainting()
{
    RealMonitor* page = ProgramDriver::ShownLivePage();
    const qint64 now = NowMs();
    // Only new entries get -1, and existing ones keep their values. After Soak has cleared the
    // vectors, every cell therefore differs from its count at the first note and gets a time
    // stamp, even one that has painted nothing.
    m_cellPainted.resize(static_cast<size_t>(m_cells), -1);
    m_cellPaintedMs.resize(static_cast<size_t>(m_cells), -1);
    for (int i = 0; page && i < m_cells; ++i) {
        QSinglePlayMnger* cell = page->VideoWindow()->Manager()->Cell(i);
        const int painted = cell ? cell->GetDrawWnd()->PaintedFrames() : 0;
        const auto at = static_cast<size_t>(i);
        // Tests for a change rather than growth, so a counter that starts again from a lower
        // number also counts as painting.
        if (painted != m_cellPainted[at]) {
            m_cellPainted[at] = painted;
            m_cellPaintedMs[at] = now;
        }
    }
}

int BenchSteps::PaintingCells() const
{
    const qint64 now = NowMs();
    // A cell last noted at 52000 ms still counts at 57000 but not at 57001. The result is only as
    // fresh as the calls to NotePainting, which is why Soak makes one on each call.
    return static_cast<int>(std::count_if(m_cellPaintedMs.begin(), m_cellPaintedMs.end(),
                                          [now](qint64 at) { return at >= 0 && now - at <= 5000; }));
}

ProgramDriver::Outcome BenchSteps::Grid(const QString& argument, QString* why)
{
    RealMonitor* page = ProgramDriver::ShownLivePage();
    if (!page) {
        *why = QStringLiteral("the live view is not open (monitor first)");
        return Outcome::kFail;
    }
    QVideoWindow* video = page->VideoWindow();
    // The first half is tried again until the tree holds enough channels; once the cells are
    // opened, later calls go straight to waiting for pictures.
    if (!m_opened) {
        const int cells = argument.toInt();
        if (cells != 1 && cells != 4 && cells != 9 && cells != 16 && cells != 25) {
            *why = QStringLiteral("N is 1, 4, 9, 16 or 25");
            return Outcome::kFail;
        }
        QModelIndexList rows;
        Channels(page->LeftBar()->Panel()->MainTree()->View()->model(), QModelIndex(), &rows);
        // With 16 cells wanted and 7 channels loaded, the text reads "16 channels in the live tree
        // (7 so far)".
        if (rows.size() < cells) {
            // Still loading (the departments' channels come after them): the step waits.
            *why = QStringLiteral("%2 channels in the live tree (%1 so far)").arg(rows.size()).arg(cells);
            return Outcome::kWait;
        }
        // Covers the largest grid, whatever the new size, and comes before the baseline is read so
        // that streams from earlier are not opened on top of it.
        for (int i = 0; i < 25; ++i)
            video->Manager()->SignalCloseVideo(i);
        m_cells = cells;
        // The baseline and the peak reset must both come before the first cell opens, so that the
        // peak printed by Hold includes the cost of opening the streams.
        m_rssBefore = ResidentMb();
        ResetPeak();
        // Called by name through the meta-object, so a renamed slot or changed parameter still
        // compiles and only fails at run time. The direct connection makes the split happen before
        // the loop below fills the cells.
        QMetaObject::invokeMethod(page, "OnSplitChanged", Qt::DirectConnection, Q_ARG(int, cells));
        for (int i = 0; i < cells; ++i)
            page->PlayChannelInWnd(rows.at(i).data(RoleId).toLongLong(), i, false);
        m_opened = true;
        return Outcome::kWait;
    }
    for (int i = 0; i < m_cells; ++i) {
        QSinglePlayMnger* cell = video->Manager()->Cell(i);
        // The playing state alone is not enough: each cell must also have painted a picture, so
        // that the hold does not begin with blank cells.
        if (video->GetVideoState(i) != kPlaying || !cell || cell->GetDrawWnd()->PaintedFrames() == 0)
            return Outcome::kWait;
    }
    // The first cell's size stands for all of them, and ffmpeg scales every stream to it.
    m_cellSize = video->Manager()->Cell(0)->GetDrawWnd()->size();
    const QString base = qEnvironmentVariable("VESK_BENCH_RTSP_BASE");
    m_urls.clear();
    for (int i = 0; i < m_cells; ++i) {
        RealPlayWndInfo_t info;
        // The address is built from what the cell is really playing, so ffmpeg decodes the same
        // streams. Channel 2 of device D with a stream type other than 0 gives
        // "<base>/live/D/2/sub".
        page->Engine()->GetWndInfo(i, &info);
        m_urls << QStringLiteral("%1/live/%2/%3/%4")
                      .arg(base, info.strDeviceId)
                      .arg(info.iChannelNo)
                      .arg(info.iStreamType == 0 ? QStringLiteral("main") : QStringLiteral("sub"));
    }
    Say(QStringLiteral("cells: %1 x %2, %3 playing").arg(m_cellSize.width()).arg(m_cellSize.height()).arg(m_cells));
    Say(QStringLiteral("resident memory before the cells MB: %1").arg(m_rssBefore, 0, 'f', 1));
    return Outcome::kDone;
}

int BenchSteps::AmountWithCells(const QString& argument, QString* why) const
{
    const int amount = Seconds(argument, why);
    // Callers divide by m_cells, so this check also keeps them from dividing by zero.
    if (amount > 0 && m_cells == 0) {
        *why = QStringLiteral("no cells are open (bench-grid first)");
        return 0;
    }
    return amount;
}

void BenchSteps::StartRun()
{
    m_running = true;
    m_startedMs = NowMs();
    m_cpuStart = CpuSeconds();
}

ProgramDriver::Outcome BenchSteps::Hold(const QString& argument, QString* why)
{
    const int seconds = AmountWithCells(argument, why);
    if (seconds == 0)
        return Outcome::kFail;
    if (!m_running) {
        StartRun();
        // Taken right after the clock starts, so that the pictures and the seconds cover the same
        // span.
        m_paintedStart = Painted();
        return Outcome::kWait;
    }
    // The measured time, not the requested one, is used in the figures, because the call that
    // notices the end comes somewhat late.
    const double elapsed = (NowMs() - m_startedMs) / 1000.0;
    if (elapsed < seconds)
        return Outcome::kWait;
    // Cleared before the result is judged, so a failed hold does not leave the next hold or soak
    // thinking it is already under way.
    m_running = false;
    m_programCpu = CpuSeconds() - m_cpuStart;
    m_holdSeconds = elapsed;
    const int playing = Playing();
    Say(QStringLiteral("program cpu s (%1 streams, %2 s): %3").arg(m_cells).arg(elapsed, 0, 'f', 1).arg(m_programCpu, 0, 'f', 2));
    // 4000 pictures in 10 s over 16 cells give 25.0.
    Say(QStringLiteral("pictures painted per cell and second: %1")
            .arg((Painted() - m_paintedStart) / elapsed / m_cells, 0, 'f', 1));
    // With 200 MB before and a peak of 680 MB, 16 streams come to 30.0 MB each.
    Say(QStringLiteral("peak memory per stream MB: %1 (peak %2 MB, %3 MB before)")
            .arg((PeakResidentMb() - m_rssBefore) / m_cells, 0, 'f', 1)
            .arg(PeakResidentMb(), 0, 'f', 1)
            .arg(m_rssBefore, 0, 'f', 1));
    Say(QStringLiteral("cells playing at the end: %1 of %2").arg(playing).arg(m_cells));
    // Judged after the printing, so the figures are there even when the step fails.
    if (playing != m_cells) {
        *why = QStringLiteral("%1 of %2 cells stopped playing").arg(m_cells - playing).arg(m_cells);
        return Outcome::kFail;
    }
    return Outcome::kDone;
}

ProgramDriver::Outcome BenchSteps::CloseCells(QString* why)
{
    RealMonitor* page = ProgramDriver::ShownLivePage();
    if (!page) {
        *why = QStringLiteral("the live view is not open");
        return Outcome::kFail;
    }
    for (int i = 0; i < 25; ++i) {
        // Each call asks again for any cell that still plays, and the step ends once a full pass
        // finds none.
        if (page->VideoWindow()->GetVideoState(i) == kPlaying)
            page->VideoWindow()->Manager()->SignalCloseVideo(i);
    }
    for (int i = 0; i < 25; ++i) {
        if (page->VideoWindow()->GetVideoState(i) == kPlaying)
            return Outcome::kWait;
    }
    return Outcome::kDone;
}

ProgramDriver::Outcome BenchSteps::Ffmpeg(const QString& argument, QString* why)
{
    const int seconds = Seconds(argument, why);
    if (seconds == 0)
        return Outcome::kFail;
    // A default QSize is -1 x -1 and so not valid, which shows that the grid step never finished.
    if (m_urls.isEmpty() || !m_cellSize.isValid()) {
        *why = QStringLiteral("no streams were opened (bench-grid first)");
        return Outcome::kFail;
    }
    // The first call starts ffmpeg and later ones only look whether it has ended, so the GUI
    // thread is not held up.
    if (m_ffmpegPid < 0) {
        QString program = qEnvironmentVariable("VESK_BENCH_FFMPEG");
        if (program.isEmpty())
            program = QStringLiteral("ffmpeg");
        std::vector<std::string> args = {program.toStdString(), "-hide_banner", "-loglevel", "error", "-nostdin"};
        // ffmpeg applies options to the next file named, so they are repeated for each input, and
        // all inputs come before the outputs.
        for (const QString& url : m_urls)
            args.insert(args.end(), {"-rtsp_transport", "tcp", "-an", "-i", url.toStdString()});
        // Cells of 480 x 270 give "scale=480:270:flags=fast_bilinear,format=bgra".
        const std::string scale = "scale=" + std::to_string(m_cellSize.width()) + ":" +
                                  std::to_string(m_cellSize.height()) + ":flags=fast_bilinear,format=bgra";
        // Each input gets its own null output: pictures are decoded and scaled, then dropped, so
        // no encoding or writing adds to the CPU time.
        for (int i = 0; i < m_urls.size(); ++i)
            args.insert(args.end(), {"-map", std::to_string(i) + ":v", "-t", std::to_string(seconds), "-vf", scale,
                                     "-f", "null", "-"});
        // The pointers lead into the strings of args, which must not be changed or resized until
        // the spawn call has returned. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawnp returns the error number itself instead of setting errno. A program that
        // cannot be run may also show up later, as exit status 127.
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            *why = QStringLiteral("cannot start %1").arg(program);
            return Outcome::kFail;
        }
        m_ffmpegPid = pid;
        return Outcome::kWait;
    }
    int status = 0;
    rusage usage{};
    // WNOHANG returns 0 while the child still runs. wait4 is used because it also hands over the
    // CPU usage of exactly this child.
    const pid_t done = wait4(m_ffmpegPid, &status, WNOHANG, &usage);
    if (done == 0)
        return Outcome::kWait;
    // The child is reaped by now, so its pid must be forgotten before anything else: the
    // destructor could otherwise signal an unrelated process that was given the same number.
    m_ffmpegPid = -1;
    if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = QStringLiteral("ffmpeg failed");
        return Outcome::kFail;
    }
    const double theirs = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // The program's CPU of the hold, for the same length of time as ffmpeg ran.
    const double ours = m_holdSeconds > 0 ? m_programCpu * seconds / m_holdSeconds : 0;
    Say(QStringLiteral("ffmpeg cpu s (%1 streams, %2 s, scaled to %3 x %4): %5")
            .arg(m_urls.size())
            .arg(seconds)
            .arg(m_cellSize.width())
            .arg(m_cellSize.height())
            .arg(theirs, 0, 'f', 2));
    // A hold of 20 s that took 12 CPU seconds scales to 6 for a 10 s run; against 8 for ffmpeg the
    // ratio is 0.75. Without an earlier hold, ours is 0 and no ratio is printed.
    if (theirs > 0 && ours > 0)
        Say(QStringLiteral("cpu ratio program/ffmpeg: %1").arg(ours / theirs, 0, 'f', 2));
    return Outcome::kDone;
}

void BenchSteps::OnHeartbeat()
{
    const qint64 now = NowMs();
    const double cpu = ThreadCpuMs();
    // Beats at 1000 and 1260 ms mean a stall of 250 ms. The first beat after a start has no
    // predecessor and is only noted.
    if (m_lastBeatMs >= 0 && now - m_lastBeatMs - kHeartbeatMs > m_longestStallMs) {
        m_longestStallMs = now - m_lastBeatMs - kHeartbeatMs;
        m_longestStallAtS = (now - m_startedMs) / 1000.0;
        // CPU time close to the stall's length means the thread was busy computing; a value near 0
        // means it was waiting or not scheduled.
        m_longestStallCpuMs = cpu - m_lastBeatCpuMs;
    }
    m_lastBeatMs = now;
    m_lastBeatCpuMs = cpu;
}

ProgramDriver::Outcome BenchSteps::Soak(const QString& argument, QString* why)
{
    const int minutes = AmountWithCells(argument, why);
    if (minutes == 0)
        return Outcome::kFail;
    if (!m_running) {
        StartRun();
        m_cpuAtMinute = m_cpuStart;
        m_minutesDone = 0;
        m_longestStallMs = 0;
        // Without this, the pause between two soaks would count as one huge stall.
        m_lastBeatMs = -1;
        // Created and connected once, then reused, so a second soak does not receive each beat
        // twice.
        if (!m_heartbeat) {
            m_heartbeat = new QTimer(this);
            m_heartbeat->setTimerType(Qt::PreciseTimer);
            m_heartbeat->setInterval(kHeartbeatMs);
            connect(m_heartbeat, &QTimer::timeout, this, &BenchSteps::OnHeartbeat);
        }
        m_heartbeat->start();
        if (!m_eventClock)
            m_eventClock = new GuiEventClock(this);
        m_eventClock->Start();
        m_cellPainted.clear();
        m_cellPaintedMs.clear();
        NotePainting();
        Say(QStringLiteral("soak minute 0: resident MB %1").arg(ResidentMb(), 0, 'f', 1));
        return Outcome::kWait;
    }
    // Runs on every call, not just once a minute, because it is what dates each cell's latest
    // picture.
    NotePainting();
    const qint64 elapsedMs = NowMs() - m_startedMs;
    // Minute k is due k * 60000 ms after the start, not after the previous print, so late calls do
    // not add up.
    if (elapsedMs < (m_minutesDone + 1) * 60000LL)
        return Outcome::kWait;
    ++m_minutesDone;
    const double cpu = CpuSeconds();
    const double rss = ResidentMb();
    // At 120040 ms, minute 2 lasted 60.04 s; 30.02 CPU seconds in it give 50.0 %. Several busy
    // threads can push the share above 100.
    const double minuteS = (elapsedMs - (m_minutesDone - 1) * 60000LL) / 1000.0;
    // Growth is counted from here so that memory taken while the run settles in is left out.
    if (m_minutesDone == 1)
        m_rssAtMinuteOne = rss;
    Say(QStringLiteral("soak minute %1: resident MB %2, cpu %3 %, longest GUI stall so far ms %4, %5 of %6 cells playing, "
                       "%7 painting, %8")
            .arg(m_minutesDone)
            .arg(rss, 0, 'f', 1)
            .arg((cpu - m_cpuAtMinute) / minuteS * 100, 0, 'f', 1)
            .arg(m_longestStallMs)
            .arg(Playing())
            .arg(m_cells)
            .arg(PaintingCells())
            .arg(AllocatorFigures()));
    m_cpuAtMinute = cpu;
    if (m_minutesDone < minutes)
        return Outcome::kWait;
    m_running = false;
    m_heartbeat->stop();
    m_eventClock->Stop();
    // A soak of 61 minutes spans one hour: from 300 to 332 MB with 16 streams gives 2.000. A
    // one-minute soak spans none, so the line is skipped and nothing is divided by zero.
    const double hours = (m_minutesDone - 1) / 60.0;
    if (hours > 0)
        Say(QStringLiteral("memory growth per stream per hour after minute 1 MB: %1 (%2 MB at minute 1, %3 MB at minute %4)")
                .arg((rss - m_rssAtMinuteOne) / m_cells / hours, 0, 'f', 3)
                .arg(m_rssAtMinuteOne, 0, 'f', 1)
                .arg(rss, 0, 'f', 1)
                .arg(m_minutesDone));
    Say(QStringLiteral("longest GUI-thread stall ms: %1 (at second %2, GUI-thread CPU in it ms %3)")
            .arg(m_longestStallMs)
            .arg(m_longestStallAtS, 0, 'f', 1)
            .arg(m_longestStallCpuMs, 0, 'f', 1));
    Say(QStringLiteral("GUI events followed by 50 ms or more without another: %1").arg(m_eventClock->LongEvents()));
    for (const QString& line : m_eventClock->Longest())
        Say(QStringLiteral("  long GUI event: %1").arg(line));
    return Outcome::kDone;
}
