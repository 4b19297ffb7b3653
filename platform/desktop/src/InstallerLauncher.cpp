/*
 * Starts the helper program that takes over an update. Launch checks the hand-over data, looks for
 * the helper in the program folder and starts it detached, so it can go on after this process has
 * ended. A true result means only that the helper was started.
 */
#include "desktop/InstallerLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace desktop {

QString InstallerLauncher::HelperName()
{
    return QStringLiteral("veskpro-update");
}

QStringList InstallerLauncher::HelperArguments(const UpdateHandOver& h)
{
    // Relative paths are resolved here, against this process's working directory, so they do not
    // depend on the helper's. The bare "--" separates the options from the program name and its
    // arguments.
    QStringList arguments = {QStringLiteral("--package=") + QFileInfo(h.package).absoluteFilePath(),
                             QStringLiteral("--folder=") + QFileInfo(h.programFolder).absoluteFilePath(),
                             QStringLiteral("--pid=") + QString::number(h.pid),
                             QStringLiteral("--version=") + h.version,
                             QStringLiteral("--sha256=") + h.sha256,
                             QStringLiteral("--signature=") + h.signature,
                             QStringLiteral("--report=") + QFileInfo(h.reportFile).absoluteFilePath(),
                             QStringLiteral("--"),
                             h.program};
    return arguments + h.arguments;
}

bool InstallerLauncher::Launch(const UpdateHandOver& h)
{
    if (h.pid <= 0 || h.package.isEmpty() || h.programFolder.isEmpty() || h.version.isEmpty() || h.sha256.isEmpty() ||
        h.signature.isEmpty() || h.reportFile.isEmpty())
        return false;
    // The program must be a plain file name: "app" passes, while "bin/app" and ".." are refused.
    if (h.program.isEmpty() || h.program.contains(QLatin1Char('/')) || h.program == QLatin1String(".") ||
        h.program == QLatin1String(".."))
        return false;
    const QFileInfo packageInfo(h.package);
    const QFileInfo folderInfo(h.programFolder);
    if (!packageInfo.isFile() || !folderInfo.isDir())
        return false;
    const QString helper = QDir(folderInfo.absoluteFilePath()).filePath(HelperName());
    return StartDetached(helper, HelperArguments(h));
}

bool InstallerLauncher::StartDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

}  // namespace desktop
