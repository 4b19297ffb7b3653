#include "DownloadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "DownloadSpace.h"
#include "ZROpenSDK_Download.h"

namespace zrsdk {

namespace {

bool NoSpaceError(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// The folder part of `path` ("." when it names none).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The last part of `path`, the name in its folder.
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

DownloadFile::DownloadFile(std::string path)
    : m_strPath(std::move(path)),
      m_strPart(m_strPath + ".part"),
      m_strFolder(FolderOf(m_strPart)),
      m_strPartName(NameOf(m_strPart)),
      m_strName(NameOf(m_strPath)) {}

DownloadFile::~DownloadFile() {
    if (!m_bCommitted)
        Discard();
    if (m_iFolder >= 0)
        ::close(m_iFolder);
}

bool DownloadFile::Open() {
    m_llFreeAtOpen = DownloadSpace::FreeBesideFile(m_strPart);
    m_strWhy = DownloadSpace::Shortage(m_llFreeAtOpen);
    if (!m_strWhy.empty()) {
        m_bOutOfSpace = true;
        return false;
    }
    m_llCeiling = DownloadSpace::RecordCeiling(m_llFreeAtOpen);
    m_iFolder = ::open(m_strFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_iFolder < 0) {
        Fail(errno, "cannot open the file's folder");
        return false;
    }
    // Written at its end: a part file another program cuts short keeps less than was written.
    const int fd =
        ::openat(m_iFolder, m_strPartName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        Fail(errno, "cannot open the file");
        return false;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        Fail(errno, "cannot look at the file");
        ::close(fd);
        ::unlinkat(m_iFolder, m_strPartName.c_str(), 0);
        return false;
    }
    m_bOpened = true;
    m_dev = opened.st_dev;
    m_ino = opened.st_ino;
    m_bRegular = S_ISREG(opened.st_mode);
    m_pFile = ::fdopen(fd, "ab");
    if (!m_pFile) {
        Fail(errno, "cannot open the file");
        ::close(fd);
        return false;
    }
    return true;
}

bool DownloadFile::Write(const char* data, size_t length) {
    if (!m_pFile)
        return false;
    if (std::fwrite(data, 1, length, m_pFile) != length) {
        Fail(errno, "a write failed");
        return false;
    }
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
    m_bOutOfSpace = true;
    m_strWhy = DownloadSpace::TooLarge(m_llCeiling, m_llFreeAtOpen);
}

bool DownloadFile::Commit() {
    // What the buffer still holds reaches the disk in the look: a full disk may refuse it there.
    if (!m_pFile || m_bOutOfSpace || !LookAtFile())
        return false;
    FILE* file = m_pFile;
    m_pFile = nullptr;
    if (std::fclose(file) != 0) {
        Fail(errno, "closing the file failed");
        return false;
    }
    if (::renameat(m_iFolder, m_strPartName.c_str(), m_iFolder, m_strName.c_str()) != 0) {
        Fail(errno, "the file could not take its name");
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
    struct stat named {};
    if (!m_bOpened || ::stat(m_strPart.c_str(), &named) != 0 || named.st_dev != m_dev || named.st_ino != m_ino)
        return false;
    struct stat opened {};
    return !m_pFile || (::fstat(::fileno(m_pFile), &opened) == 0 && opened.st_nlink > 0);
}

bool DownloadFile::OursInFolder() const {
    struct stat named {};
    return m_bOpened && m_iFolder >= 0 && ::fstatat(m_iFolder, m_strPartName.c_str(), &named, 0) == 0 &&
           named.st_dev == m_dev && named.st_ino == m_ino;
}

bool DownloadFile::LookAtFile() {
    if (!StillNamed()) {
        m_strWhy = "the file is gone from its folder (removed or renamed, or its folder removed or moved)";
        return false;
    }
    if (std::fflush(m_pFile) != 0) {
        Fail(errno, "a write failed");
        return false;
    }
    if (!m_bRegular)
        return true;  // a device's size says nothing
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
    const bool ours = OursInFolder();
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (ours)
        ::unlinkat(m_iFolder, m_strPartName.c_str(), 0);
}

}  // namespace zrsdk
