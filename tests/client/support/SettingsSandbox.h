#pragma once
// A private world for one test of the program's settings and folders: a temporary tree with a
// home folder, the XDG folders, a temporary folder (TMPDIR, which also separates the
// single-instance lock), a runtime folder, and a program folder with the test's INI files.
// While it exists, HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR,
// TMPDIR and VESKPRO_DATA_DIR point into the tree and the settings object reads the program
// folder of the tree; the destructor restores the environment, the current folder and the
// program folder, and drops the settings object (the next use loads again).
//
// GUI thread only; one sandbox at a time.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

class SettingsSandbox {
public:
    // Where the public data folder is taken from.
    enum class DataFolder {
        kVariable,     // VESKPRO_DATA_DIR = <root>/data
        kXdgDataHome,  // VESKPRO_DATA_DIR unset, XDG_DATA_HOME = <root>/xdg-data
        kHomeOnly,     // both unset: <home>/.local/share/VeskPro
    };

    explicit SettingsSandbox(DataFolder folder = DataFolder::kVariable);
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    QString Root() const;
    QString Home() const;
    QString ProgramDir() const;
    // The public data folder the program should use in this sandbox (not created here).
    QString PublicDir() const;

    // Writes a file of the program folder (e.g. "Settings.ini") with the given text.
    void WriteProgramFile(const QString& name, const QByteArray& text);
    // Writes a file below the public data folder, making the folder.
    void WritePublicFile(const QString& name, const QByteArray& text);
    QByteArray ReadPublicFile(const QString& name) const;
    // Drops the settings object, so that the next QSystem::Instance loads the files again.
    static void ReloadSettings();

private:
    void SaveEnv(const char* name);
    void SetEnv(const char* name, const QString& value);
    void UnsetEnv(const char* name);

    QTemporaryDir m_dir;
    DataFolder m_folder;
    QMap<QByteArray, QByteArray> m_savedEnv;  // name -> old value; absent names saved as null
    QMap<QByteArray, bool> m_hadEnv;
    QString m_savedCwd;
};
