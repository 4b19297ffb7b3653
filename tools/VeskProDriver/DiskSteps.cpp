/*
 * Answers the program's free-space questions from figures worked out from one folder's size
 * instead of the real disk. The step parses its argument, gives MadeUpDisk its figures and the
 * record folder as it stands, and installs that disk in both places that are asked. Each question
 * then walks the folder again and takes its growth off the free bytes. The disk is a member of
 * DiskSteps, so the destructor takes it out of both places before it dies.
 */
#include "DiskSteps.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <memory>

#include "Common/DesktopServices.h"
#include "ProgramDriver.h"
#include "System/QSystem.h"
#include "desktop/DiskSpace.h"
#include "vtl/FreeSpace.h"

namespace {

using Outcome = ProgramDriver::Outcome;
constexpr qint64 kMiB = qint64(1) << 20;

// The bytes the files below `folder` hold.
qint64 FolderBytes(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        bytes += files.fileInfo().size();
    }
    return bytes;
}

// One made-up disk for every folder; like a real one it never has less than nothing free. Any
// thread.
class MadeUpDisk : public desktop::DiskSpace {
public:
    void Set(const QString& folder, qint64 freeBytes, qint64 takenOnceWritten, bool goneOnceWritten)
    {
        // The walk over the folder is done before taking the lock, so questions from other threads
        // do not wait for it.
        const qint64 now = FolderBytes(folder);
        QMutexLocker lock(&m_lock);
        m_folder = folder;
        m_free = freeBytes;
        m_taken = takenOnceWritten;
        m_gone = goneOnceWritten;
        m_base = now;
    }
    qint64 BytesAvailable(const QString&) const override
    {
        QString folder;
        qint64 free = 0;
        qint64 taken = 0;
        qint64 base = 0;
        {
            QMutexLocker lock(&m_lock);
            folder = m_folder;
            free = m_free;
            taken = m_taken;
            base = m_base;
        }
        // A folder that has shrunk counts as not grown.
        const qint64 grown = qMax<qint64>(0, FolderBytes(folder) - base);
        // The folder goes away once a download has written a mebibyte into it: before it could
        // end (a download looks at the disk every few mebibytes), whatever the pace.
        if (grown >= kMiB && RemoveOnce())
            QDir(folder).removeRecursively();
        // With 100 MiB free, 30 taken and 5 grown, 65 are left; with 10 free, 20 taken and 2 grown
        // the result is 0, not -12.
        return qMax<qint64>(0, free - grown - (grown > 0 ? taken : 0));
    }

private:
    // Whether the folder is to be removed now (then never again).
    bool RemoveOnce() const
    {
        // Read and cleared under one lock, so that of several threads asking at once only one
        // removes the folder.
        QMutexLocker lock(&m_lock);
        const bool now = m_gone;
        m_gone = false;
        return now;
    }

    mutable QMutex m_lock;
    QString m_folder;
    qint64 m_free = 0;
    qint64 m_taken = 0;
    mutable bool m_gone = false;
    qint64 m_base = 0;
};

class DiskSteps : public QObject {
public:
    explicit DiskSteps(ProgramDriver* driver) : QObject(driver), m_driver(driver)
    {
        driver->AddStep("disk-free", [this](const QString& argument, QString* why) { return Free(argument, why); });
    }
    ~DiskSteps() override
    {
        if (!m_installed)
            return;
        vtl::FreeSpace::InstallProbe(nullptr);
        DesktopServices::Install(m_previous);
    }

private:
    Outcome Free(const QString& argument, QString* why)
    {
        const QStringList parts = argument.split(QLatin1Char(':'));
        bool number = false;
        const qint64 freeMiB = parts.value(0).toLongLong(&number);
        const bool gone = parts.value(1) == QLatin1String("gone");
        // Without a second part, or with "gone", there is no number to read, so the check on it is
        // met beforehand and nothing is taken: 500 and 500:gone pass, 500:20 takes 20, 500:x
        // fails.
        bool takenNumber = parts.size() < 2 || gone;
        const qint64 takenMiB = parts.size() < 2 || gone ? 0 : parts.value(1).toLongLong(&takenNumber);
        if (!number || !takenNumber || freeMiB < 0 || takenMiB < 0 || parts.size() > 2) {
            *why = QStringLiteral("disk-free needs MIB, MIB:TAKEN (whole mebibytes) or MIB:gone");
            return Outcome::kFail;
        }
        const QString folder = QSystem::Instance()->strCurRecPath;
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            *why = QStringLiteral("the account has no record folder yet (sign-in first)");
            return Outcome::kFail;
        }
        // Set before the first install, so the disk has its figures when the first question comes.
        m_disk.Set(folder, freeMiB * kMiB, takenMiB * kMiB, gone);
        // Installed once only: a second install would hand back m_disk as the previous service,
        // and the destructor would then put back a pointer to its own member. Later runs just
        // change the figures.
        if (!m_installed) {
            m_installed = true;
            m_previous = DesktopServices::Install(&m_disk);
            const MadeUpDisk* disk = &m_disk;
            vtl::FreeSpace::InstallProbe([disk](const std::string& path) {
                return static_cast<int64_t>(disk->BytesAvailable(QString::fromStdString(path)));
            });
        }
        if (gone)
            m_driver->Report(QStringLiteral("disk: %1 MiB free, %2 removed once it grows by 1 MiB").arg(freeMiB).arg(folder));
        else
            m_driver->Report(QStringLiteral("disk: %1 MiB free, %2 MiB taken once %3 grows").arg(freeMiB).arg(takenMiB).arg(folder));
        return Outcome::kDone;
    }

    ProgramDriver* m_driver;
    MadeUpDisk m_disk;
    bool m_installed = false;
    desktop::DiskSpace* m_previous = nullptr;
};

}  // namespace

void AddDiskSteps(ProgramDriver* driver)
{
    new DiskSteps(driver);  // the driver owns it
}
