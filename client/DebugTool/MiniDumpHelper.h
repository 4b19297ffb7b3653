#pragma once
// The program's crash reports. Install puts the last-chance handler of desktop::CrashHandler in
// place: when the process dies of a fatal signal (a bad memory access, a stack overflow on the
// GUI thread, abort, a pure virtual call, an arithmetic fault, an illegal instruction) a text
// report "<public folder>/veskPro.dmp-YYYYMMDD-HHMMSS-<pid>.dmp" (mode 0600) is written with
// the signal, registers, backtrace and memory map, the reports of earlier runs are removed
// (only files named "veskPro.dmp-*.dmp"; nothing else in the folder), and the signal then takes
// its default action. No memory image is written.
//
// main installs it on the GUI thread before QGRTClientApp::Init (after the public folder
// exists): MiniDumpHelper::Instance()->Install("veskPro.dmp", publicFolder).
// Threads: Instance, Install and SetCrashHandler on the GUI thread; DoMiniDump on any thread.
// Ownership: one object for the process (made on first use), owning its crash handler.
#include <QString>

#include <memory>
#include <string>

namespace desktop {
class CrashHandler;
}

class MiniDumpHelper {
public:
    static MiniDumpHelper* Instance();

    // Installs the handler for reports named `name` + "-..." in `publicFolder` (a null name is
    // taken as " "); the first line of a report names this build. 0; -1 when the handler could
    // not be installed (the folder does not exist, or a handler is already in place).
    int Install(const char* name, const QString& publicFolder);
    // Writes a report now without ending the process (the earlier ones are removed); 1, also
    // when no report could be written.
    int DoMiniDump();

    // The handler behind Install (tests: a double). Before Install.
    void SetCrashHandler(std::unique_ptr<desktop::CrashHandler> handler);
    const std::string& DumpName() const { return m_strDumpName; }

    // "VeskPro <version>, revision <revision>, built <date>": the first line of a report.
    static QString Headline();

    ~MiniDumpHelper();
    MiniDumpHelper(const MiniDumpHelper&) = delete;
    MiniDumpHelper& operator=(const MiniDumpHelper&) = delete;

private:
    MiniDumpHelper();

    std::unique_ptr<desktop::CrashHandler> m_pHandler;
    std::string m_strDumpName;
};
