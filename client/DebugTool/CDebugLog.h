#pragma once
// The program's log file and its upkeep.
//
// Init points the base library's print log (vtl::DPrintLog, which every part of the program
// and of libZRLogic writes through) at <public folder>/log/veskPro.log and writes a first line
// with this build's version, revision and date. The print log rolls the file as it is written:
// the line that would take it past kRollSize (50 MiB) first renames it to
// "veskPro-<yyyyMMdd-HHmmss>.log" (a free name) and opens a fresh veskPro.log, and a pass
// over the folder (below) follows at once on the log's timer. A timer of its own looks after
// the log folder, one second after Init and every ten minutes from then on (Archive):
//  - a ".log" file whose name does not start with "veskPro" (another program's, or an older
//    naming) is packed into a zip archive of the same name ("x.log" -> "x.zip");
//  - the open log, once it reaches 52428800 bytes (50 MiB), is rolled: renamed to
//    "veskPro-<yyyyMMdd-HHmmss>.log" (a free name), a fresh veskPro.log is opened in one step
//    (threads that log meanwhile lose no line), and the renamed file is packed;
//  - a rolled file left from an earlier run or a failed packing is packed again; any other
//    "veskPro*" log that is not open is packed when it is 50 MiB or more;
//  - what the folder keeps besides the open log (archives and rolled logs) is bounded by
//    kKeptBytes in all: the oldest are removed first until the rest fits.
// So the folder holds at most the open log, kKeptBytes and the one file being packed.
// A log file is deleted only after its archive was made (7z exited with 0 and the archive is
// there); when packing fails the log stays and is tried again at the next tick. Paths are
// UTF-8 throughout.
//
// Threads: Instance, Init, UnInit, SetArchiver and SetTickPeriods on the GUI thread; OnTimer
// and Archive on the log's own timer thread (tests may call Archive on their thread while no
// timer runs); every thread may log meanwhile.
// Ownership: Instance keeps the one object in a process-wide reference; UnInit clears it, which
// deletes the object.
#include "vtl/DRefObj.h"
#include "vtl/DTimerMgr.h"

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>

namespace desktop {
class Archiver;
}

class CDebugLog : public vtl::DRefObj, public vtl::DTimerHandler {
public:
    static constexpr qint64 kRollSize = 52428800;
    static constexpr qint64 kKeptBytes = 209715200;  // 200 MiB of archives and rolled logs
    static constexpr unsigned kFirstTickMs = 1000;
    static constexpr unsigned kTickMs = 600000;

    // The one log of the program, created on first use.
    static CDebugLog* Instance();

    // Tests may make their own; the program uses Instance.
    CDebugLog();
    ~CDebugLog() override;

    // Starts the log in `publicFolder` (the folder "log" below it is made when missing) and
    // the timer; 0. A second Init while started does nothing.
    int Init(const QString& publicFolder);
    // Stops the timer (waiting for an archive in progress), closes the log file and, when this
    // is the object Instance keeps, clears that reference, which deletes the object; 0.
    int UnInit();

    // The packer (default: 7z through desktop::Archiver). Before Init.
    void SetArchiver(std::unique_ptr<desktop::Archiver> archiver);
    // Timer periods (tests). Before Init.
    void SetTickPeriods(unsigned firstMs, unsigned laterMs);

    // The timer callback: every tick archives; the first tick (and the one a roll asks for)
    // switches to the ten-minute period.
    void OnTimer(int timerId) override;
    // One pass over the log folder (see above).
    void Archive();

    // "<public folder>/log/veskPro.log" once Init ran.
    QString LogFilePath() const;
    QString LogFolder() const;

private:
    // Renames the open log, opens a fresh one and packs the renamed file.
    void Roll(const QString& currentPath);
    // Removes the oldest archives and rolled logs until the rest is within kKeptBytes.
    void KeepWithinBound(const QString& openPath);
    // The print log rolled the file as it was written: a pass follows soon on the timer.
    void OnRolledAsWritten();
    // Packs one file into the same name with ".zip" for ".log"; deletes it only on success.
    bool Pack(const QString& path);
    QString FreeRolledPath() const;

    QString m_strLogName;      // "log/veskPro"
    QString m_strPublicFolder;
    vtl::DTimerMgr m_timerMgr;
    std::atomic<int> m_iTimerId{-1};
    std::atomic<bool> m_bFirstTick{true};
    unsigned m_firstTickMs = kFirstTickMs;
    unsigned m_tickMs = kTickMs;
    std::unique_ptr<desktop::Archiver> m_pArchiver;
    QMutex m_archiveLock;  // one archive pass at a time
};
