#pragma once
// Recognises the program's update helper (veskpro-update in the program folder) among the
// launcher's children. The program starts it detached just before it ends, so the launcher
// adopts it; it waits for the program to end, swaps the program folder and starts the program
// again as its own child, which comes to the launcher when the helper ends. Until then an update
// is in progress: the helper must not be ended (a kill during the swap would leave it half done)
// and the launcher stays for the version it starts.
//
// The helper is known by its executable file (device and inode of /proc/PID/exe), not by its
// path: the helper renames the program folder under itself. Every file seen at the helper's
// place in the program folder counts (the one installed by an update too), so a helper started
// from it is known whatever became of the folder since.
//
// A helper holds the launcher only for an update of this run, and no longer than its own time
// limits allow: its command line names the process it waits for (--pid), which must be an
// instance this launcher saw, and from the moment the launcher first sees it, it holds for the
// helper's two waits (HelperCommandLine.h) and a minute more for unpacking and swapping. Past
// that, or when it waits for some other process (a leftover of the program starting the helper
// by itself), it is a leftover like any other.
// Plain C++; the launcher's one thread.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class UpdateHelpers {
public:
    using Clock = std::chrono::steady_clock;

    // A process's command line as /proc shows it (NUL-separated; "" while its exec is still
    // under way, or once it has ended).
    using CommandLineReader = std::function<std::string(pid_t)>;

    // `programFolder`: the folder of the program the launcher started ("" when unknown: then
    // no child is an update helper). `commandLine`: how command lines are read (/proc unless
    // given).
    explicit UpdateHelpers(std::string programFolder, CommandLineReader commandLine = CommandLineReader());

    // The folder of `program` as execvp finds it: its folder part, else the first folder of
    // PATH holding an executable file of that name; "" when there is none.
    static std::string FolderOf(const std::string& program);

    // Notes `pid` as an instance of the program this launcher started or adopted.
    void NoteInstance(pid_t pid);
    // Forgets each noted instance for which `isProgram` says no: a process of the program's
    // name may be a child the program forked that has not yet started the program it runs (a
    // leftover that starts the helper itself, for one), and once it runs another program it is
    // no instance, so a helper waiting for it holds nothing. `isProgram` answers yes for a
    // process that has gone or still bears the program's name.
    void ForgetInstancesUnless(const std::function<bool(pid_t)>& isProgram);

    // Looks at the helper's place in the program folder again (an update may have put another
    // file there), then answers whether one of `children` is an update helper that holds the
    // launcher at `now`. Called every round, so that a helper's time counts from when it came.
    // A helper seen once is known by its process until it is reaped (no longer among
    // `children`): an ending helper loses its file in /proc before it hands its child on. One
    // whose command line is still empty (its file is the helper's, its exec not yet done) is
    // looked at again the next round.
    bool AnyAmong(const std::vector<pid_t>& children, Clock::time_point now);

private:
    using FileId = std::pair<dev_t, ino_t>;

    // A helper seen among the children: the instance it waits for, and until when it holds
    // (a helper whose command line is no update's holds nothing).
    struct Seen {
        pid_t waitsFor = 0;
        Clock::time_point holdsUntil;
    };

    void NoteHelperFile();
    bool IsHelperFile(pid_t pid) const;
    // What the helper's command line claims; false while it has none yet.
    bool Look(pid_t pid, Clock::time_point now, Seen* seen) const;
    bool IsInstance(pid_t pid) const;

    static constexpr size_t kMaxFiles = 16;      // one more per update installed in one run
    static constexpr size_t kMaxInstances = 64;  // the program starts itself again a few times a run
    static constexpr size_t kMaxCommandLine = 64 * 1024;
    CommandLineReader m_commandLine;
    std::string m_helperPath;
    std::vector<FileId> m_helperFiles;
    std::vector<pid_t> m_instances;
    std::map<pid_t, Seen> m_seen;  // the helpers among the children, by process
};
