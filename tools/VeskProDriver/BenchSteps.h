#pragma once
// BenchSteps: the program driver's measuring steps, for the whole-program benchmark
// (bench/client/Program). Each prints its figures as "driver: <figure>: <value>" lines:
//   bench-startup    waits until the sign-in window is first exposed; prints the milliseconds
//                    from the process's start (VESK_BENCH_SPAWNED_NS, the starter's
//                    CLOCK_MONOTONIC at the spawn; else the kernel's start time of the process)
//                    to that expose: "startup to sign-in window ms: N"
//   bench-grid:N     the live view split into N cells and the first N channels of the live tree
//                    opened in them (sub stream); done when every cell plays and has painted;
//                    prints the cells' size and the resident memory before
//   bench-hold:SECONDS  the cells play on for SECONDS; prints the program's CPU seconds in that
//                    time, the pictures painted per cell and second, the peak resident memory
//                    per stream (from before bench-grid) and how many cells still play
//   bench-close-cells  closes every cell of the grid and waits until none plays
//   bench-ffmpeg:SECONDS  ffmpeg (VESK_BENCH_FFMPEG, else "ffmpeg" on PATH) decodes the streams
//                    bench-grid opened and scales them to the cells' size for SECONDS; prints its
//                    CPU seconds and the ratio of the program's (from bench-hold) to it
//   bench-soak:MINUTES  the cells play on for MINUTES; every minute prints the resident memory,
//                    the CPU share of that minute and the longest GUI-thread stall so far (a
//                    10 ms heartbeat timer's longest lateness) and how many cells painted a
//                    picture in the last 5 seconds, with what the allocator holds (in use, free,
//                    mapped) and the threads; at the end the memory growth per stream per hour
//                    from minute 1 to the end, the longest stall (when, and the GUI thread's CPU
//                    in it) and the GUI events after which the thread delivered nothing for
//                    50 ms or more (GuiEventClock)
// The RTSP URLs of the cells are those of devcloud's media server: VESK_BENCH_RTSP_BASE
// ("rtsp://127.0.0.1:PORT"). GUI thread only.
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

#include "ProgramDriver.h"

class GuiEventClock;
class QTimer;
class RealMonitor;

class BenchSteps : public QObject {
    Q_OBJECT
public:
    // Registers the steps with `driver` (which becomes the parent).
    explicit BenchSteps(ProgramDriver* driver);
    ~BenchSteps() override;

    // Resident memory now and at its peak (since the last ResetPeak), in MB; 0 when unknown.
    static double ResidentMb();
    static double PeakResidentMb();
    // Starts the peak count again.
    static void ResetPeak();
    // CPU seconds (user and system) of this process so far.
    static double CpuSeconds();
    // What the allocator holds (in use, free, mapped) and the threads, as one line.
    static QString AllocatorFigures();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Outcome = ProgramDriver::Outcome;
    Outcome Startup(QString* why);
    Outcome Grid(const QString& argument, QString* why);
    Outcome Hold(const QString& argument, QString* why);
    Outcome CloseCells(QString* why);
    Outcome Ffmpeg(const QString& argument, QString* why);
    Outcome Soak(const QString& argument, QString* why);
    // The step's positive whole-number argument once bench-grid opened cells; else 0 and why.
    int AmountWithCells(const QString& argument, QString* why) const;
    // A hold or soak starts: its clock and CPU count.
    void StartRun();
    void Say(const QString& line) const;
    int Playing() const;
    int Painted() const;
    // Cells that painted a new picture in the last 5 seconds (as of the last NotePainting).
    int PaintingCells() const;
    // Notes which cells painted since the last call.
    void NotePainting();
    void OnHeartbeat();

    // bench-startup
    bool m_watching = false;
    double m_exposedMs = -1;
    // bench-grid and after
    int m_cells = 0;
    bool m_opened = false;
    QSize m_cellSize;
    double m_rssBefore = 0;
    QStringList m_urls;
    // a running bench-hold or bench-soak
    bool m_running = false;
    qint64 m_startedMs = 0;
    double m_cpuStart = 0;
    int m_paintedStart = 0;
    double m_programCpu = 0;
    double m_holdSeconds = 0;
    // bench-soak's minutes
    int m_minutesDone = 0;
    double m_cpuAtMinute = 0;
    double m_rssAtMinuteOne = 0;
    std::vector<int> m_cellPainted;        // each cell's pictures painted at the last note
    std::vector<qint64> m_cellPaintedMs;   // when each cell's count last grew
    // bench-ffmpeg
    int m_ffmpegPid = -1;
    // the GUI heartbeat
    QTimer* m_heartbeat = nullptr;
    qint64 m_lastBeatMs = -1;
    qint64 m_longestStallMs = 0;
    double m_lastBeatCpuMs = 0;
    double m_longestStallAtS = 0;
    double m_longestStallCpuMs = 0;
    GuiEventClock* m_eventClock = nullptr;
};
