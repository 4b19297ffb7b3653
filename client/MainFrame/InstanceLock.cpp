/*
 * Takes a non-blocking exclusive lock on one file per key. TryLock opens the file, checks it and
 * locks it, keeping the descriptor only when it succeeds; Release closes it, also from the
 * destructor.
 */
#include "MainFrame/InstanceLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "Common/RuntimeFolder.h"

InstanceLock::InstanceLock(const QString& key) : m_strPath(PathFor(key)) {}

InstanceLock::~InstanceLock()
{
    Release();
}

QString InstanceLock::PathFor(const QString& key)
{
    const QString name = key + QStringLiteral(".lock");
    const QString runtime = RuntimeFolder();
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(name);
    return QStringLiteral("/tmp/") + name;
}

InstanceLock::State InstanceLock::TryLock()
{
    if (m_state == State::kHeld)
        return m_state;
    Release();
    const QByteArray path = QFile::encodeName(m_strPath);
    int fd = -1;
    do {
        // O_NONBLOCK keeps the open from hanging when the path is a pipe; O_CLOEXEC keeps a
        // started program from inheriting the descriptor and with it the lock.
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_state = State::kUnavailable;
        return m_state;
    }
    struct stat st {};
    // Checked on the open descriptor, so the file tested is the one locked.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        m_state = State::kUnavailable;
        return m_state;
    }
    int result = -1;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // errno is read before close(), which may change it.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        m_state = busy ? State::kBusy : State::kUnavailable;
        return m_state;
    }
    m_fd = fd;
    m_state = State::kHeld;
    return m_state;
}

void InstanceLock::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // drops the lock
        m_fd = -1;
    }
    m_state = State::kFree;
}
