#pragma once
// The program's settings: one object over "Settings.ini" (installation and server),
// "SystemConfig.ini" (user settings and remembered login) and "Version.ini" (client version),
// each taken from the public data folder, else from the program folder. At its first use it
// makes the program folder the current folder and loads every known key into the public
// members below; windows read and change the members and call a save operation. Program-folder
// files are only ever read: when a file is missing in the public folder, its values are taken
// from the program folder and saves go to the public folder. A damaged public file (empty, cut
// off, binary, unparsable or too large: SettingsBounds, SettingsFit) is kept aside and its sound
// lines are kept (SettingsSalvage) over the shipped file's values, and every count, size and
// text read is brought into its range first.
//
// It also derives the signed-in account's folders, encodes the login log and takes the
// interface font from the style sheet.
//
// GUI thread only.
#include <QFont>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "System/SettingsKeys.h"

class IniConfig;

class QSystem : public QObject {
    Q_OBJECT
public:
    // The one object, made and loaded on the first call.
    static QSystem* Instance();
    // Deletes the object; the next Instance loads the files again.
    static void Release();

    // The program folder: the folder of the executable, unless a test named another.
    static QString ProgramFolder();
    static void SetProgramFolder(const QString& strFolder);

    void LoadSettings();
    void LoadSystemConfig();
    void LoadVersion();
    // Write their members back (see the .cpp for the lists); sync writes the file at once.
    void SaveSettings(bool bSync);
    void SaveSystemConfig(bool bSync);
    void SaveLoginConfig(bool bSync);

    // Values kept for embedded pages ("WebLastingMap" of Settings.ini). Keys are 1-128 of
    // [A-Za-z0-9_.-]; values at most 64 KiB. A key outside that reads as empty; Set refuses it
    // (and a longer value) and answers false. All values together stay within their bounds
    // (SettingsBounds: count and bytes), far below the file's cap: Set refuses a new key beyond
    // the count and a value that would grow the total beyond the bytes (a value that takes no
    // more room than the one it replaces is always stored). An empty value removes the key
    // (it reads as empty all the same), which frees its room.
    QString GetWebLastingValue(const QString& strKey);
    bool SetWebLastingValue(const QString& strKey, const QString& strValue);
    static bool IsWebLastingKey(const QString& strKey);

    // After a login: derives and creates the account's folders, each by its last level only (a
    // folder whose parent is missing, say on a drive that is not mounted, is logged and left
    // unmade), and empties the shared browser cache.
    void SetUserDirectory();
    // Removes every file and link below the folder; folders stay. Links are removed as links,
    // never followed.
    static void ClearDirectory(const QString& strPath);

    // The stored form of the login log: Base64 of a JSON array of {"Account", "LastLoginUtc"}
    // in ascending account order; an empty map is the empty text.
    static QString ConvertLoginLog_MapToRawData(const QMap<QString, uint>& mapLog);
    // Reads the stored form; elements of the wrong shape are skipped. Empty map when the text
    // is not Base64 of a JSON array.
    static void ConvertLoginLog_RawDataToMap(const QString& strRawData, QMap<QString, uint>& mapLog);
    // Takes pixel size and family from the first "QWidget {" block into m_font.
    void ParseStyleSheetFont(const QString& strStyleSheet);
    // The folder of the style sheets (program folder + "/Skin/theme1"), and the file the
    // program ships there.
    QString StyleSheetFolder() const { return m_strAppPath + QStringLiteral("/Skin/theme1"); }
    static constexpr const char* kShippedStyleSheet = "veskPro.qss";

    // ---- The files ----
    IniConfig* m_pSettingsIni = nullptr;
    IniConfig* m_pSystemConfigIni = nullptr;
    IniConfig* m_pVersionIni = nullptr;
    QString m_strAppPath;

    // ---- Settings.ini ----
    bool Native = true;
    int LanguageCount = 0;
    int CurrentLanguage = 1;
    QString LanguageCode;
    QString LanguageName;
    // Translation file names of the program's folder, without ".qm" (plain names: SettingsFile).
    QString AppLanFile;
    QString GuiLanFile;
    QString QtLanFile;
    QString StyleSheetFile;  // full path: StyleSheetFolder() + "/" + the file name
    QStringList m_languageNames;

