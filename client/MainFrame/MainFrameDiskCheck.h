#pragma once
// The main window's free-space check of the account's capture, record and temporary folders,
// as a pure function over two probes: which file system holds a folder and how many bytes it
// has free for this user. Each file system is asked once, whichever folders share it; a failed
// query counts as no space, as in every free-space check (desktop::DiskSpace::AvailableMiB), and
// is listed in `failed`, so the caller can log it. Any thread.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

#include <vtl/StorageBounds.h>

class MainFrameDiskCheck {
public:
    static constexpr qint64 kLowMiB = vtl::StorageBounds::kRecordFolderLowMiB;

    struct Folders {
        QString capture;
        QString record;
        QString temp;
    };
    struct Probes {
        std::function<bool(const QString&)> exists;             // the folder is there
        std::function<QString(const QString&)> fileSystemOf;    // a key naming its file system
        std::function<qint64(const QString&)> bytesAvailable;   // -1 when the query failed
    };
    struct Result {
        bool checked = false;     // false: the capture or record folder is missing
        bool recordFull = false;  // the record folder's file system is short of space
        bool notify = false;      // any of the three is short of space
        QStringList queried;      // the folder asked for each file system, in order
        QStringList failed;       // folders whose query failed
        QStringList low;          // folders on a file system short of space (or not measured)
    };

    static Result Run(const Folders& folders, const Probes& probes);

    // The real probes: QDir existence, the device number of the folder (or of its nearest
    // existing parent) and the desktop's free-space service.
    static Probes SystemProbes();
    // The file system key of the folder: its device number; empty when nothing above it exists.
    static QString DeviceOf(const QString& folder);
};
