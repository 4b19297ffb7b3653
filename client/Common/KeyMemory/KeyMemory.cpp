/*
 * Keeps passwords in two in-memory maps, one per kind, backed by an encrypted settings file. The
 * constructor fills the maps from the file; after that, lookups read only the maps, while changes
 * go to the map first and then to the file. The public operations, Load and the destructor take
 * m_lock, and the private helpers they call do not, because the mutex is not recursive and locking
 * it again would deadlock.
 */
#include "Common/KeyMemory/KeyMemory.h"

#include <QMutexLocker>
#include <QSettings>
#include <QStringList>

#include "Common/DeviceSecrets.h"
#include "Common/SecretText.h"
#include "vtl/DPrintLog.h"

namespace {

const char kRealPlayGroup[] = "RealPlay";
const char kPlaybackGroup[] = "Playback";

// The AES key text of a serial's value: head word, serial, tail word.
std::string ValueKey(const QString& strSN)
{
    const DeviceSecrets::Values secrets = DeviceSecrets::Get();
    // Encryption and decryption both get their key here and must agree. If either word changed,
    // values already in the file would no longer decrypt and Load would skip them.
    return secrets.strKeyHead + strSN.toUtf8().toStdString() + secrets.strKeyTail;
}

}  // namespace

KeyMemory::KeyMemory(const QString& strUserDir, QObject* parent) : QObject(parent)
{
    m_pSettings = new QSettings(strUserDir + QStringLiteral("/KeyMemory.ini"), QSettings::IniFormat);
    Load();
}

KeyMemory::~KeyMemory()
{
    QMutexLocker lock(&m_lock);
    // Deleting the QSettings object writes its pending changes, so this must happen before the
    // pointer is dropped.
    delete m_pSettings;
    m_pSettings = nullptr;
    m_mapRealPlay.clear();
    m_mapPlayback.clear();
}

QMap<QString, QString>* KeyMemory::MapOf(int iType)
{
    switch (iType) {
        case kRealPlay:
            return &m_mapRealPlay;
        case kPlayback:
            return &m_mapPlayback;
        default:
            return nullptr;
    }
}

QString KeyMemory::GroupOf(int iType)
{
    // Every kind other than kRealPlay yields the playback group, so callers must rule out unknown
    // kinds first, as UpdatePassword and RemovePassword do through MapOf.
    return QString::fromLatin1(iType == kRealPlay ? kRealPlayGroup : kPlaybackGroup);
}

void KeyMemory::Load()
{
    QMutexLocker lock(&m_lock);
    const QStringList keys = m_pSettings->allKeys();
    for (const QString& key : keys) {
        // A key is "<group>/<serial>"; the group decides the map, whatever the serial holds.
        int iType = -1;
        for (int kind : {kRealPlay, kPlayback}) {
            const QString prefix = GroupOf(kind) + QLatin1Char('/');
            // The size test drops a key that has a group but no serial.
            if (key.startsWith(prefix) && key.size() > prefix.size()) {
                iType = kind;
            }
        }
        if (iType < 0) {
            continue;
        }
        // Skips the group and its slash: for "RealPlay/ABC" that is 8 + 1 characters, leaving
        // "ABC". Further slashes stay part of the serial.
        const QString strSN = key.mid(GroupOf(iType).size() + 1);
        QString strPassword;
        if (!DecryptPassword(strSN, m_pSettings->value(key).toString(), &strPassword)) {
            VTL_LOG("KeyMemory::Load", 4, "strSN = %s, iType = %d: the stored value does not decrypt, ignored",
                    qUtf8Printable(strSN), iType);
            continue;
        }
        // MapOf cannot return null here, since iType is one of the two kinds by now.
        MapOf(iType)->insert(strSN, strPassword);
    }
}

bool KeyMemory::GetPassword(QString strSN, QString* pPassword, int iType)
{
    QMutexLocker lock(&m_lock);
    const QMap<QString, QString>* map = MapOf(iType);
    if (map != nullptr && pPassword != nullptr) {
        const auto it = map->constFind(strSN);
        if (it != map->constEnd()) {
            *pPassword = it.value();
            return true;
        }
    }
    VTL_LOG("KeyMemory::GetPassword", 2, "strSN = %s, iType = %d", qUtf8Printable(strSN), iType);
    return false;
}

void KeyMemory::UpdatePassword(QString strSN, QString strPassword, int iType)
{
    QMutexLocker lock(&m_lock);
    VTL_LOG("KeyMemory::UpdatePassword", 2, "strSN = %s, iType = %d", qUtf8Printable(strSN), iType);
    QMap<QString, QString>* map = MapOf(iType);
    if (map == nullptr) {
        return;
    }
    // The map is updated before encryption, so the password is usable in this session even if
    // encryption fails.
    map->insert(strSN, strPassword);
    const QString strCipher = EncryptPassword(strSN, strPassword);
    if (strCipher.isEmpty()) {
        VTL_LOG("KeyMemory::UpdatePassword", 6, "strSN = %s: encryption failed, kept in memory only",
                qUtf8Printable(strSN));
        return;
    }
    m_pSettings->setValue(GroupOf(iType) + QLatin1Char('/') + strSN, strCipher);
}

void KeyMemory::RemovePassword(QString strSN, int iType)
{
    QMutexLocker lock(&m_lock);
    VTL_LOG("KeyMemory::RemovePassword", 2, "strSN = %s, iType = %d", qUtf8Printable(strSN), iType);
    QMap<QString, QString>* map = MapOf(iType);
    // remove() returns the number of entries taken out; 0 means the serial was not in the map, and
    // the file is then left alone.
    if (map == nullptr || map->remove(strSN) == 0) {
        return;
    }
    m_pSettings->remove(GroupOf(iType) + QLatin1Char('/') + strSN);
}

void KeyMemory::ClearAll()
{
    QMutexLocker lock(&m_lock);
    m_mapRealPlay.clear();
    m_mapPlayback.clear();
    ClearFile();
}

void KeyMemory::ClearFile()
{
    m_pSettings->clear();
    // Forgotten passwords leave the disk at once, not at the next sync.
    m_pSettings->sync();
    // QSettings reports write errors only through status(), which is meaningful after the sync()
    // above.
    if (m_pSettings->status() != QSettings::NoError) {
        VTL_LOG("KeyMemory::SyncFile", 6, "cannot write %s", qUtf8Printable(m_pSettings->fileName()));
    }
}

QString KeyMemory::EncryptPassword(const QString& strSN, const QString& strPassword) const
{
    return SecretText::Encrypt(strPassword, ValueKey(strSN), nullptr);
}

bool KeyMemory::DecryptPassword(const QString& strSN, const QString& strCipher, QString* pPassword) const
{
    return SecretText::Decrypt(strCipher, ValueKey(strSN), nullptr, pPassword);
}
