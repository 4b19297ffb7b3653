#pragma once
// StorageBounds: the free space the program keeps on the file system of the account's record
// folder. Below it a running recording or download is stopped (the main window's periodic
// check). Starting one asks less (QCommon::IsDiskSpaceLow); the media SDK ends a download only
// when the disk actually runs out.
// Threads: any.
#include <cstdint>

namespace vtl {

struct StorageBounds {
    static constexpr int64_t kRecordFolderLowMiB = 200;
};

}  // namespace vtl
