#pragma once
// Typed access to one INI file: a thin wrapper over one QSettings object (INI format, UTF-8).
// A value is addressed by group and key ("group/key"). Getters never write the default back;
// setters change the in-memory state only, which reaches the file with Sync or with Qt's
// deferred write-back. Nothing is reported: a missing or unreadable file gives the defaults.
// GUI thread only.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

class QSettings;

class IniConfig {
public:
    explicit IniConfig(const QString& strPath);
    ~IniConfig();
    IniConfig(const IniConfig&) = delete;
    IniConfig& operator=(const IniConfig&) = delete;

    void Sync();

    // The stored value (or the default) as an int; text that is not an integer gives 0.
    int GetInt(const QString& strGroup, const QString& strKey, int iDefault);
    qint64 GetInt64(const QString& strGroup, const QString& strKey, qint64 iDefault);
    // A string as it stands; a list (an unquoted value with commas) joined with ","; any other
    // stored type gives the empty text.
    QString GetString(const QString& strGroup, const QString& strKey, const QString& strDefault);
    // True only when the value (or the default) read as an int is above 0.
    bool GetBool(const QString& strGroup, const QString& strKey, bool bDefault);

    void SetInt(const QString& strGroup, const QString& strKey, int iValue);
    void SetInt64(const QString& strGroup, const QString& strKey, qint64 iValue);
    void SetString(const QString& strGroup, const QString& strKey, const QString& strValue);
    void SetStringList(const QString& strGroup, const QString& strKey, const QStringList& listValue);
    // Stored as the int 1 or 0.
    void SetBool(const QString& strGroup, const QString& strKey, bool bValue);
    bool Contains(const QString& strGroup, const QString& strKey);
    void Remove(const QString& strGroup, const QString& strKey);
    // The keys of the group, as stored.
    QStringList Keys(const QString& strGroup);
    // Every key of the file as "group/key" ("key" for one before the first group), and the
    // stored value of one such key as it was read.
    QStringList AllKeys();
    QVariant Value(const QString& strFullKey);
    void RemoveKey(const QString& strFullKey);

    // Takes every value of another INI file into memory (the file itself is only read), so that
    // this file starts from the other's values and later saves go here.
    void ImportFrom(const QString& strOtherPath);
    QString FileName() const;

private:
    QSettings* m_pSettings;
};