    QString UpgradeConfigPath;
    int MaxStreamTime = 0;
    int MaxRecordTime = 0;
    bool FirstInstalled = true;
    bool FirstSwitchToVideo = true;
    bool FirstSwitchToVideo1 = true;
    bool FirstSwitchToVideo2 = true;
    bool FirstSwitchToVideo3 = true;
    bool FirstSwitchToVideo4 = true;
    bool FirstSwitchToVideo5 = true;
    bool TestVersion = false;
    int RealPlaySplit = 4;
    int CloudRecSplit = 4;
    int DevRecSplit = 4;
    int TourSplitNum = 9;
    int TourIntervalTime = 20;
    QString CurCopId;

    // [Domain] in the domestic edition, [Domain_en] in the international one.
    QString ServerAddress;
    int ServerPort = 0;
    bool Https = true;
    QString ApiPrefix = QStringLiteral("https://");
    QString ApiName;
    QString ApiVersion = QStringLiteral("1.0.0");
    bool FromServer = true;
    QString P2PSvr;  // "P2PSvr_en" in the international edition
    int P2PPort = 0;  // "P2PPort_en" in the international edition
    QString realm_name;

    // ---- SystemConfig.ini ----
    bool AskExitChoice = true;
    int DefaultExitChoice = 0;
    QString MessageVoice;
    int DefaultVideoScale = 0;
    int DefaultStreamType = 0;
    bool MessagePrompt = false;
    bool UnlimitTipPrompt = true;
    bool AlarmNoRecordPrompt = false;
    bool RefreshPrompt = true;
    int LogLevel = 5;
    QString CapturePath;
    QString RecordPath;
    bool AutoLogin = false;
    QString CurrentAccount;
    QString CurrentPassword;
    QStringList AccountList;
    QMap<QString, uint> LoginLog;

    // ---- Version.ini ----
    QString m_strVersion;

    QString m_strAlarmSoundsPath;  // program folder + "/AlarmSounds"

    // ---- The signed-in account's folders (empty until SetUserDirectory) ----
    QString strUserRootPath;     // P/User
    QString strDataRootPath;     // P/Data
    QString strCapRootPath;      // P/Capture, or CapturePath
    QString strRecRootPath;      // P/Record, or RecordPath
    QString strCurUserPath;      // P/User/<hash>
    QString strCurUserTempPath;  // P/User/<hash>/Temp
    QString strCurDataPath;      // P/Data/<hash>
    QString strCurCapPath;       // capture root/<hash>
    QString strCurRecPath;       // recording root/<hash>
    QString strBrowserCache;     // P/BrowserCache

    QFont m_font;  // the interface font, from the style sheet

Q_SIGNALS:
    // The member of the named key was changed in memory.
    void SignalValueChanged(QString strCfgName);

private:
    QSystem();
    ~QSystem() override;

    IniConfig* OpenIni(const QString& strFileName, bool bTakeOver);
    // A damaged public file: kept aside, its sound lines and the shipped file's written in its
    // place within bounds and checked as the next start will check them.
    static IniConfig* OpenSalvaged(const QString& strFileName, SettingsKeys::File kind, const QString& strPublicPath,
                                   const QString& strProgramPath, const QString& strDamage);
    // Why a settings file is damaged (SettingsBounds::Damage); empty when it is sound.
    static QString DamageOf(const QString& strPath);
    // Renames a damaged file to "<name>.damaged-<date>-<time>" (a free name) and removes all but
    // the newest copies (vtl::AsideCopies); the new name.
    static QString KeepAside(const QString& strPath);
    // Writes a new file whole (or not at all), for its owner alone.
    static bool WriteNew(const QString& strPath, const QByteArray& text);
    // Takes the settings of an INI text into ini, over what it holds (memory only).
    static void ImportText(IniConfig* ini, const QByteArray& text);
    QString DomainGroup() const;
    // Counts the stored page values once (m_iWebLastingKeys, m_iWebLastingBytes).
    void TallyWebLasting();

    int m_iWebLastingKeys = 0;
    qint64 m_iWebLastingBytes = -1;  // -1 until counted
};
