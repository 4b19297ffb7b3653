#pragma once
// Starts the program's own update helper ("veskpro-update" in the program folder) on a package
// that was already downloaded and checked, just before the program ends: the helper waits for
// the given process to end, checks the package again itself against the offer (SHA-256 and
// signature), unpacks it beside the program folder, swaps it in, writes how it ended to the
// report file and starts the program again. The helper is started detached with an argument
// list; no shell is involved. GUI thread.
//
// The checks are the object's own; only the hand-over (StartDetached) is virtual, so a test
// double records what would have been started while the checks stay the real ones.
#include <QString>
#include <QStringList>

namespace desktop {

// What the helper is given.
struct UpdateHandOver {
    QString package;        // the downloaded package (an existing file)
    QString programFolder;  // the folder the helper replaces (an existing folder holding the helper)
    qint64 pid = 0;         // the process the helper waits for (> 0)
    QString version;        // the offered version, as signed
    QString sha256;         // the offered SHA-256 of the package (hexadecimal)
    QString signature;      // the offered signature (Base64)
    QString reportFile;     // where the helper writes how the install ended
    QString program;        // the file name in the program folder started afterwards
    QStringList arguments;  // its arguments
};

class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;

    // The helper's file name inside the program folder.
    static QString HelperName();
    // The helper's arguments for `handOver` (options, then "--", the program and its arguments).
    static QStringList HelperArguments(const UpdateHandOver& handOver);

    // Starts the helper for `handOver`. False when refused (a field missing, no such package or
    // folder, a program name with a folder part) or when the helper could not be started.
    bool Launch(const UpdateHandOver& handOver);

protected:
    // Starts `program` with `arguments`, detached (QProcess::startDetached); true when it ran.
    virtual bool StartDetached(const QString& program, const QStringList& arguments);
};

}  // namespace desktop
