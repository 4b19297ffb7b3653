#include "DownloadSpace.h"

#include <sys/statvfs.h>

#include <limits>
#include <mutex>

#include "ZROpenSDK_Download.h"

namespace zrsdk {

const int64_t DownloadSpace::kKeptBytes = ZROpenSDK_Download::kSpaceLookBytes;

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
    if (freeBytes < 0 || freeBytes >= kKeptBytes)
        return std::string();
    return "the disk has " + std::to_string(freeBytes) + " bytes free, less than the " + std::to_string(kKeptBytes) +
           " a download keeps";
}

int64_t DownloadSpace::RecordCeiling(int64_t freeBytes) {
    if (freeBytes < 0)
        return std::numeric_limits<int64_t>::max();
    return freeBytes > kKeptBytes ? freeBytes - kKeptBytes : 0;
}

std::string DownloadSpace::TooLarge(int64_t ceiling, int64_t freeBytes) {
    return "a record of more than " + std::to_string(ceiling) + " bytes does not fit in the " +
           std::to_string(freeBytes) + " bytes free beside its file";
}

void DownloadSpace::InstallProbe(Probe probe) {
    std::lock_guard<std::mutex> lock(ProbeMutex());
    InstalledProbe() = std::move(probe);
}

}  // namespace zrsdk
