#pragma once
// DownloadFile: the file a cloud record download writes, under its name + ".part" until it is
// complete, and the free space beside it (DownloadSpace): looked at when it opens and every
// ZROpenSDK_Download::kSpaceLookBytes written. A download that runs out of space, by that look
// or by a write the disk refuses (ENOSPC, EDQUOT), is told apart from other failures, so its
// owner can name the cause. Whatever is not committed is removed.
// Threads: one download thread.
#include <cstdint>
#include <cstdio>
#include <string>

namespace zrsdk {

class DownloadFile {
public:
    explicit DownloadFile(std::string path);
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    // Opens the part file when its disk has room; false otherwise (OutOfSpace, Why).
    bool Open();
    // The most bytes the record may have (DownloadSpace::RecordCeiling of the space at Open).
    int64_t Ceiling() const { return m_llCeiling; }
    // Appends; false when the write failed or the disk ran short of space.
    bool Write(const char* data, size_t length);
    // The record came whole but is more than Ceiling: out of space, with its reason.
    void RefuseTooLarge();
    // Closes the part file and gives it its name; false when that failed (nothing is left).
    bool Commit();

    bool OutOfSpace() const { return m_bOutOfSpace; }
    const std::string& Why() const { return m_strWhy; }

private:
    void Fail(int error, const char* what);
    void Discard();

    const std::string m_strPath;
    const std::string m_strPart;
    FILE* m_pFile = nullptr;
    int64_t m_llFreeAtOpen = -1;
    int64_t m_llCeiling = 0;
    int64_t m_llSinceLook = 0;
    bool m_bCommitted = false;
    bool m_bOutOfSpace = false;
    std::string m_strWhy;
};

}  // namespace zrsdk
