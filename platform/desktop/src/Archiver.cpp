#include "desktop/Archiver.h"

#include <QFileInfo>
#include <QProcess>

#include <utility>

namespace desktop {

Archiver::Archiver(QString program) : m_program(std::move(program)) {}

QStringList Archiver::PackArguments(const QString& archive, const QStringList& files)
{
    // -tzip: zip whatever the name; -bd: no progress; -y: no questions; -spd: no wildcards in
    // names; "--": no switches after it. Absolute paths never start with "-" or "@".
    QStringList args{QStringLiteral("a"),   QStringLiteral("-tzip"), QStringLiteral("-bd"),
                     QStringLiteral("-y"),  QStringLiteral("-spd"),  QStringLiteral("--"),
                     QFileInfo(archive).absoluteFilePath()};
    for (const QString& file : files)
        args << QFileInfo(file).absoluteFilePath();
    return args;
}

bool Archiver::Pack(const QString& archive, const QStringList& files, int timeoutMs)
{
    if (archive.isEmpty() || files.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(m_program, PackArguments(archive, files), QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return false;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           QFileInfo(archive).isFile();
}

}  // namespace desktop
