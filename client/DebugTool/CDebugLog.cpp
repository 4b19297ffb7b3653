#include "DebugTool/CDebugLog.h"

#include "BuildInfo.h"
#include "Common/AppClock.h"
#include "desktop/Archiver.h"
#include "vtl/DBaseLib.h"
#include "vtl/DPrintLog.h"
#include "vtl/PrintLogBounds.h"
#include "vtl/DRef.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>
#include <QMutexLocker>
#include <QRegularExpression>

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>

namespace {

const char kProduct[] = "veskPro";

vtl::DRef<CDebugLog>& TheLog()
{
    static vtl::DRef<CDebugLog> log;
    return log;
}

// Renames without ever replacing a file; false when `to` exists or the rename fails.
bool RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the folder is the user's own, so check, then rename.
    if (QFileInfo::exists(to))
        return false;
    return rename(src.constData(), dst.constData()) == 0;
}

// "veskPro-20200523-101530.log" or "veskPro-20200523-101530-2.log": a rolled log.
bool IsRolledName(const QString& name)
{
    static const QRegularExpression kRolled(QStringLiteral("^veskPro-\\d{8}-\\d{6}(-\\d+)?\\.log$"));
    return kRolled.match(name).hasMatch();
}

// The archive of a log: the file name with every ".log" turned into ".zip", in the same folder.
QString ArchivePath(const QString& logPath)
{
    const QFileInfo info(logPath);
    QString name = info.fileName();
    name.replace(QLatin1String(".log"), QLatin1String(".zip"));
    return info.dir().filePath(name);
}

// A free name for a rolled log in `logFolder`: "veskPro-<time>.log", "-2" and on when taken.
QString FreeRolledPathIn(const QString& logFolder)
{
    const QDir folder(logFolder);
    const QString stem = QStringLiteral("%1-%2").arg(QString::fromLatin1(kProduct),
                                                      AppClock::Instance().Now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    for (int n = 1;; ++n) {
        const QString base = n == 1 ? stem : QStringLiteral("%1-%2").arg(stem).arg(n);
        const QString log = folder.filePath(base + QStringLiteral(".log"));
        if (!QFileInfo::exists(log) && !QFileInfo::exists(folder.filePath(base + QStringLiteral(".zip"))))
            return log;
    }
}

}  // namespace

CDebugLog* CDebugLog::Instance()
{
    vtl::DRef<CDebugLog>& log = TheLog();
    if (!log)
        log = new CDebugLog;
    return log.get();
}

CDebugLog::CDebugLog() : m_pArchiver(new desktop::Archiver) {}

CDebugLog::~CDebugLog()
{
    // The timer goes first: a tick in progress still uses the members below.
    if (m_iTimerId != -1)
        m_timerMgr.DestroyTimer(m_iTimerId);
}

void CDebugLog::SetArchiver(std::unique_ptr<desktop::Archiver> archiver)
{
    if (archiver)
        m_pArchiver = std::move(archiver);
}

void CDebugLog::SetTickPeriods(unsigned firstMs, unsigned laterMs)
{
    m_firstTickMs = firstMs;
    m_tickMs = laterMs;
}

QString CDebugLog::LogFolder() const
{
    return QDir(m_strPublicFolder).filePath(QStringLiteral("log"));
}

QString CDebugLog::LogFilePath() const
{
    return QDir(m_strPublicFolder).filePath(m_strLogName) + QStringLiteral(".log");
}

int CDebugLog::Init(const QString& publicFolder)
{
    if (m_iTimerId != -1)
        return 0;
    m_strPublicFolder = QDir::cleanPath(QDir(publicFolder).absolutePath());
    m_strLogName = QStringLiteral("log/%1").arg(QString::fromLatin1(kProduct));
    vtl::DBaseLib::Init(m_strLogName.toUtf8().constData());

    m_bFirstTick = true;
    m_iTimerId = m_timerMgr.CreateTimer(this);
    m_timerMgr.StartTimer(m_iTimerId, m_firstTickMs);

    const QByteArray path = QDir(m_strPublicFolder).filePath(m_strLogName).toUtf8();
    vtl::DPrintLog::instance()->SetFile(path.constData());
    // The namer runs under the print log's lock: it only looks at names. The reference keeps
    // this object for a roll reported while UnInit runs.
    const QString logFolder = LogFolder();
    vtl::DRef<CDebugLog> self(this);
    vtl::SetPrintLogRoll(
        kRollSize, [logFolder] { return FreeRolledPathIn(logFolder).toUtf8().toStdString(); },
        [self](const std::string&) { self->OnRolledAsWritten(); });
    VTL_LOG("CDebugLog::Init", 4, "Type[%d], Version[%s], SVN[%s], Build[%s]", 0,
            BuildInfo::Version().toUtf8().constData(), BuildInfo::Revision().toUtf8().constData(),
            BuildInfo::Date().toUtf8().constData());
    return 0;
}

