/*
 * Turns a count of free bytes into the limits a download obeys: whether it may go on, how long its
 * record may be, and the words for a refusal. A negative count means unknown and limits nothing.
 */
#include "DownloadSpace.h"

#include <limits>

#include <vtl/FreeSpace.h>

#include "ZROpenSDK_Download.h"

namespace zrsdk {

const int64_t DownloadSpace::kKeptBytes = ZROpenSDK_Download::kSpaceLookBytes;

int64_t DownloadSpace::FreeBesideFile(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    return vtl::FreeSpace::BytesAvailable(folder);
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
    // With a reserve of 100 bytes, 130 free would allow a record of 30, and 100 or fewer would
    // allow 0.
    return freeBytes > kKeptBytes ? freeBytes - kKeptBytes : 0;
}

std::string DownloadSpace::TooLarge(int64_t ceiling, int64_t freeBytes) {
    return "a record of more than " + std::to_string(ceiling) + " bytes does not fit in the " +
           std::to_string(freeBytes) + " bytes free beside its file";
}

}  // namespace zrsdk
