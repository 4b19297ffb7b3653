/*
 * Maps typed reads and writes onto one owned QSettings object. Calls that take a group and a key
 * join them with Key, while AllKeys, Value, RemoveKey and ImportFrom work on full keys. A default
 * stands in for a missing key only: a stored text that is no number reads as 0.
 */
#include "System/IniConfig.h"

#include <QSettings>
#include <QVariant>

namespace {

QString Key(const QString& strGroup, const QString& strKey)
{
    return QStringLiteral("%1/%2").arg(strGroup, strKey);
}

// The value as an int: 0 for text that is not an int (also one too large for an int, which
// Qt's own conversion would cut to its low bits).
int ToInt(const QVariant& value)
{
    bool ok = false;
    // A value read from the file is a string, while a default or a value set in this run may still
    // be an int, hence the two conversions.
    const int number = value.type() == QVariant::String ? value.toString().toInt(&ok) : value.toInt(&ok);
    return ok ? number : 0;
}

}  // namespace

IniConfig::IniConfig(const QString& strPath) : m_pSettings(new QSettings(strPath, QSettings::IniFormat))
{
    // Set before any key is read, since QSettings decodes the file's text with it.
    m_pSettings->setIniCodec("UTF-8");
}

IniConfig::~IniConfig()
{
    // Deleting the QSettings object also writes changes that are still pending to the file.
    delete m_pSettings;
}

void IniConfig::Sync()
{
    m_pSettings->sync();
}

int IniConfig::GetInt(const QString& strGroup, const QString& strKey, int iDefault)
{
    return ToInt(m_pSettings->value(Key(strGroup, strKey), iDefault));
}

qint64 IniConfig::GetInt64(const QString& strGroup, const QString& strKey, qint64 iDefault)
{
    // Goes through text, as SetInt64 stores it, so the number never passes through ToInt and its
    // int range.
    return GetString(strGroup, strKey, QString::number(iDefault)).toLongLong(nullptr, 10);
}

QString IniConfig::GetString(const QString& strGroup, const QString& strKey, const QString& strDefault)
{
    const QVariant value = m_pSettings->value(Key(strGroup, strKey), strDefault);
    if (value.type() == QVariant::String)
        return value.toString();
    // QSettings splits an unquoted a,b into a list; joining it gives "a,b" again.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return QString();
}

bool IniConfig::GetBool(const QString& strGroup, const QString& strKey, bool bDefault)
{
    // The value must be a number: the text "true" reads as 0 and so as false.
    return ToInt(m_pSettings->value(Key(strGroup, strKey), bDefault ? 1 : 0)) > 0;
}

void IniConfig::SetInt(const QString& strGroup, const QString& strKey, int iValue)
{
    m_pSettings->setValue(Key(strGroup, strKey), iValue);
}

void IniConfig::SetInt64(const QString& strGroup, const QString& strKey, qint64 iValue)
{
    SetString(strGroup, strKey, QString::number(iValue));
}

void IniConfig::SetString(const QString& strGroup, const QString& strKey, const QString& strValue)
{
    m_pSettings->setValue(Key(strGroup, strKey), strValue);
}

void IniConfig::SetStringList(const QString& strGroup, const QString& strKey, const QStringList& listValue)
{
    m_pSettings->setValue(Key(strGroup, strKey), listValue);
}

void IniConfig::SetBool(const QString& strGroup, const QString& strKey, bool bValue)
{
    m_pSettings->setValue(Key(strGroup, strKey), bValue ? 1 : 0);
}

bool IniConfig::Contains(const QString& strGroup, const QString& strKey)
{
    return m_pSettings->contains(Key(strGroup, strKey));
}

void IniConfig::Remove(const QString& strGroup, const QString& strKey)
{
    m_pSettings->remove(Key(strGroup, strKey));
}

QStringList IniConfig::Keys(const QString& strGroup)
{
    // The group prefix stays on the object until endGroup and would otherwise shift the keys of
    // every later call.
    m_pSettings->beginGroup(strGroup);
    const QStringList keys = m_pSettings->childKeys();
    m_pSettings->endGroup();
    return keys;
}

QStringList IniConfig::AllKeys()
{
    return m_pSettings->allKeys();
}

QVariant IniConfig::Value(const QString& strFullKey)
{
    return m_pSettings->value(strFullKey);
}

void IniConfig::RemoveKey(const QString& strFullKey)
{
    m_pSettings->remove(strFullKey);
}

void IniConfig::ImportFrom(const QString& strOtherPath)
{
    QSettings other(strOtherPath, QSettings::IniFormat);
    other.setIniCodec("UTF-8");
    const QStringList keys = other.allKeys();
    // A key present in both files takes the other file's value; keys found only here stay.
    for (const QString& key : keys)
        m_pSettings->setValue(key, other.value(key));
}

QString IniConfig::FileName() const
{
    return m_pSettings->fileName();
}
