#pragma once
// The settings a whole-program test starts the real program with: the program's own
// Settings.ini (its style sheet, its languages) copied into the public data folder, in the
// English edition, pointed at devcloud's HTTP port on the loopback interface. Header only; the
// test's thread.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>

// Writes `publicDir`/Settings.ini from `programFolder`/Settings.ini; false with the reason.
inline bool WriteProgramSettings(const QString& programFolder, const QString& publicDir, int devcloudHttpPort,
                                 QString* why)
{
    QDir().mkpath(publicDir);
    const QString settings = publicDir + QStringLiteral("/Settings.ini");
    QFile::remove(settings);
    if (!QFile::copy(programFolder + QStringLiteral("/Settings.ini"), settings)) {
        *why = QStringLiteral("cannot copy the program's Settings.ini");
        return false;
    }
    QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner);
    QSettings ini(settings, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    ini.setValue(QStringLiteral("Language/CurrentLanguage"), 2);
    ini.setValue(QStringLiteral("Native/Native"), 1);
    ini.setValue(QStringLiteral("Domain/ServerAddress"), QStringLiteral("127.0.0.1"));
    ini.setValue(QStringLiteral("Domain/ServerPort"), devcloudHttpPort);
    ini.setValue(QStringLiteral("Domain/Https"), 0);
    ini.setValue(QStringLiteral("Domain/ApiPrefix"), QStringLiteral("http://"));
    ini.setValue(QStringLiteral("Domain/ApiName"), QStringLiteral("127.0.0.1:%1").arg(devcloudHttpPort));
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        *why = QStringLiteral("cannot write %1").arg(settings);
        return false;
    }
    return true;
}
