#pragma once
// Starts the program's own update helper ("veskpro-update" in the program folder) on a package
// that was already downloaded and checked: the helper waits for the given process to end,
// unpacks the package beside the program folder and swaps it in. The helper is started
// detached with an argument list (package, program folder, process id); no shell is involved.
// GUI thread.
//
// The checks are the object's own; only the hand-over (StartDetached) is virtual, so a test
// double records what would have been started while the checks stay the real ones.
#include <QString>
#include <QStringList>

namespace desktop {

class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;

    // The helper's file name inside the program folder.
    static QString HelperName();

    // Starts the helper on `package` (an existing regular file) for the program in
    // `programFolder` (an existing folder holding the helper), once process `pid` (> 0) has
    // ended. False when refused or when the helper could not be started.
    bool Launch(const QString& package, const QString& programFolder, qint64 pid);

protected:
    // Starts `program` with `arguments`, detached (QProcess::startDetached); true when it ran.
    virtual bool StartDetached(const QString& program, const QStringList& arguments);
};

}  // namespace desktop
