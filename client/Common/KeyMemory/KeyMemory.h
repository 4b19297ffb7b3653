#pragma once
// Remembered device passwords: per device serial, the password a stream was last opened
// with, separately for live view and device records (kind 0, group "RealPlay") and cloud
// records (kind 1, group "Playback"). Kept in memory in clear and in "KeyMemory.ini" of the
// account's user folder encrypted (AES under a key made of two fixed words around the serial,
// DeviceSecrets). Passwords never reach the log.
//
// Threads: construct and destroy on the GUI thread. GetPassword may run on any thread (the
// alarm-picture loader reads while the players update); every operation holds one lock.
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

class QSettings;

class KeyMemory : public QObject {
    Q_OBJECT
public:
    enum Kind { kRealPlay = 0, kPlayback = 1 };

    // Opens strUserDir + "/KeyMemory.ini" and loads both maps from it. A missing or
    // unreadable file gives empty maps; a value that does not decrypt is not remembered.
    explicit KeyMemory(const QString& strUserDir, QObject* parent = nullptr);
    // Writes pending changes and forgets both maps.
    ~KeyMemory() override;

    // Any thread. True and *pPassword set when the map of iType holds strSN; false
    // otherwise (also for a kind other than 0 and 1), *pPassword unchanged.
    bool GetPassword(QString strSN, QString* pPassword, int iType);
    // Stores the password in the map of iType and, encrypted, in the file (written when the
    // settings sync: from the event loop, at the latest when KeyMemory goes). Other kinds: nothing.
    void UpdatePassword(QString strSN, QString strPassword, int iType);
    // Forgets strSN for iType when the map holds it (map and file); a serial that only the
    // file holds stays there.
    void RemovePassword(QString strSN, int iType);
    // Forgets every serial of both kinds and empties the file at once.
    void ClearAll();

private:
    void Load();
    QString EncryptPassword(const QString& strSN, const QString& strPassword) const;
    // False (and *pPassword untouched) when strCipher does not decrypt under strSN's key.
    bool DecryptPassword(const QString& strSN, const QString& strCipher, QString* pPassword) const;
    // The map and file group of a kind; null for other kinds.
    QMap<QString, QString>* MapOf(int iType);
    static QString GroupOf(int iType);
    void ClearFile();

    QMap<QString, QString> m_mapRealPlay;
    QMap<QString, QString> m_mapPlayback;
    QSettings* m_pSettings = nullptr;
    QMutex m_lock;
};