int CDebugLog::UnInit()
{
    // The timer first, so that no roll opens the file again after it was closed.
    if (m_iTimerId != -1) {
        m_timerMgr.DestroyTimer(m_iTimerId);
        m_iTimerId = -1;
    }
    vtl::SetPrintLogRoll(0, nullptr, nullptr);
    vtl::DPrintLog::instance()->SetFile(nullptr);
    vtl::DRef<CDebugLog>& log = TheLog();
    if (log.get() == this)
        log.reset();  // deletes this object: nothing may follow
    return 0;
}

void CDebugLog::OnTimer(int timerId)
{
    if (timerId != m_iTimerId)
        return;
    const bool soon = m_bFirstTick.exchange(false);
    if (soon)
        m_timerMgr.PauseTimer(timerId);
    Archive();
    if (soon)
        m_timerMgr.StartTimer(timerId, m_tickMs);
    // A roll asked for a pass meanwhile: it follows at once.
    if (m_bFirstTick.load())
        m_timerMgr.StartTimer(timerId, 1);
}

void CDebugLog::Archive()
{
    QMutexLocker lock(&m_archiveLock);
    if (m_strPublicFolder.isEmpty())
        return;
    const QString open = QDir::cleanPath(QString::fromUtf8(vtl::DPrintLog::instance()->GetFile().c_str()));
    const QString product = QString::fromLatin1(kProduct);
    const QDir folder(LogFolder());
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Only plain ".log" files: a link is never followed into another folder.
        if (!name.endsWith(QLatin1String(".log")) || entry.isSymLink())
            continue;
        const QString path = QDir::cleanPath(entry.absoluteFilePath());
        if (!name.startsWith(product)) {
            Pack(path);
        } else if (path == open) {
            if (entry.size() >= kRollSize)
                Roll(path);
        } else if (IsRolledName(name) || entry.size() >= kRollSize) {
            Pack(path);
        }
    }
    KeepWithinBound(QDir::cleanPath(QString::fromUtf8(vtl::DPrintLog::instance()->GetFile().c_str())));
}


QString CDebugLog::FreeRolledPath() const
{
    return FreeRolledPathIn(LogFolder());
}

void CDebugLog::OnRolledAsWritten()
{
    const int timerId = m_iTimerId.load();
    if (timerId == -1)
        return;
    // The first-tick path: one pass now, then the ten-minute period again.
    m_bFirstTick = true;
    m_timerMgr.StartTimer(timerId, 1);
}

void CDebugLog::KeepWithinBound(const QString& openPath)
{
    const QDir folder(LogFolder());
    QFileInfoList kept;
    qint64 total = 0;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (entry.isSymLink() || QDir::cleanPath(entry.absoluteFilePath()) == openPath)
            continue;
        if (!name.endsWith(QLatin1String(".zip")) && !IsRolledName(name))
            continue;
        kept.append(entry);
        total += entry.size();
    }
    if (total <= kKeptBytes)
        return;
    std::sort(kept.begin(), kept.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() != b.lastModified() ? a.lastModified() < b.lastModified() : a.fileName() < b.fileName();
    });
    int removed = 0;
    for (const QFileInfo& entry : kept) {
        if (total <= kKeptBytes)
            break;
        if (QFile::remove(entry.absoluteFilePath())) {
            total -= entry.size();
            ++removed;
        }
    }
    VTL_LOG("CDebugLog::KeepWithinBound", 4, "%d oldest archived logs removed: the rest keep within %lld bytes",
            removed, static_cast<long long>(kKeptBytes));
}

void CDebugLog::Roll(const QString& currentPath)
{
    const QString rolled = FreeRolledPath();
    if (!RenameNoReplace(currentPath, rolled)) {
        VTL_LOG("CDebugLog::Roll", 6, "the log could not be renamed to %s", rolled.toUtf8().constData());
        return;
    }
    // Writers go on into the renamed file until the new one takes over in one step.
    const QByteArray path = QDir(m_strPublicFolder).filePath(m_strLogName).toUtf8();
    if (vtl::DPrintLog::instance()->SetFile(path.constData()) != 0) {
        // Still writing into the renamed file: it gets its name back and nothing is packed.
        RenameNoReplace(rolled, currentPath);
        VTL_LOG("CDebugLog::Roll", 6, "a new log file could not be opened; the log goes on as it was");
        return;
    }
    VTL_LOG("CDebugLog::Roll", 4, "log rolled over to %s", QFileInfo(rolled).fileName().toUtf8().constData());
    Pack(rolled);
}

bool CDebugLog::Pack(const QString& path)
{
    const QString archive = ArchivePath(path);
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    if (!m_pArchiver->Pack(archive, QStringList{path})) {
        VTL_LOG("CDebugLog::Pack", 6, "packing %s failed; the log is kept", name.constData());
        return false;
    }
    if (!QFile::remove(path)) {
        VTL_LOG("CDebugLog::Pack", 6, "%s was packed but could not be removed", name.constData());
        return false;
    }
    VTL_LOG("CDebugLog::Pack", 4, "%s packed", name.constData());
    return true;
}
