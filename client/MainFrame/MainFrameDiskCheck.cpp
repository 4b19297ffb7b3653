/*
 * Decides which of three folders sit on a file system short of space. Run reaches the disk only
 * through the probes it is given, so their three functions must all be set; SystemProbes supplies
 * real ones, with DeviceOf naming the file system. Folders with the same key share one measurement
 * and one verdict.
 */
#include "MainFrame/MainFrameDiskCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <sys/stat.h>

#include "Common/DesktopServices.h"
#include "desktop/DiskSpace.h"

MainFrameDiskCheck::Result MainFrameDiskCheck::Run(const Folders& folders, const Probes& probes)
{
    Result result;
    // The temporary folder is not tested here and is measured even when missing. Without the other
    // two nothing is queried, and `checked` stays false so that the empty result can't be read as
    // enough space.
    if (!probes.exists(folders.capture) || !probes.exists(folders.record))
        return result;
    result.checked = true;

    QMap<QString, bool> answers;  // file system key -> short of space
    auto isLow = [&](const QString& folder) -> bool {
        const QString key = probes.fileSystemOf(folder);
        // A folder whose file system can't be named is asked on its own.
        const QString slot = key.isEmpty() ? QStringLiteral("folder:") + folder : key;
        auto it = answers.find(slot);
        if (it != answers.end())
            return it.value();
        result.queried << folder;
        const qint64 bytes = probes.bytesAvailable(folder);
        if (bytes < 0)
            result.failed << folder;
        // A failed query counts as no space (AvailableMiB says why).
        const bool low = desktop::DiskSpace::AvailableMiB(bytes) < kLowMiB;
        answers.insert(slot, low);
        return low;
    };

    // The first folder asked stands for its file system: with all three on device 2049 and too
    // little room, `queried` holds the capture folder alone while `low` lists all three.
    const bool capture = isLow(folders.capture);
    const bool record = isLow(folders.record);
    const bool temp = isLow(folders.temp);
    const QString names[] = {folders.capture, folders.record, folders.temp};
    const bool all[] = {capture, record, temp};
    for (int i = 0; i < 3; ++i) {
        if (all[i])
            result.low << names[i];
    }
    result.recordFull = record;
    result.notify = !result.low.isEmpty();
    return result;
}

QString MainFrameDiskCheck::DeviceOf(const QString& folder)
{
    if (folder.isEmpty())
        return QString();
    QString path = QFileInfo(folder).absoluteFilePath();
    // Climbs until stat succeeds, so a folder not yet created gets the device of its nearest
    // reachable ancestor. The root is its own parent, which ends the loop.
    for (;;) {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            return QString::number(static_cast<qulonglong>(st.st_dev));
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return QString();
        path = parent;
    }
}

MainFrameDiskCheck::Probes MainFrameDiskCheck::SystemProbes()
{
    Probes probes;
    probes.exists = [](const QString& folder) { return !folder.isEmpty() && QDir(folder).exists(); };
    probes.fileSystemOf = &MainFrameDiskCheck::DeviceOf;
    probes.bytesAvailable = [](const QString& folder) { return DesktopServices::DiskSpace().BytesAvailable(folder); };
    return probes;
}
