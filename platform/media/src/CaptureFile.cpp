/*
 * Writes a captured file through one descriptor and keeps it once m_bCommitted is set. Open checks
 * the final name and makes the file; bytes then arrive through Write, directly or from the
 * AVIOContext that Output sets up for libavformat. Fail records errors, and Commit flushes, closes
 * and, for ThroughPart, renames. Destruction discards a file not marked committed.
 */
#include "CaptureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "FileNameParts.h"

namespace zrsdk {

namespace {

constexpr int kOutputBufferBytes = 64 * 1024;

}  // namespace

CaptureFile::CaptureFile(const std::string& path, Naming naming)
    : m_strPath(path),
      m_naming(naming),
      m_strName(NameOf(path)),
      m_strMade(naming == Naming::ThroughPart ? NameOf(path) + ".part" : NameOf(path)) {}

CaptureFile::~CaptureFile() {
    if (!m_bCommitted)
        Discard();
}

bool CaptureFile::Open() {
    if (m_strName.empty() || m_strName == "." || m_strName == "..") {
        m_strWhy = "the file has no name";
        return false;
    }
    if (!m_file.HoldFolder(FolderOf(m_strPath)) || !m_file.IsFree(m_strName)) {
        m_strWhy = m_file.Why();
        return false;
    }
    // Cleared so that a failure of Make that sets no errno is not judged by a stale value, such as
    // an old ENOSPC.
    errno = 0;
    m_fd = m_file.Make(m_strMade);
    if (m_fd < 0) {
        m_bOutOfSpace = NoSpaceError(errno);
        m_strWhy = m_file.Why();
        return false;
    }
    return true;
}

bool CaptureFile::Write(const uint8_t* data, size_t length) {
    while (length > 0) {
        if (m_fd < 0)
            return false;
        // May take fewer bytes than asked: if 60 of 100 are written, data moves on 60 and the loop
        // tries the remaining 40.
        const ssize_t written = ::write(m_fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno, "a write failed");
            return false;
        }
        // No progress without an error is treated as a full disk; retrying could loop forever.
        if (written == 0) {
            Fail(ENOSPC, "a write failed");
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

int CaptureFile::WritePacket(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<CaptureFile*>(opaque);
    if (size < 0)
        return AVERROR(EINVAL);
    if (!self->Write(buffer, static_cast<size_t>(size)))
        return AVERROR(self->m_bOutOfSpace ? ENOSPC : EIO);
    return size;
}

int64_t CaptureFile::Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<CaptureFile*>(opaque);
    if (self->m_fd < 0)
        return AVERROR(EBADF);
    if (whence & AVSEEK_SIZE) {
        struct stat now {};
        return ::fstat(self->m_fd, &now) == 0 ? static_cast<int64_t>(now.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(self->m_fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

AVIOContext* CaptureFile::Output() {
    if (m_pOutput || m_fd < 0)
        return m_pOutput;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kOutputBufferBytes));
    if (!buffer)
        return nullptr;
    m_pOutput = avio_alloc_context(buffer, kOutputBufferBytes, 1, this, nullptr, &CaptureFile::WritePacket,
                                   &CaptureFile::Seek);
    // The context takes over the buffer only when its own allocation succeeds, so it is freed here
    // otherwise.
    if (!m_pOutput)
        av_free(buffer);
    return m_pOutput;
}

void CaptureFile::CloseOutput() {
    if (!m_pOutput)
        return;
    avio_flush(m_pOutput);
    if (m_pOutput->error < 0 && m_strWhy.empty())
        Fail(AVUNERROR(m_pOutput->error), "a write failed");
    // Freed through the context, since libavformat may have replaced the buffer, and separately,
    // since avio_context_free leaves it alone.
    av_freep(&m_pOutput->buffer);
    avio_context_free(&m_pOutput);
}

bool CaptureFile::Commit() {
    if (m_fd < 0)
        return false;
    CloseOutput();
    const int fd = m_fd;
    // Cleared before closing so that Discard, when reached below, cannot close the same descriptor
    // again.
    m_fd = -1;
    const bool closed = ::close(fd) == 0;
    if (!closed)
        Fail(errno, "closing the file failed");
    if (!m_strWhy.empty()) {  // a write failed on the way, or the close
        if (m_naming == Naming::Final)
            m_bCommitted = true;  // a recording keeps what it holds: it plays up to its last fragment
        else
            Discard();
        return false;
    }
    if (m_naming == Naming::ThroughPart && !m_file.Rename(m_strMade, m_strName)) {
        m_strWhy = m_file.Why();
        Discard();
        return false;
    }
    m_bCommitted = true;
    return true;
}

// Buffered output is dropped unflushed because the file is to be removed. Pointer and descriptor
// are cleared, so a later call from the destructor cannot release them twice.
void CaptureFile::Discard() {
    if (m_pOutput) {
        av_freep(&m_pOutput->buffer);
        avio_context_free(&m_pOutput);
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_file.Made())
        m_file.Remove(m_strMade);
}

void CaptureFile::Fail(int error, const char* what) {
    // Out of space stays set once seen, while m_strWhy keeps the first failure.
    m_bOutOfSpace = m_bOutOfSpace || NoSpaceError(error);
    if (m_strWhy.empty())
        m_strWhy = std::string(what) + ": " + std::strerror(error);
}

}  // namespace zrsdk
