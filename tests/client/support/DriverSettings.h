#pragma once
// For whole-program tests that run VeskProDriver: the program's own settings (its style sheet,
// its languages), as the build puts them beside the driver, written into a sandbox's public
// data folder in the English edition and pointed at devcloud over plain HTTP, so the program
// starts as a person would see it and talks to the test's cloud. Header only; the test's thread.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include "SettingsSandbox.h"

// False with the reason when the file could not be copied or written.
inline bool WriteDriverSettings(const SettingsSandbox& sandbox, const QString& driver, int httpPort, QString* why)
{
    QDir().mkpath(sandbox.PublicDir());
    const QString settings = sandbox.PublicDir() + "/Settings.ini";
    if (!QFile::copy(QFileInfo(driver).absolutePath() + "/Settings.ini", settings)) {
        *why = QStringLiteral("cannot copy the driver's Settings.ini to ") + settings;
        return false;
    }
    QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner);
    QSettings ini(settings, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    ini.setValue("Language/CurrentLanguage", 2);
    ini.setValue("Native/Native", 1);
    ini.setValue("Domain/ServerAddress", "127.0.0.1");
    ini.setValue("Domain/ServerPort", httpPort);
    ini.setValue("Domain/Https", 0);
    ini.setValue("Domain/ApiPrefix", "http://");
    ini.setValue("Domain/ApiName", "127.0.0.1:" + QString::number(httpPort));
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        *why = QStringLiteral("cannot write ") + settings;
        return false;
    }
    return true;
}
