#pragma once
// FreeSpace: the bytes free for this user on the file system that holds a folder (statvfs). One
// answer for the whole process, which a test or the program's driver may replace with a made-up
// disk (InstallProbe), so that whatever measures a disk through it, the media SDK's downloads
// among them, sees that same disk without the real one being filled.
// Threads: any; a probe is called on the measuring thread.
#include <cstdint>
#include <functional>
#include <string>

namespace vtl {

class FreeSpace {
public:
    // The bytes free for this user in `folder`; -1 when unknown.
    using Probe = std::function<int64_t(const std::string& folder)>;

    static int64_t BytesAvailable(const std::string& folder);
    // Replaces statvfs; an empty probe puts it back.
    static void InstallProbe(Probe probe);
};

}  // namespace vtl
