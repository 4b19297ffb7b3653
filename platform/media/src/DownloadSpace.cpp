#include "DownloadSpace.h"

#include <sys/statvfs.h>

#include <mutex>

#include <vtl/StorageBounds.h>

namespace zrsdk {

namespace {

std::mutex& ProbeMutex() {
    static std::mutex mutex;
    return mutex;
}

DownloadSpace::Probe& InstalledProbe() {
    static DownloadSpace::Probe probe;
    return probe;
}

int64_t StatvfsFree(const std::string& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

}  // namespace

int64_t DownloadSpace::FreeBesideFile(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    Probe probe;
    {
        std::lock_guard<std::mutex> lock(ProbeMutex());
        probe = InstalledProbe();
    }
    return probe ? probe(folder) : StatvfsFree(folder);
}

std::string DownloadSpace::Shortage(int64_t freeBytes) {
    const int64_t low = vtl::StorageBounds::kRecordFolderLowMiB << 20;
    if (freeBytes < 0 || freeBytes >= low)
        return std::string();
    return "the record folder has less than " + std::to_string(vtl::StorageBounds::kRecordFolderLowMiB) +
           " MiB free";
}

void DownloadSpace::InstallProbe(Probe probe) {
    std::lock_guard<std::mutex> lock(ProbeMutex());
    InstalledProbe() = std::move(probe);
}

}  // namespace zrsdk
