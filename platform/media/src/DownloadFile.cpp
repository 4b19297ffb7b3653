#include "DownloadFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "DownloadSpace.h"
#include "ZROpenSDK_Download.h"

namespace zrsdk {

namespace {

bool NoSpaceError(int error) {
    return error == ENOSPC || error == EDQUOT;
}

}  // namespace

DownloadFile::DownloadFile(std::string path) : m_strPath(std::move(path)), m_strPart(m_strPath + ".part") {}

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
    m_pFile = std::fopen(m_strPart.c_str(), "wb");
    if (!m_pFile) {
        Fail(errno, "cannot open the file");
        return false;
    }
    struct stat opened {};
    if (::fstat(::fileno(m_pFile), &opened) != 0) {
        Fail(errno, "cannot look at the file");
        std::fclose(m_pFile);
        m_pFile = nullptr;
        std::remove(m_strPart.c_str());
        return false;
    }
    m_bOpened = true;
    m_dev = opened.st_dev;
    m_ino = opened.st_ino;
    return true;
}

bool DownloadFile::Write(const char* data, size_t length) {
    if (!m_pFile)
        return false;
    if (std::fwrite(data, 1, length, m_pFile) != length) {
        Fail(errno, "a write failed");
        return false;
    }
    m_llSinceLook += static_cast<int64_t>(length);
    if (m_llSinceLook >= ZROpenSDK_Download::kSpaceLookBytes) {
        m_llSinceLook = 0;
        if (!LookAtName())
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
    if (!m_pFile || m_bOutOfSpace || !LookAtName())
        return false;
    FILE* file = m_pFile;
    m_pFile = nullptr;
    // What the buffer still holds reaches the disk here: a full disk may refuse it now.
    if (std::fclose(file) != 0) {
        Fail(errno, "closing the file failed");
        return false;
    }
    if (std::rename(m_strPart.c_str(), m_strPath.c_str()) != 0) {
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

bool DownloadFile::LookAtName() {
    if (StillNamed())
        return true;
    m_strWhy = "the file is gone from its folder (removed or renamed, or its folder removed)";
    return false;
}

void DownloadFile::Discard() {
    const bool ours = StillNamed();
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (ours)
        std::remove(m_strPart.c_str());
}

}  // namespace zrsdk
