#pragma once
// DownloadSpace: the free space a cloud record download looks at beside the file it writes. A
// download stops when the file system of its folder has less than the space the program keeps
// for recordings (vtl::StorageBounds::kRecordFolderLowMiB).
// Threads: any; InstallProbe before any download runs (tests).
#include <cstdint>
#include <functional>
#include <string>

namespace zrsdk {

class DownloadSpace {
public:
    // The bytes free for this user in `folder`; -1 when unknown.
    using Probe = std::function<int64_t(const std::string& folder)>;

    // The free bytes of the folder that holds `file` (statvfs, or the installed probe).
    static int64_t FreeBesideFile(const std::string& file);
    // Pure: why a download stops with `freeBytes` free (-1, unknown, stops nothing); empty when
    // it may go on.
    static std::string Shortage(int64_t freeBytes);
    // Replaces statvfs (tests); an empty probe puts it back.
    static void InstallProbe(Probe probe);
};

}  // namespace zrsdk
