/*
 * Reports the free bytes for a folder, asking the installed probe if there is one and statvfs
 * otherwise.
 */
#include "vtl/FreeSpace.h"

#include <sys/statvfs.h>

#include <mutex>

namespace vtl {

namespace {

std::mutex& ProbeMutex() {
    static std::mutex mutex;
    return mutex;
}

FreeSpace::Probe& InstalledProbe() {
    static FreeSpace::Probe probe;
    return probe;
}

int64_t StatvfsFree(const std::string& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return -1;
    // Blocks available to unprivileged users times the fragment size: 1000 of 4096 bytes give
    // 4096000.
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

}  // namespace

int64_t FreeSpace::BytesAvailable(const std::string& folder) {
    Probe probe;
    {
        std::lock_guard<std::mutex> lock(ProbeMutex());
        // Copied so that the probe runs unlocked and may itself call InstallProbe.
        probe = InstalledProbe();
    }
    return probe ? probe(folder) : StatvfsFree(folder);
}

void FreeSpace::InstallProbe(Probe probe) {
    std::lock_guard<std::mutex> lock(ProbeMutex());
    InstalledProbe() = std::move(probe);
}

}  // namespace vtl
