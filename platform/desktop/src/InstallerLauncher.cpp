#include "desktop/InstallerLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace desktop {

QString InstallerLauncher::HelperName()
{
    return QStringLiteral("veskpro-update");
}

bool InstallerLauncher::Launch(const QString& package, const QString& programFolder, qint64 pid)
{
    if (pid <= 0 || package.isEmpty() || programFolder.isEmpty())
        return false;
    const QFileInfo packageInfo(package);
    const QFileInfo folderInfo(programFolder);
    if (!packageInfo.isFile() || !folderInfo.isDir())
        return false;
    const QString folder = folderInfo.absoluteFilePath();
    const QString helper = QDir(folder).filePath(HelperName());
    return StartDetached(helper, {packageInfo.absoluteFilePath(), folder, QString::number(pid)});
}

bool InstallerLauncher::StartDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

}  // namespace desktop
