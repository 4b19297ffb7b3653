/*
 * Turns a file name from a setting into one that can be joined to a folder without leading out of
 * it, and loads a whole file into memory under a size cap. The parts share no state: NameOrShipped
 * picks a name through IsPlainName, while ReadRegular takes a finished path and judges only the
 * file behind it.
 */
#include "System/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vtl/DPrintLog.h"

bool SettingsFile::IsPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString SettingsFile::NameOrShipped(const char* key, const QString& name, const QString& shipped)
{
    if (IsPlainName(name))
        return name;
    // The shipped name passes the same test, so the result is either a plain name or empty, and
    // callers must expect empty.
    const QString fallback = IsPlainName(shipped) ? shipped : QString();
    VTL_LOG("SettingsFile", 4, "%s names no file of the program's folder (%d characters): %s is used", key,
            static_cast<int>(name.size()), fallback.toUtf8().constData());
    return fallback;
}

bool SettingsFile::ReadRegular(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* why)
{
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Opened without waiting: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(QStringLiteral("cannot be opened (errno %1)").arg(errno));
    struct stat st = {};
    // Asking the descriptor, not the path, ties the answer to the file read below, even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("is no regular file"));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return fail(QStringLiteral("holds %1 bytes, more than %2").arg(st.st_size).arg(maxBytes));
    }
    QByteArray read;
    read.resize(static_cast<int>(st.st_size));
    qint64 done = 0;
    // One read may return fewer bytes than asked. Bytes appended after fstat are left out, as the
    // loop stops at st_size.
    while (done < st.st_size) {
        const ssize_t n = ::read(fd, read.data() + done, static_cast<size_t>(st.st_size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // the file became shorter: what was read stands
        done += n;
    }
    ::close(fd);
    read.resize(static_cast<int>(done));
    if (bytes)
        *bytes = read;
    return true;
}
