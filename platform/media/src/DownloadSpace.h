#pragma once
// DownloadSpace: the free space a cloud record download looks at beside the file it writes. A
// download ends, as out of space, only when the disk cannot hold what it writes before it looks
// again (ZROpenSDK_Download::kSpaceLookBytes), so a look that lets it go on never lets it fill
// the disk; how full a disk may get before recording and downloading stop is the program's
// matter (its own checks before a download starts and now and then while it runs). A record
// longer than the free space at its start is refused at once: it could not be written.
// Threads: any.
#include <cstdint>
#include <string>

namespace zrsdk {

class DownloadSpace {
public:
    // What a download leaves free on its disk.
    static const int64_t kKeptBytes;

    // The free bytes of the folder that holds `file` (vtl::FreeSpace); -1 when unknown.
    static int64_t FreeBesideFile(const std::string& file);
    // Pure: why a download stops with `freeBytes` free; empty when it may go on. Unknown free
    // space (-1) stops nothing: a write that fails for want of space ends the download then.
    static std::string Shortage(int64_t freeBytes);
    // Pure: the most bytes a record may have when `freeBytes` are free at its start (what fits,
    // less kKeptBytes); no limit (INT64_MAX) when the free space is unknown.
    static int64_t RecordCeiling(int64_t freeBytes);
    // Pure: why a record of more than `ceiling` bytes is refused (for the log).
    static std::string TooLarge(int64_t ceiling, int64_t freeBytes);
};

}  // namespace zrsdk
