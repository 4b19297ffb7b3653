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
    if (!probes.exists(folders.capture) || !probes.exists(folders.record))
        return result;
    result.checked = true;

    struct Answer {
        bool ok = false;
        bool low = false;
    };
    QMap<QString, Answer> answers;  // file system key -> its answer
    auto lookUp = [&](const QString& folder) -> Answer {
        const QString key = probes.fileSystemOf(folder);
        // A folder whose file system can't be named is asked on its own.
        const QString slot = key.isEmpty() ? QStringLiteral("folder:") + folder : key;
        auto it = answers.find(slot);
        if (it != answers.end())
            return it.value();
        Answer answer;
        result.queried << folder;
        const qint64 bytes = probes.bytesAvailable(folder);
        if (bytes < 0) {
            result.failed << folder;
        } else {
            answer.ok = true;
            answer.low = bytes / 1048576 < kLowMiB;
        }
        answers.insert(slot, answer);
        return answer;
    };

    const Answer capture = lookUp(folders.capture);
    const Answer record = lookUp(folders.record);
    const Answer temp = lookUp(folders.temp);
    const QString names[] = {folders.capture, folders.record, folders.temp};
    const Answer all[] = {capture, record, temp};
    for (int i = 0; i < 3; ++i) {
        if (all[i].ok && all[i].low)
            result.low << names[i];
    }
    result.recordFull = record.ok && record.low;
    result.notify = !result.low.isEmpty();
    return result;
}

QString MainFrameDiskCheck::DeviceOf(const QString& folder)
{
    if (folder.isEmpty())
        return QString();
    QString path = QFileInfo(folder).absoluteFilePath();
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
