/*
 * Builds a temporary folder tree, points the environment and the program folder into it, and
 * undoes both at the end. Each variable goes through SaveEnv before it changes, which is what lets
 * the destructor tell a variable that was unset from one that had a value. The settings object is
 * released on the way in and on the way out, so that settings loaded on one side do not carry over
 * to the other. PublicDir must agree with the variables the constructor sets for the same
 * DataFolder.
 */
#include "SettingsSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "System/QSystem.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// The single-instance segments the sandbox's instances left (killed, they could not take them
// away), nobody attached: their key files are in the sandbox's temporary folder, so no later
// instance would meet them, and they would stay until the machine restarts.
void RemoveLeftSegments(const QString& tmp)
{
    for (const QString& name : QDir(tmp).entryList({QStringLiteral("qipc_sharedmemory_*")}, QDir::Files)) {
        const key_t key = ::ftok(QFile::encodeName(tmp + QLatin1Char('/') + name).constData(), 'Q');
        // Size 0 without IPC_CREAT only looks up a segment that exists, so the sweep never makes
        // one. A failed ftok gives key -1 and is skipped.
        const int id = key == -1 ? -1 : ::shmget(key, 0, 0);
        struct shmid_ds status {};
        if (id >= 0 && ::shmctl(id, IPC_STAT, &status) == 0 && status.shm_nattch == 0)
            ::shmctl(id, IPC_RMID, nullptr);
    }
}

}  // namespace

SettingsSandbox::SettingsSandbox(DataFolder folder) : m_folder(folder), m_savedCwd(QDir::currentPath())
{
    QSystem::Release();
    const QString root = m_dir.path();
    for (const char* sub : {"home", "program", "tmp", "run", "xdg-config", "xdg-cache"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // The XDG rules want the runtime folder open to its owner alone (mode 0700).
    QFile::setPermissions(root + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner);
    SetEnv("HOME", Home());
    SetEnv("TMPDIR", root + QStringLiteral("/tmp"));
    SetEnv("XDG_RUNTIME_DIR", root + QStringLiteral("/run"));
    SetEnv("XDG_CONFIG_HOME", root + QStringLiteral("/xdg-config"));
    SetEnv("XDG_CACHE_HOME", root + QStringLiteral("/xdg-cache"));
    // The unset calls matter as much as the set ones: a value inherited from the shell that runs
    // the test would otherwise still choose the data folder.
    switch (folder) {
    case DataFolder::kVariable:
        SetEnv("VESKPRO_DATA_DIR", root + QStringLiteral("/data"));
        SetEnv("XDG_DATA_HOME", root + QStringLiteral("/xdg-data"));
        break;
    case DataFolder::kXdgDataHome:
        UnsetEnv("VESKPRO_DATA_DIR");
        SetEnv("XDG_DATA_HOME", root + QStringLiteral("/xdg-data"));
        break;
    case DataFolder::kHomeOnly:
        UnsetEnv("VESKPRO_DATA_DIR");
        UnsetEnv("XDG_DATA_HOME");
        break;
    }
    QSystem::SetProgramFolder(ProgramDir());
}

SettingsSandbox::~SettingsSandbox()
{
    // Has to run while the tree still exists, because ftok needs the key files; m_dir removes them
    // only after this body ends.
    RemoveLeftSegments(m_dir.path() + QStringLiteral("/tmp"));
    QSystem::Release();
    QSystem::SetProgramFolder(QString());
    QDir::setCurrent(m_savedCwd);
    // A variable that was absent is unset again rather than restored as an empty one, since
    // programs can tell the two apart.
    for (auto it = m_hadEnv.constBegin(); it != m_hadEnv.constEnd(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), m_savedEnv.value(it.key()));
        else
            qunsetenv(it.key().constData());
    }
}

QString SettingsSandbox::Root() const
{
    return m_dir.path();
}

QString SettingsSandbox::Home() const
{
    return m_dir.path() + QStringLiteral("/home");
}

QString SettingsSandbox::ProgramDir() const
{
    return m_dir.path() + QStringLiteral("/program");
}

QString SettingsSandbox::PublicDir() const
{
    // VESKPRO_DATA_DIR names the data folder itself, so nothing is appended; under the XDG and
    // home locations the folder is a VeskPro subfolder.
    switch (m_folder) {
    case DataFolder::kVariable:
        return m_dir.path() + QStringLiteral("/data");
    case DataFolder::kXdgDataHome:
        return m_dir.path() + QStringLiteral("/xdg-data/VeskPro");
    case DataFolder::kHomeOnly:
        break;
    }
    return Home() + QStringLiteral("/.local/share/VeskPro");
}

void SettingsSandbox::WriteProgramFile(const QString& name, const QByteArray& text)
{
    QFile file(ProgramDir() + QLatin1Char('/') + name);
    // Makes the parent of the file, not just the program folder, so a name such as "sub/a.ini"
    // works too.
    QDir().mkpath(QFileInfo(file.fileName()).absolutePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

void SettingsSandbox::WritePublicFile(const QString& name, const QByteArray& text)
{
    QFile file(PublicDir() + QLatin1Char('/') + name);
    QDir().mkpath(QFileInfo(file.fileName()).absolutePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

QByteArray SettingsSandbox::ReadPublicFile(const QString& name) const
{
    QFile file(PublicDir() + QLatin1Char('/') + name);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SettingsSandbox::ReloadSettings()
{
    QSystem::Release();
}

void SettingsSandbox::SaveEnv(const char* name)
{
    // Only the first save of a name counts; saving again after a change would record the sandbox's
    // own value as the one to restore.
    if (!m_hadEnv.contains(name)) {
        m_hadEnv.insert(name, qEnvironmentVariableIsSet(name));
        m_savedEnv.insert(name, qgetenv(name));
    }
}

void SettingsSandbox::SetEnv(const char* name, const QString& value)
{
    SaveEnv(name);
    qputenv(name, QFile::encodeName(value));
}

void SettingsSandbox::UnsetEnv(const char* name)
{
    SaveEnv(name);
    qunsetenv(name);
}
