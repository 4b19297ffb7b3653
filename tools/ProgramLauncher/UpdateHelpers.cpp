#include "UpdateHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "HelperCommandLine.h"

namespace {

constexpr char kHelperName[] = "veskpro-update";
// Unpacking the package and swapping the folder, between the helper's two waits.
constexpr std::chrono::milliseconds kInstallMs{60000};

// At most `limit` bytes of /proc/PID/cmdline ("" when the process is gone).
std::string CommandLineOf(pid_t pid, size_t limit)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text(limit, '\0');
    in.read(&text[0], static_cast<std::streamsize>(limit));
    text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return text;
}

}  // namespace

UpdateHelpers::UpdateHelpers(std::string programFolder, CommandLineReader commandLine)
    : m_commandLine(commandLine ? std::move(commandLine)
                                : CommandLineReader([](pid_t pid) { return CommandLineOf(pid, kMaxCommandLine); })),
      m_helperPath(programFolder.empty() ? std::string() : programFolder + "/" + kHelperName)
{
    NoteHelperFile();
}

std::string UpdateHelpers::FolderOf(const std::string& program)
{
    const size_t slash = program.rfind('/');
    if (slash != std::string::npos) {
        return slash == 0 ? std::string("/") : program.substr(0, slash);
    }
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    size_t from = 0;
    for (;;) {
        const size_t colon = folders.find(':', from);
        std::string folder = folders.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        if (folder.empty()) {
            folder = ".";
        }
        if (access((folder + "/" + program).c_str(), X_OK) == 0) {
            return folder;
        }
        if (colon == std::string::npos) {
            return std::string();
        }
        from = colon + 1;
    }
}

void UpdateHelpers::NoteInstance(pid_t pid)
{
    if (IsInstance(pid)) {
        return;
    }
    if (m_instances.size() == kMaxInstances) {
        m_instances.erase(m_instances.begin());
    }
    m_instances.push_back(pid);
}

void UpdateHelpers::ForgetInstancesUnless(const std::function<bool(pid_t)>& isProgram)
{
    m_instances.erase(std::remove_if(m_instances.begin(), m_instances.end(),
                                     [&isProgram](pid_t pid) { return !isProgram(pid); }),
                      m_instances.end());
}

bool UpdateHelpers::AnyAmong(const std::vector<pid_t>& children, Clock::time_point now)
{
    NoteHelperFile();
    std::map<pid_t, Seen> seen;
    bool holds = false;
    for (pid_t pid : children) {
        // A helper once seen stays one until it is reaped: as it ends, its file is gone from
        // /proc before the version it started is handed to the launcher (that happens only as
        // it becomes a zombie), and a helper taken for gone then would end the launcher with
        // no instance alive.
        const auto known = m_seen.find(pid);
        if (known == m_seen.end() && !IsHelperFile(pid)) {
            continue;
        }
        Seen helper;
        if (known != m_seen.end()) {
            helper = known->second;
        } else if (!Look(pid, now, &helper)) {
            continue;  // its exec is under way: its command line is not there yet
        }
        seen[pid] = helper;
        holds = holds || (helper.waitsFor != 0 && IsInstance(helper.waitsFor) && now < helper.holdsUntil);
    }
    m_seen.swap(seen);  // the helpers that have gone are forgotten
    return holds;
}

void UpdateHelpers::NoteHelperFile()
{
    struct stat st {};
    if (m_helperPath.empty() || stat(m_helperPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    const FileId id{st.st_dev, st.st_ino};
    if (std::find(m_helperFiles.begin(), m_helperFiles.end(), id) != m_helperFiles.end()) {
        return;
    }
    if (m_helperFiles.size() == kMaxFiles) {
        m_helperFiles.erase(m_helperFiles.begin());
    }
    m_helperFiles.push_back(id);
}

bool UpdateHelpers::IsHelperFile(pid_t pid) const
{
    // The file the process runs, wherever it is now (renamed or removed); a process that has
    // ended has none.
    struct stat st {};
    if (stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &st) != 0) {
        return false;
    }
    return std::find(m_helperFiles.begin(), m_helperFiles.end(), FileId{st.st_dev, st.st_ino}) !=
           m_helperFiles.end();
}

bool UpdateHelpers::Look(pid_t pid, Clock::time_point now, Seen* seen) const
{
    // A process whose /proc file is already the helper's may not have its new command line yet
    // (the kernel sets it after the file): an empty one is read again, never taken for no claim.
    const std::string commandLine = m_commandLine(pid);
    if (commandLine.empty()) {
        return false;
    }
    *seen = Seen();
    HelperClaim claim;
    if (ParseHelperCommandLine(commandLine, &claim)) {
        seen->waitsFor = claim.pid;
        seen->holdsUntil = now + std::chrono::milliseconds(claim.waitMs) +
                           std::chrono::milliseconds(claim.stayUpMs) + kInstallMs;
    }
    return true;
}

bool UpdateHelpers::IsInstance(pid_t pid) const
{
    return std::find(m_instances.begin(), m_instances.end(), pid) != m_instances.end();
}
