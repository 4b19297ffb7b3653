/*
 * Turns the account, the machine id and a lock-guarded login key into a folder hash, a masked
 * account and a reversible password text. LoginKey returns a copy taken under the lock, so hashing
 * and encryption run without holding it. EncryptPassword and DecryptPassword must see the same
 * machine id, account and login key, or the result is empty.
 */
#include "MainFrame/LoginIdentity.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <string>

#include "Common/CryptoHelper.h"
#include "Common/SecretText.h"
#include "ZRSecurity.h"

namespace {

const char kDefaultLoginKey[] = "Wq8HnRcVu3Ld";

QMutex g_keyMutex;
QString g_loginKey = QString::fromLatin1(kDefaultLoginKey);

std::string CipherKey(const QString& machineId, const QString& account)
{
    return (machineId + account).toUtf8().toStdString();
}

}  // namespace

namespace LoginIdentity {

QString LoginKey()
{
    QMutexLocker lock(&g_keyMutex);
    return g_loginKey;
}

void SetLoginKey(const QString& key)
{
    QMutexLocker lock(&g_keyMutex);
    g_loginKey = key.isEmpty() ? QString::fromLatin1(kDefaultLoginKey) : key;
}

QString AccountHash(const QString& account)
{
    const QByteArray key = LoginKey().toUtf8();
    const QByteArray data = account.toUtf8();
    const QByteArray mac = CryptoHelper::Instance()->HmacSha256(key.constData(), data.constData());
    const QByteArray text = mac.toBase64();
    return QString::fromStdString(ZRSecurity::Md5Digest(text.constData(), text.size()));
}

QString MaskAccount(const QString& account)
{
    if (account.contains(QLatin1Char('@'))) {
        const QStringList parts = account.split(QLatin1Char('@'));
        if (parts.size() != 2)
            return QString();
        return parts.at(0).left(3) + QStringLiteral("****") + parts.at(1);
    }
    // With 7 characters, first 3 plus last 4 would show the whole account, so the leading part is
    // dropped: "1234567" gives "****4567".
    if (account.size() < 8)
        return QStringLiteral("****") + account.right(4);
    return account.left(3) + QStringLiteral("****") + account.right(4);
}

QString EncryptPassword(const QString& machineId, const QString& account, const QString& password)
{
    return SecretText::Encrypt(account + password + LoginKey(), CipherKey(machineId, account), nullptr);
}

QString DecryptPassword(const QString& machineId, const QString& account, const QString& cipherText)
{
    if (cipherText.isEmpty())
        return QString();
    QString clear;
    if (!SecretText::Decrypt(cipherText, CipherKey(machineId, account), nullptr, &clear))
        return QString();
    const QString key = LoginKey();
    // The length test keeps prefix and suffix from overlapping: a 5-character account and a
    // 12-character key need at least 17 characters. Exactly 17 is an empty password, which the
    // caller cannot tell from a failure.
    if (clear.size() < account.size() + key.size() || !clear.startsWith(account) || !clear.endsWith(key))
        return QString();
    return clear.mid(account.size(), clear.size() - account.size() - key.size());
}

}  // namespace LoginIdentity
