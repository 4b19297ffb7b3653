#pragma once
// DownloadFile: the file a cloud record download writes, under its name + ".part" until it is
// complete, and the free space beside it (DownloadSpace): looked at when it opens and every
// ZROpenSDK_Download::kSpaceLookBytes written. A download that runs out of space, by that look
// or by a write the disk refuses (ENOSPC, EDQUOT), is told apart from other failures, so its
// owner can name the cause. At each look, and before the file takes its name, the part file's
// name must still lead to the file being written, and that file must hold what was written: a
// part file removed or renamed, or its folder removed, renamed or moved, or a part file another
// program cut short or wrote to (it is written at its end, so its size says so), fails the
// download there (a failure, not a want of space), instead of filling a file nobody can reach or
// naming one whose start is lost. The folder is held open from the start, so whatever is not
// committed is removed where the part file now is, through the folder it was made in (wherever
// that folder went), but only while its name there still leads to it: a file that came to stand
// under that name is not the download's. The part file is made new (vtl::FreshFile): a link or
// another's file already under its name is never written through, and the download fails with
// the reason; the name is looked at without following a link, and the complete file never
// replaces a file already under its final name.
// Threads: one download thread (InstallWriteFault: any, before downloads start).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include <vtl/FreshFile.h>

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

    // For tests: an error number every write of every download fails with (ENOSPC: a disk that
    // refuses to take more), 0 to write; an empty fault puts the disk back.
    using WriteFault = std::function<int()>;
    static void InstallWriteFault(WriteFault fault);

private:
    void Fail(int error, const char* what);
    void Discard();
    // Whether the part file's path still leads to the file opened (same device and inode, the
    // last name not followed as a link), and that file has no other name.
    bool StillNamed() const;
    // StillNamed, and the file holds as many bytes as were written (what stdio holds is flushed
    // first); else fails the download with its reason, false then.
    bool LookAtFile();

    const std::string m_strPath;
    const std::string m_strPart;
    const std::string m_strFolder;    // of the part file ("." when its path names none)
    const std::string m_strPartName;  // the part file's name in m_strFolder
    const std::string m_strName;      // the file's name in m_strFolder
    vtl::FreshFile m_part;            // m_strFolder held from Open, and the part file made there
    FILE* m_pFile = nullptr;
    int64_t m_llFreeAtOpen = -1;
    int64_t m_llCeiling = 0;
    int64_t m_llWritten = 0;
    int64_t m_llSinceLook = 0;
    bool m_bCommitted = false;
    bool m_bOutOfSpace = false;
    std::string m_strWhy;
};

}  // namespace zrsdk
