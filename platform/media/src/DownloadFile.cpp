/*
 * Writes a download through stdio into a part file and renames it only once it is whole. Open
 * measures the free space, sets the ceiling and makes the part file; Write appends and, after each
 * interval of bytes, checks the file and the disk again; Commit makes a last check, closes and
 * renames. A failing step leaves its reason in m_strWhy, and the destructor removes whatever was
 * not committed. The test fault is shared by all downloads of the process under one mutex.
 */
#include "DownloadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "DownloadSpace.h"
#include "FileNameParts.h"
#include "ZROpenSDK_Download.h"

namespace zrsdk {

namespace {

std::mutex& FaultMutex() {
    static std::mutex mutex;
    return mutex;
}

DownloadFile::WriteFault& Fault() {
    static DownloadFile::WriteFault fault;
    return fault;
}

// The error number the installed fault gives a write (0: none installed, or it lets it go).
int FaultyWrite() {
    // The fault runs with this mutex held, so it must not call InstallWriteFault itself: the mutex
    // is not recursive.
    std::lock_guard<std::mutex> lock(FaultMutex());
    return Fault() ? Fault()() : 0;
}

}  // namespace

void DownloadFile::InstallWriteFault(WriteFault fault) {
    std::lock_guard<std::mutex> lock(FaultMutex());
    Fault() = std::move(fault);
}

// For "/rec/a.mp4" the part file is "/rec/a.mp4.part", the folder "/rec", and the names
// "a.mp4.part" and "a.mp4". Members are initialised in the order the class declares them, so
// m_strPart must stay declared ahead of those cut from it.
DownloadFile::DownloadFile(std::string path)
    : m_strPath(std::move(path)),
      m_strPart(m_strPath + ".part"),
      m_strFolder(FolderOf(m_strPart)),
      m_strPartName(NameOf(m_strPart)),
      m_strName(NameOf(m_strPath)) {}

DownloadFile::~DownloadFile() {
    if (!m_bCommitted)
        Discard();
}

bool DownloadFile::Open() {
    m_llFreeAtOpen = DownloadSpace::FreeBesideFile(m_strPart);
    m_strWhy = DownloadSpace::Shortage(m_llFreeAtOpen);
    if (!m_strWhy.empty()) {
        m_bOutOfSpace = true;
        return false;
    }
    m_llCeiling = DownloadSpace::RecordCeiling(m_llFreeAtOpen);
    // Written at its end: a part file another program cuts short keeps less than was written.
    const int fd = m_part.HoldFolder(m_strFolder) ? m_part.Make(m_strPartName, O_APPEND) : -1;
    if (fd < 0) {
        m_strWhy = m_part.Why();
        return false;
    }
    m_pFile = ::fdopen(fd, "ab");
    if (!m_pFile) {
        // The reason is taken before close, which may change errno. A failed fdopen does not take
        // the descriptor over, so it is closed here.
        Fail(errno, "cannot open the file");
        ::close(fd);
        return false;
    }
    return true;
}

bool DownloadFile::Write(const char* data, size_t length) {
    if (!m_pFile)
        return false;
    if (const int fault = FaultyWrite()) {
        Fail(fault, "a write failed");
        return false;
    }
    if (std::fwrite(data, 1, length, m_pFile) != length) {
        Fail(errno, "a write failed");
        return false;
    }
    // Counts what stdio accepted, part of which may still be in its buffer; LookAtFile therefore
    // flushes before it compares this total with the file's size.
    m_llWritten += static_cast<int64_t>(length);
    m_llSinceLook += static_cast<int64_t>(length);
    if (m_llSinceLook >= ZROpenSDK_Download::kSpaceLookBytes) {
        m_llSinceLook = 0;
        if (!LookAtFile())
            return false;
        m_strWhy = DownloadSpace::Shortage(DownloadSpace::FreeBesideFile(m_strPart));
        if (!m_strWhy.empty()) {
            m_bOutOfSpace = true;
            return false;
        }
    }
    return true;
}

void DownloadFile::RefuseTooLarge() {
    // The flag also makes a later Commit return false, which leaves the part file to the
    // destructor.
    m_bOutOfSpace = true;
    m_strWhy = DownloadSpace::TooLarge(m_llCeiling, m_llFreeAtOpen);
}

bool DownloadFile::Commit() {
    // What the buffer still holds reaches the disk in the look: a full disk may refuse it there.
    if (!m_pFile || m_bOutOfSpace || !LookAtFile())
        return false;
    FILE* file = m_pFile;
    // Cleared before fclose, which ends the stream even when it fails: Discard must not close it a
    // second time.
    m_pFile = nullptr;
    if (std::fclose(file) != 0) {
        Fail(errno, "closing the file failed");
        return false;
    }
    if (!m_part.Rename(m_strPartName, m_strName)) {
        m_strWhy = m_part.Why();
        return false;
    }
    m_bCommitted = true;
    return true;
}

void DownloadFile::Fail(int error, const char* what) {
    m_bOutOfSpace = m_bOutOfSpace || NoSpaceError(error);
    m_strWhy = std::string(what) + ": " + std::strerror(error);
}

bool DownloadFile::StillNamed() const {
    // The path is looked up afresh from its start, so a folder that was moved fails here although
    // the held folder still leads to the file.
    struct stat named {};
    return m_part.Names(m_strPartName) &&
           ::fstatat(AT_FDCWD, m_strPart.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == m_part.Device() && named.st_ino == m_part.Inode();
}

bool DownloadFile::LookAtFile() {
    if (!StillNamed()) {
        m_strWhy = "the file is gone from its folder (removed or renamed, or its folder removed or moved), or "
                   "another program gave it another name";
        return false;
    }
    if (std::fflush(m_pFile) != 0) {
        Fail(errno, "a write failed");
        return false;
    }
    struct stat now {};
    if (::fstat(::fileno(m_pFile), &now) != 0) {
        Fail(errno, "cannot look at the file");
        return false;
    }
    if (now.st_size != m_llWritten) {
        m_strWhy = "the file was changed by another program: it holds " + std::to_string(now.st_size) +
                   " bytes of the " + std::to_string(m_llWritten) + " written";
        return false;
    }
    return true;
}

void DownloadFile::Discard() {
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_part.Remove(m_strPartName);
}

}  // namespace zrsdk
