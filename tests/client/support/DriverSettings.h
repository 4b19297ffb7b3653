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
#include <string>

#include "SettingsSandbox.h"

// False with the reason when the file could not be copied or written.
inline bool WriteDriverSettings(const SettingsSandbox& sandbox, const QString& driver, int httpPort, QString* why)
{
    QDir().mkpath(sandbox.PublicDir());
    const QString settings = sandbox.PublicDir() + "/Settings.ini";
    // A file left by an earlier start (or a test that spoilt it) is replaced: copy never overwrites.
    if (QFileInfo::exists(settings) && !QFile::remove(settings)) {
        *why = QStringLiteral("cannot remove the earlier ") + settings;
        return false;
    }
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

// The driver's password file: the password on its first line, readable by the owner only.
// False with the reason when it cannot be written.
inline bool WriteDriverPassword(const QString& path, const std::string& password, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        *why = QStringLiteral("cannot write ") + path;
        return false;
    }
    const QByteArray line = QByteArray::fromStdString(password) + "\n";
    if (file.write(line) != line.size()) {
        *why = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}
