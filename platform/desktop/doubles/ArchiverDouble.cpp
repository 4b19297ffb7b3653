/*
 * Logs each pack request under the lock, then writes the joined file names as the archive after
 * releasing it.
 */
#include "ArchiverDouble.h"

#include <QFile>
#include <QMutexLocker>

namespace desktop {

ArchiverDouble::ArchiverDouble(bool succeed) : m_bSucceed(succeed) {}

bool ArchiverDouble::Pack(const QString& archive, const QStringList& files, int /*timeoutMs*/)
{
    bool succeed;
    {
        QMutexLocker lock(&m_lock);
        m_calls.append(Call{archive, files});
        // Copied while locked, so the file work below runs unlocked and a concurrent SetSucceed
        // affects only later calls.
        succeed = m_bSucceed;
    }
    if (!succeed)
        return false;
    QFile out(archive);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    out.write(files.join(QLatin1Char('\n')).toUtf8());
    return true;
}

void ArchiverDouble::SetSucceed(bool succeed)
{
    QMutexLocker lock(&m_lock);
    m_bSucceed = succeed;
}

QList<ArchiverDouble::Call> ArchiverDouble::Calls() const
{
    QMutexLocker lock(&m_lock);
    return m_calls;
}

}  // namespace desktop
