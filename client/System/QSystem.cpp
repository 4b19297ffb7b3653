/*
 * Keeps the program's settings as members, filled from three INI files when the single instance is
 * made and written back by the Save methods. The constructor opens the files through OpenIni,
 * which salvages a damaged one, and then loads them, Settings.ini first because Native selects
 * groups that later reads use. Page values are no members: they go straight to and from the
 * settings object, under running totals that SetWebLastingValue maintains. SetUserDirectory
 * derives the account's folders from the account hash and the loaded paths, so both must be set
 * before it runs.
 */
#include "System/QSystem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <climits>
#include <vector>

#include "Common/QCommon.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/IniConfig.h"
#include "System/SettingsBounds.h"
#include "System/SettingsFile.h"
#include "System/SettingsFit.h"
#include "System/SettingsSalvage.h"
#include "ZRSecurity.h"
#include "vtl/AsideCopies.h"
#include "vtl/DPrintLog.h"
#include "vtl/DStr.h"
#include "vtl/JsonText.h"
#include "vtl/OwnFolder.h"

namespace {

// Made by Instance and deleted by Release without a lock, so both belong on one thread.
QSystem* g_instance = nullptr;
QString g_programFolder;  // set by tests; empty: the executable's folder

const QString kSettingsIni = QStringLiteral("Settings.ini");
const QString kSystemConfigIni = QStringLiteral("SystemConfig.ini");
const QString kVersionIni = QStringLiteral("Version.ini");

const QString kWebLastingGroup = QStringLiteral("WebLastingMap");

// "<word><n>" as the language keys are formed.
QString NumberedKey(const char* word, int n)
{
    // The longest word used here, StyleSheetFile, has 14 characters; with an int of at most 11 and
    // the final zero it needs 26 of the 30. The word LanguageCode with 2 gives "LanguageCode2".
    char buf[30];
    vtl::DStr::sprintf_x(buf, sizeof(buf), "%s%d", word, n);
    return QString::fromLatin1(buf);
}

// Makes the folder's last level fresh when it does not exist, or takes it as found, only when it
// is the user's alone (vtl::OwnFolder: a link or another user's folder planted at its name, or a
// folder others may change above it, is refused and left as it is; a snapshot or recording later
// says so to the person). The outcome is logged with the member's name. Missing parents are not
// made: a folder on a drive that is not mounted fails here instead of filling the system disk
// below the mount point.
void MakeFolder(const char* name, const QString& path)
{
    vtl::OwnFolder folder;
    const vtl::OwnFolder::Outcome outcome = folder.MakeLast(QFile::encodeName(path).toStdString());
    // A folder that is the user's own and drew no remark is not logged. One with a remark is
    // logged at level 4, a refused one at level 6; the caller is not told and goes on with the
    // path.
    if (outcome == vtl::OwnFolder::Outcome::kOwn && folder.Why().empty())
        return;
    VTL_LOG("QSystem::SetUserDirectory", outcome == vtl::OwnFolder::Outcome::kOwn ? 4 : 6, "mkdir: %s[%s] %s", name,
            path.toUtf8().constData(), folder.Why().c_str());
}

// A count or size from a settings file, brought into its range (logged when it was not).
int BoundInt(const char* key, int value, int lo, int hi, int fallback)
{
    const int bounded = SettingsBounds::Count(value, lo, hi, fallback);
    if (bounded != value)
        VTL_LOG("QSystem::Load", 4, "%s=%d is out of [%d, %d]: %d is used", key, value, lo, hi, bounded);
    return bounded;
}

int BoundSplit(const char* key, int value, int fallback)
{
    const int bounded = SettingsBounds::Split(value, fallback);
    if (bounded != value)
        VTL_LOG("QSystem::Load", 4, "%s=%d is no split of the video windows: %d is used", key, value, bounded);
    return bounded;
}

// A text longer than maxChars is taken as missing (logged with its length only).
QString BoundText(const char* key, const QString& value, int maxChars)
{
    if (value.size() <= maxChars)
        return value;
    // The text itself stays out of the log because CurrentPassword passes through here as well.
    VTL_LOG("QSystem::Load", 4, "%s holds %d characters, more than %d: left empty", key, static_cast<int>(value.size()),
            maxChars);
    return QString();
}

}  // namespace

QSystem* QSystem::Instance()
{
    if (!g_instance)
        g_instance = new QSystem;
    return g_instance;
}

void QSystem::Release()
{
    delete g_instance;
    // With the pointer cleared, a second Release does nothing and a later Instance reads the files
    // afresh. Pointers to the old object are dangling from here on.
    g_instance = nullptr;
}

QString QSystem::ProgramFolder()
{
    return g_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_programFolder;
}

void QSystem::SetProgramFolder(const QString& strFolder)
{
    // Has to be set before the first Instance call: the constructor copies the folder into
    // m_strAppPath and does not look at it again.
    g_programFolder = strFolder;
}

QSystem::QSystem() : QObject(nullptr)
{
    m_strAppPath = ProgramFolder();
    // Relative paths, such as the "./Skin/..." picture of the cloud decoding prompt, are resolved
    // against this folder.
    QDir::setCurrent(m_strAppPath);
    // OpenIni builds its paths from m_strAppPath, so that member is set first. The flag is true
    // for the two files the program writes.
    m_pSettingsIni = OpenIni(kSettingsIni, true);
    m_pSystemConfigIni = OpenIni(kSystemConfigIni, true);
    m_pVersionIni = OpenIni(kVersionIni, false);
    // The order matters: LoadVersion picks its group by Native, which LoadSettings reads.
    LoadSettings();
    LoadSystemConfig();
    LoadVersion();
}

QSystem::~QSystem()
{
    // Deleting the objects writes what was set but not yet synced. Members changed since the last
    // Save call are not written by this.
    delete m_pSettingsIni;
    delete m_pSystemConfigIni;
    delete m_pVersionIni;
}

// The public folder's file when it exists and is sound. Otherwise the program folder's values:
// for a file the program writes (bTakeOver), taken into a file of the public folder so that the
// program folder is never written; Version.ini is only read. A damaged public file (SettingsBounds;
// also one whose settings would be written larger than their bounds: SettingsFit) is kept aside
// under a name of its own (never overwritten; only the newest copies stay: AsideCopies) and what
// is sound of it is kept line by line (SettingsSalvage), the shipped file's settings filling in
// what it lacks; that is written at once, within bounds, so the next start reads it as it is. A
// damaged shipped file gives what is sound of it, else the defaults.
IniConfig* QSystem::OpenIni(const QString& strFileName, bool bTakeOver)
{
    const QString publicDir = QCommon::GetPublicConfigPath();
    const QString publicPath = publicDir + QLatin1Char('/') + strFileName;
    const QString programPath = m_strAppPath + QLatin1Char('/') + strFileName;
    const bool exists = QFile::exists(publicPath);
    if (!exists)
        VTL_LOG("QSystem::QSystem", 6, "%s not exits in %s, use the executable path!!!",
                strFileName.toUtf8().constData(), publicDir.toUtf8().constData());
    // A file that is only read skips the damage checks and the salvage below, and nothing is
    // copied into the public folder.
    if (!bTakeOver)
        return new IniConfig(exists ? publicPath : programPath);
    // Any name other than Settings.ini is treated as the system configuration here, so a further
    // file the program writes would need a kind of its own.
    const SettingsKeys::File kind =
        strFileName == kSettingsIni ? SettingsKeys::File::kSettings : SettingsKeys::File::kSystemConfig;
    if (exists) {
        QString damage = DamageOf(publicPath);
        if (damage.isEmpty()) {
            IniConfig* ini = new IniConfig(publicPath);
            // The first test looks at the bytes on disk, this one at the size the settings would
            // have once written. A file has to pass both to be used as it is.
            damage = SettingsFit::Excess(SettingsFit::Measure(ini, kind));
            if (damage.isEmpty())
                return ini;
            // Closed before OpenSalvaged moves the file, so that no settings object is still open
            // on it.
            delete ini;
        }
        return OpenSalvaged(strFileName, kind, publicPath, programPath, damage);
    }
    // No public file exists yet, so this object starts empty. Values imported below are in memory
    // until a sync or Qt's deferred write creates the file.
    IniConfig* ini = new IniConfig(publicPath);
    if (QFile::exists(programPath)) {
        const QString damage = DamageOf(programPath);
        if (damage.isEmpty()) {
            ini->ImportFrom(programPath);
        } else {
            // There is no public file to take lines from, so the shipped file is the salvage's
            // sole source. If it cannot be opened, or nothing in it is sound, the text is empty
            // and each getter falls back to its default.
            SettingsSalvage salvage(kind);
            QFile shipped(programPath);
            if (shipped.open(QIODevice::ReadOnly))
                salvage.Fill(&shipped);
            const QByteArray text = salvage.Finish().text;
            VTL_LOG("QSystem::QSystem", 6, "the shipped %s is damaged (%s): %s", strFileName.toUtf8().constData(),
                    damage.toUtf8().constData(),
                    text.isEmpty() ? "the defaults are used" : "its sound lines are used");
            if (!text.isEmpty())
                ImportText(ini, text);
        }
    }
    return ini;
}

IniConfig* QSystem::OpenSalvaged(const QString& strFileName, SettingsKeys::File kind, const QString& strPublicPath,
                                 const QString& strProgramPath, const QString& strDamage)
{
    // The steps depend on their order: the damaged file is read, then moved aside, then the
    // shipped file fills the gaps, and the result is written under the name that has become free.
    // Filling first would let shipped values come before the person's own.
    SettingsSalvage salvage(kind);
    {
        // The inner block closes the file before KeepAside renames it, which some systems refuse
        // for an open file. A file that cannot be opened adds nothing but is moved aside all the
        // same.
        QFile damaged(strPublicPath);
        if (damaged.open(QIODevice::ReadOnly))
            salvage.Take(&damaged);
    }
    const QString aside = KeepAside(strPublicPath);
    if (QFile::exists(strProgramPath)) {
        const QString shippedDamage = DamageOf(strProgramPath);
        if (!shippedDamage.isEmpty())
            VTL_LOG("QSystem::QSystem", 6, "the shipped %s is damaged (%s): its sound lines are used",
                    strFileName.toUtf8().constData(), shippedDamage.toUtf8().constData());
        QFile shipped(strProgramPath);
        if (shipped.open(QIODevice::ReadOnly))
            salvage.Fill(&shipped);
    }
    const SettingsSalvage::Result salvaged = salvage.Finish();
    VTL_LOG("QSystem::QSystem", 6,
            "%s is damaged (%s): kept as %s; its sound settings are kept, the shipped file's fill in the rest "
            "(%d lines and %d page values left out%s%s)",
            strFileName.toUtf8().constData(), strDamage.toUtf8().constData(), aside.toUtf8().constData(),
            salvaged.iLinesLeftOut, salvaged.iPageValuesLeftOut,
            salvaged.bCutOff ? ", the last line without its line break" : "",
            salvaged.bScanCut ? ", the file read only in part" : "");
    // KeepAside has taken the old file away and a failed WriteNew puts none in its place, so this
    // new object finds no file and its getters give the defaults.
    if (salvaged.text.isEmpty() || !WriteNew(strPublicPath, salvaged.text))
        return new IniConfig(strPublicPath);
    // Opened after the write so that it reads the salvaged text.
    IniConfig* ini = new IniConfig(strPublicPath);
    // Written back as the writer writes: what would pass the bounds then is left out now.
    const int trimmed = SettingsFit::Trim(ini, kind);
    if (trimmed > 0) {
        VTL_LOG("QSystem::QSystem", 6, "%s: %d settings left out, they would be written larger than their bounds",
                strFileName.toUtf8().constData(), trimmed);
        // The check below reads the file from disk with DamageOf, so the trimmed state has to be
        // there and not just in memory.
        ini->Sync();
    }
    // The file the next start reads must be sound: checked as that start will check it.
    QString still = DamageOf(strPublicPath);
    // The same two tests as in OpenIni. A file that failed them at the next start would be
    // salvaged and set aside again then.
    if (still.isEmpty())
        still = SettingsFit::Excess(SettingsFit::Measure(ini, kind));
    if (still.isEmpty())
        return ini;
    VTL_LOG("QSystem::QSystem", 6, "the settings kept of %s are not sound (%s): the defaults are used",
            strFileName.toUtf8().constData(), still.toUtf8().constData());
    // Deleted before the file is removed: its destructor writes pending changes and could bring
    // the file back. The damaged original is still kept aside, unless KeepAside could not move it.
    delete ini;
    QFile::remove(strPublicPath);
    return new IniConfig(strPublicPath);
}

bool QSystem::WriteNew(const QString& strPath, const QByteArray& text)
{
    QSaveFile file(strPath);
    // QSaveFile writes to a temporary file and puts it under the real name in commit. A failed
    // open, a short write or a failed commit therefore leaves no half-written settings file.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        VTL_LOG("QSystem::QSystem", 6, "the kept settings cannot be written to %s: the defaults are used",
                strPath.toUtf8().constData());
        return false;
    }
    // It may hold the remembered sign-in: the owner's alone, as the start makes the public files.
    QFile::setPermissions(strPath, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void QSystem::ImportText(IniConfig* ini, const QByteArray& text)
{
    // The settings reader reads files only: the lines pass through a file of their own.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/salvage-XXXXXX.ini"));
    // ImportFrom opens the file by its name through a second handle, so the text must be flushed
    // first or part of it could still sit in this object's buffer.
    if (!file.open() || file.write(text) != text.size() || !file.flush()) {
        VTL_LOG("QSystem::QSystem", 6, "the sound lines cannot be written to %s: the defaults are used",
                QDir::tempPath().toUtf8().constData());
        return;
    }
    // The values are copied into ini during this call; the temporary file is deleted when the
    // function returns.
    ini->ImportFrom(file.fileName());
}

QString QSystem::DamageOf(const QString& strPath)
{
    // The result is the reason as text for the log, and empty text means the file is sound. A file
    // that cannot be opened counts as damaged, so OpenIni sends it to the salvage too.
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read");
    // One byte past the limit is enough to know the file is too large.
    return SettingsBounds::Damage(file.read(SettingsBounds::kMaxFileBytes + 1));
}

QString QSystem::KeepAside(const QString& strPath)
{
    const std::string path = QFile::encodeName(strPath).toStdString();
    // FreeName works on the encoded path, so the name is converted to bytes and back. What this
    // method returns goes into the caller's log line and is not used as a path.
    const QString aside = QFile::decodeName(QByteArray::fromStdString(vtl::AsideCopies::FreeName(path)));
    if (!QFile::rename(strPath, aside)) {
        // Cannot be moved: it goes, so the program does not read it again.
        QFile::remove(strPath);
        return QStringLiteral("(removed)");
    }
    // Only the newest copies stay, so that a file damaged on every start does not fill the folder.
    const int pruned = vtl::AsideCopies::Prune(path);
    if (pruned > 0)
        VTL_LOG("QSystem::QSystem", 4, "%d older damaged copies of %s removed (the newest %d kept)", pruned,
                path.c_str(), vtl::AsideCopies::kMaxCopies);
    return aside;
}

// The file holds two sets of server settings side by side. Loading and saving both ask here, so a
// set is written back to the group it came from as long as Native has not changed in between.
QString QSystem::DomainGroup() const
{
    return Native ? QStringLiteral("Domain") : QStringLiteral("Domain_en");
}

void QSystem::LoadSettings()
{
    IniConfig* ini = m_pSettingsIni;
    // Read first, because DomainGroup, the default of ApiVersion and the choice of P2P keys below
    // depend on it.
    Native = ini->GetBool("Native", "Native", true);

    const QString lang = QStringLiteral("Language");
    LanguageCount = BoundInt("LanguageCount", ini->GetInt(lang, "LanguageCount", 0), 0, SettingsBounds::kMaxLanguages, 0);
    // Languages are numbered from 1, so 0 is out of range here, though it is a valid
    // LanguageCount.
    CurrentLanguage =
        BoundInt("CurrentLanguage", ini->GetInt(lang, "CurrentLanguage", 1), 1, SettingsBounds::kMaxLanguages, 1);
    // With CurrentLanguage 2 this reads LanguageCode2. The code has to be known before the file
    // names below, whose shipped names are built from it: a code "en" gives "veskPro_en".
    LanguageCode = ini->GetString(lang, NumberedKey("LanguageCode", CurrentLanguage), QString());
    LanguageName = ini->GetString(lang, NumberedKey("LanguageName", CurrentLanguage), QString());
    // File names of the program's folder (SettingsFile): anything else is the shipped file.
    AppLanFile = SettingsFile::NameOrShipped(
        "AppLanFile", ini->GetString(lang, NumberedKey("AppLanFile", CurrentLanguage), QString()),
        QStringLiteral("veskPro_") + LanguageCode);
    GuiLanFile = SettingsFile::NameOrShipped(
        "GuiLanFile", ini->GetString(lang, NumberedKey("GuiLanFile", CurrentLanguage), QString()),
        QStringLiteral("KTGui_") + LanguageCode);
    QtLanFile = SettingsFile::NameOrShipped(
        "QtLanFile", ini->GetString(lang, NumberedKey("QtLanFile", CurrentLanguage), QString()),
        QStringLiteral("qtbase_") + LanguageCode);
    // The setting holds a bare file name; the folder is put in front here.
    StyleSheetFile = StyleSheetFolder() + QLatin1Char('/') +
                     SettingsFile::NameOrShipped(
                         "StyleSheetFile", ini->GetString(lang, NumberedKey("StyleSheetFile", CurrentLanguage), QString()),
                         QString::fromLatin1(kShippedStyleSheet));
    m_languageNames.clear();
    // The name of language n ends up at index n - 1. A missing name still adds an empty entry, so
    // the later ones keep their places.
    for (int i = 1; i <= LanguageCount; ++i)
        m_languageNames.append(ini->GetString(lang, NumberedKey("LanguageName", i), QString()));

    const QString fn = QStringLiteral("Function");
    UpgradeConfigPath = ini->GetString(fn, "UpgradeConfigPath", QString());
    MaxStreamTime = BoundInt("MaxStreamTime", ini->GetInt(fn, "MaxStreamTime", 0), 0, SettingsBounds::kMaxSeconds, 0);
    MaxRecordTime = BoundInt("MaxRecordTime", ini->GetInt(fn, "MaxRecordTime", 0), 0, SettingsBounds::kMaxSeconds, 0);
    FirstInstalled = ini->GetBool(fn, "FirstInstalled", true);
    FirstSwitchToVideo = ini->GetBool(fn, "FirstSwitchToVideo", true);
    FirstSwitchToVideo1 = ini->GetBool(fn, "FirstSwitchToVideo1", true);
    FirstSwitchToVideo2 = ini->GetBool(fn, "FirstSwitchToVideo2", true);
    FirstSwitchToVideo3 = ini->GetBool(fn, "FirstSwitchToVideo3", true);
    FirstSwitchToVideo4 = ini->GetBool(fn, "FirstSwitchToVideo4", true);
    FirstSwitchToVideo5 = ini->GetBool(fn, "FirstSwitchToVideo5", true);
    TestVersion = ini->GetBool(fn, "TestVersion", false);
    // The 4 is given twice: first as the default for a missing key, then as the fallback for a
    // stored number that is no valid split.
    RealPlaySplit = BoundSplit("RealPlaySplit", ini->GetInt(fn, "RealPlaySplit", 4), 4);
    CloudRecSplit = BoundSplit("CloudRecSplit", ini->GetInt(fn, "CloudRecSplit", 4), 4);
    DevRecSplit = BoundSplit("DevRecSplit", ini->GetInt(fn, "DevRecSplit", 4), 4);
    TourSplitNum = BoundSplit("TourSplitNum", ini->GetInt(fn, "TourSplitNum", 9), 9);
    // Text that is no number reads as 0, which lies below the lower limit of 1, so the interval
    // cannot become zero.
    TourIntervalTime = BoundInt("TourIntervalTime", ini->GetInt(fn, "TourIntervalTime", 20), 1,
                                SettingsBounds::kMaxSeconds, 20);
    CurCopId = BoundText("CurCopId", ini->GetString(fn, "CurCopId", QString()), SettingsBounds::kMaxTextChars);

    const QString dom = DomainGroup();
    ServerAddress = BoundText("ServerAddress", ini->GetString(dom, "ServerAddress", QString()),
                              SettingsBounds::kMaxTextChars);
    ServerPort = BoundInt("ServerPort", ini->GetInt(dom, "ServerPort", 0), 0, SettingsBounds::kMaxPort, 0);
    // Not read with GetBool: here any number other than 0 switches it on, a negative one too.
    Https = ini->GetInt(dom, "Https", 1) != 0;
    ApiPrefix = ini->GetString(dom, "ApiPrefix", QStringLiteral("https://"));
    ApiName = ini->GetString(dom, "ApiName", QString());
    ApiVersion = ini->GetString(dom, "ApiVersion", Native ? QStringLiteral("1.0.0") : QStringLiteral("2.1.0"));
    FromServer = ini->GetBool(dom, "FromServer", true);
    // The two groups name their P2P keys differently, and realm_name is read for Domain_en alone.
    // SaveSettings has to use the same key names.
    if (Native) {
        P2PSvr = ini->GetString(dom, "P2PSvr", QString());
        P2PPort = BoundInt("P2PPort", ini->GetInt(dom, "P2PPort", 0), 0, SettingsBounds::kMaxPort, 0);
    } else {
        realm_name = ini->GetString(dom, "realm_name", QString());
        P2PSvr = ini->GetString(dom, "P2PSvr_en", QString());
        P2PPort = BoundInt("P2PPort_en", ini->GetInt(dom, "P2PPort_en", 0), 0, SettingsBounds::kMaxPort, 0);
    }
}

void QSystem::LoadSystemConfig()
{
    IniConfig* ini = m_pSystemConfigIni;
    m_strAlarmSoundsPath = m_strAppPath + QStringLiteral("/AlarmSounds");

    const QString normal = QStringLiteral("NormalConfig");
    AskExitChoice = ini->GetBool(normal, "AskExitChoice", true);
    DefaultExitChoice = ini->GetInt(normal, "DefaultExitChoice", 0);
    MessageVoice = BoundText("MessageVoice", ini->GetString(normal, "MessageVoice", QString()), SettingsBounds::kMaxPathChars);
    // Reached for a missing setting and also for one that BoundText emptied for its length; both
    // get the first shipped sound.
    if (MessageVoice.isEmpty())
        MessageVoice = m_strAlarmSoundsPath + QStringLiteral("/1.wav");
    DefaultVideoScale = ini->GetInt(normal, "DefaultVideoScale", 0);
    DefaultStreamType = ini->GetInt(normal, "DefaultStreamType", 0);
    MessagePrompt = ini->GetBool(normal, "MessagePrompt", false);
    UnlimitTipPrompt = ini->GetBool(normal, "UnlimitTipPrompt", true);
    AlarmNoRecordPrompt = ini->GetBool(normal, "AlarmNoRecordPrompt", false);
    RefreshPrompt = ini->GetBool(normal, "RefreshPrompt", true);
    LogLevel = BoundInt("LogLevel", ini->GetInt(normal, "LogLevel", 5), 0, SettingsBounds::kMaxLogLevel, 5);

    const QString file = QStringLiteral("FileConfig");
    CapturePath = BoundText("CapturePath", ini->GetString(file, "CapturePath", QString()), SettingsBounds::kMaxPathChars);
    RecordPath = BoundText("RecordPath", ini->GetString(file, "RecordPath", QString()), SettingsBounds::kMaxPathChars);

    const QString login = QStringLiteral("LoginConfig");
    AutoLogin = ini->GetBool(login, "AutoLogin", false);
    CurrentAccount = BoundText("CurrentAccount", ini->GetString(login, "CurrentAccount", QString()),
                               SettingsBounds::kMaxTextChars);
    CurrentPassword = BoundText("CurrentPassword", ini->GetString(login, "CurrentPassword", QString()),
                                SettingsBounds::kMaxSecretChars);
    AccountList.clear();
    // The list was stored with SetStringList, and GetString joins it with commas. The limit allows
    // each account its full length plus one comma; a longer text is dropped as a whole.
    const QString accounts = BoundText("AccountList", ini->GetString(login, "AccountList", QString()),
                                       SettingsBounds::kMaxAccounts * (SettingsBounds::kMaxTextChars + 1));
    // Splitting an empty text would give one empty account, hence the test.
    if (!accounts.isEmpty()) {
        for (const QString& account : accounts.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
            // An account that is too long, or comes after the list is full, is left out while the
            // others stay. Empty entries are kept: "a,,b" gives three.
            if (AccountList.size() < SettingsBounds::kMaxAccounts && account.size() <= SettingsBounds::kMaxTextChars)
                AccountList.append(account);
        }
    }
    // Cleared here as well, since an empty text skips the conversion, which would otherwise do it.
    LoginLog.clear();
    const QString loginLog =
        BoundText("LoginLog", ini->GetString(login, "LoginLog", QString()), SettingsBounds::kMaxLoginLogChars);
    if (!loginLog.isEmpty())
        ConvertLoginLog_RawDataToMap(loginLog, LoginLog);
}

void QSystem::LoadVersion()
{
    // Needs Native, so it must run after LoadSettings.
    m_strVersion = Native ? m_pVersionIni->GetString("Version", "Version", QString())
                          : m_pVersionIni->GetString("Version_en", "Version_en", QString());
}

void QSystem::SaveSettings(bool bSync)
{
    IniConfig* ini = m_pSettingsIni;
    // Of the language settings, the number alone is written; the numbered names and files stay as
    // they are in the file. Likewise, a change to the LanguageCount, MaxStreamTime, MaxRecordTime
    // or TestVersion member is not saved here.
    ini->SetInt("Language", "CurrentLanguage", CurrentLanguage);

    const QString fn = QStringLiteral("Function");
    ini->SetBool(fn, "FirstInstalled", FirstInstalled);
    ini->SetBool(fn, "FirstSwitchToVideo", FirstSwitchToVideo);
    ini->SetBool(fn, "FirstSwitchToVideo1", FirstSwitchToVideo1);
    ini->SetBool(fn, "FirstSwitchToVideo2", FirstSwitchToVideo2);
    ini->SetBool(fn, "FirstSwitchToVideo3", FirstSwitchToVideo3);
    ini->SetBool(fn, "FirstSwitchToVideo4", FirstSwitchToVideo4);
    ini->SetBool(fn, "FirstSwitchToVideo5", FirstSwitchToVideo5);
    ini->SetInt(fn, "RealPlaySplit", RealPlaySplit);
    ini->SetInt(fn, "CloudRecSplit", CloudRecSplit);
    ini->SetInt(fn, "DevRecSplit", DevRecSplit);
    ini->SetInt(fn, "TourSplitNum", TourSplitNum);
    ini->SetInt(fn, "TourIntervalTime", TourIntervalTime);
    ini->SetString(fn, "CurCopId", CurCopId);

    // Without TestVersion the server settings in the file are left alone, even if the members have
    // changed since they were loaded.
    if (TestVersion) {
        const QString dom = DomainGroup();
        ini->SetString(dom, "ServerAddress", ServerAddress);
        ini->SetInt(dom, "ServerPort", ServerPort);
        ini->SetInt(dom, "Https", Https ? 1 : 0);
        ini->SetString(dom, "ApiPrefix", ApiPrefix);
        ini->SetString(dom, "ApiName", ApiName);
        ini->SetString(dom, "ApiVersion", ApiVersion);
        ini->SetInt(dom, "FromServer", FromServer ? 1 : 0);
        ini->SetString(dom, Native ? "P2PSvr" : "P2PSvr_en", P2PSvr);
        ini->SetInt(dom, Native ? "P2PPort" : "P2PPort_en", P2PPort);
    }
    // Without bSync the values are set in the settings object, and reach the file at a later sync,
    // at Qt's deferred write or when the object is deleted.
    if (bSync)
        ini->Sync();
}

void QSystem::SaveSystemConfig(bool bSync)
{
    IniConfig* ini = m_pSystemConfigIni;
    const QString normal = QStringLiteral("NormalConfig");
    ini->SetBool(normal, "AskExitChoice", AskExitChoice);
    ini->SetInt(normal, "DefaultExitChoice", DefaultExitChoice);
    // If LoadSystemConfig filled in the shipped sound, its full path is stored here and read back
    // as an ordinary setting.
    ini->SetString(normal, "MessageVoice", MessageVoice);
    ini->SetInt(normal, "DefaultVideoScale", DefaultVideoScale);
    ini->SetInt(normal, "DefaultStreamType", DefaultStreamType);
    ini->SetBool(normal, "MessagePrompt", MessagePrompt);
    ini->SetBool(normal, "UnlimitTipPrompt", UnlimitTipPrompt);
    ini->SetBool(normal, "AlarmNoRecordPrompt", AlarmNoRecordPrompt);
    ini->SetBool(normal, "RefreshPrompt", RefreshPrompt);
    ini->SetInt(normal, "LogLevel", LogLevel);
    ini->SetString("FileConfig", "CapturePath", CapturePath);
    ini->SetString("FileConfig", "RecordPath", RecordPath);
    // Of the sign-in settings just these two are written; the account, the account list and the
    // login log wait for SaveLoginConfig.
    ini->SetBool("LoginConfig", "AutoLogin", AutoLogin);
    ini->SetString("LoginConfig", "CurrentPassword", CurrentPassword);
    if (bSync)
        ini->Sync();
}

void QSystem::SaveLoginConfig(bool bSync)
{
    IniConfig* ini = m_pSystemConfigIni;
    const QString login = QStringLiteral("LoginConfig");
    ini->SetBool(login, "AutoLogin", AutoLogin);
    ini->SetString(login, "CurrentAccount", CurrentAccount);
    ini->SetString(login, "CurrentPassword", CurrentPassword);
    ini->SetStringList(login, "AccountList", AccountList);
    // An empty map becomes an empty text, which LoadSystemConfig takes as no log and does not try
    // to decode.
    ini->SetString(login, "LoginLog", ConvertLoginLog_MapToRawData(LoginLog));
    if (bSync)
        ini->Sync();
}

bool QSystem::IsWebLastingKey(const QString& strKey)
{
    // The slash is left out on purpose of the rule: QSettings reads it as a group separator, so
    // such a value would land in a subgroup, which Keys does not list and the tally would miss.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{1,128}$"));
    return pattern.match(strKey).hasMatch();
}

QString QSystem::GetWebLastingValue(const QString& strKey)
{
    // A refused key gives the same empty text as a missing one, so the caller cannot tell them
    // apart.
    if (!IsWebLastingKey(strKey))
        return QString();
    return m_pSettingsIni->GetString(kWebLastingGroup, strKey, QString());
}

void QSystem::TallyWebLasting()
{
    // Both totals restart from zero and count what the group holds now. Afterwards
    // SetWebLastingValue carries them forward, so a write to this group by another way would make
    // them wrong.
    m_iWebLastingKeys = 0;
    m_iWebLastingBytes = 0;
    for (const QString& key : m_pSettingsIni->Keys(kWebLastingGroup)) {
        ++m_iWebLastingKeys;
        m_iWebLastingBytes +=
            SettingsBounds::WebLastingBytes(key, m_pSettingsIni->GetString(kWebLastingGroup, key, QString()));
    }
}

bool QSystem::SetWebLastingValue(const QString& strKey, const QString& strValue)
{
    if (!IsWebLastingKey(strKey) || strValue.toUtf8().size() > SettingsBounds::kMaxWebLastingValueBytes) {
        // The limit counts UTF-8 bytes while the log shows UTF-16 lengths, so a refused value may
        // look shorter than the limit. The texts themselves are not logged.
        VTL_LOG("QSystem::SetWebLastingValue", 6, "refused: key of %d characters, value of %d characters",
                strKey.size(), strValue.size());
        return false;
    }
    // A negative total means the group has not been counted yet. The count must come before the
    // change below, which adjusts the totals by a difference.
    if (m_iWebLastingBytes < 0)
        TallyWebLasting();
    const bool had = m_pSettingsIni->Contains(kWebLastingGroup, strKey);
    // What the old value takes up is given back when it is replaced or removed, so its size is
    // measured before anything is overwritten.
    const qint64 oldBytes =
        had ? SettingsBounds::WebLastingBytes(strKey, m_pSettingsIni->GetString(kWebLastingGroup, strKey, QString()))
            : 0;
    // An empty value means removal, and removing a key that does not exist succeeds too. No limit
    // is tested, as the group can only shrink.
    if (strValue.isEmpty()) {
        if (had) {
            m_pSettingsIni->Remove(kWebLastingGroup, strKey);
            --m_iWebLastingKeys;
            m_iWebLastingBytes -= oldBytes;
        }
        return true;
    }
    const qint64 newBytes = SettingsBounds::WebLastingBytes(strKey, strValue);
    const int keys = m_iWebLastingKeys + (had ? 0 : 1);
    // With a total of 1000 bytes, an entry growing from 100 to 150 gives 1050.
    const qint64 bytes = m_iWebLastingBytes - oldBytes + newBytes;
    // The key limit applies to new keys and the byte limit to entries that grow. A group already
    // over a bound can therefore still be changed in place or made smaller, which a plain test of
    // the totals would refuse.
    if ((!had && keys > SettingsBounds::kMaxWebLastingKeys) ||
        (newBytes > oldBytes && bytes > SettingsBounds::kMaxWebLastingBytes)) {
        VTL_LOG("QSystem::SetWebLastingValue", 6,
                "refused: %d keys and %lld bytes of page values would pass their bounds (%d keys, %lld bytes)", keys,
                static_cast<long long>(bytes), SettingsBounds::kMaxWebLastingKeys,
                static_cast<long long>(SettingsBounds::kMaxWebLastingBytes));
        return false;
    }
    m_pSettingsIni->SetString(kWebLastingGroup, strKey, strValue);
    // The totals change after the limits have passed, so a refused value leaves them as they were.
    m_iWebLastingKeys = keys;
    m_iWebLastingBytes = bytes;
    return true;
}

void QSystem::SetUserDirectory()
{
    const QString publicDir = QCommon::GetPublicConfigPath();
    // The hash names one subfolder per account below each root. It is read once here, so this
    // method has to run again when the account changes.
    const QString hash = theClientApp.m_strAccountHash;
    // The program's own data folder, made and looked at as the start does; below it only last
    // levels are made.
    vtl::OwnFolder data;
    // A failure is logged and the method goes on; the folders below then go through MakeFolder,
    // which logs its own failures.
    if (data.Make(QFile::encodeName(publicDir).toStdString()) != vtl::OwnFolder::Outcome::kOwn)
        VTL_LOG("QSystem::SetUserDirectory", 6, "PublicConfigPath[%s] %s", publicDir.toUtf8().constData(),
                data.Why().c_str());

    // Parents come before children because MakeFolder makes one level only. For a public folder /d
    // and a hash h the order is /d/User, /d/Data, /d/User/h, /d/Data/h and /d/User/h/Temp.
    strUserRootPath = publicDir + QStringLiteral("/User");
    MakeFolder("strUserRootPath", strUserRootPath);
    strDataRootPath = publicDir + QStringLiteral("/Data");
    MakeFolder("strDataRootPath", strDataRootPath);
    strCurUserPath = strUserRootPath + QLatin1Char('/') + hash;
    MakeFolder("strCurUserPath", strCurUserPath);
    strCurDataPath = strDataRootPath + QLatin1Char('/') + hash;
    MakeFolder("strCurDataPath", strCurDataPath);
    strCurUserTempPath = strCurUserPath + QStringLiteral("/Temp");
    MakeFolder("strCurUserTempPath", strCurUserTempPath);

    // An empty path and the bare word "Capture" both mean the default folder. Any other path is
    // taken as it stands and is not created; just the account's folder is made below it.
    if (CapturePath.isEmpty() || CapturePath == QLatin1String("Capture")) {
        strCapRootPath = publicDir + QStringLiteral("/Capture");
        MakeFolder("strCapRootPath", strCapRootPath);
    } else {
        strCapRootPath = CapturePath;
    }
    strCurCapPath = strCapRootPath + QLatin1Char('/') + hash;
    // A chosen path may end in a slash: /mnt/x/ with the hash h gives /mnt/x//h, which becomes
    // /mnt/x/h.
    strCurCapPath.replace(QStringLiteral("//"), QStringLiteral("/"));
    MakeFolder("strCurCapPath", strCurCapPath);

    // The same rule as for snapshots, with the word "Record".
    if (RecordPath.isEmpty() || RecordPath == QLatin1String("Record")) {
        strRecRootPath = publicDir + QStringLiteral("/Record");
        MakeFolder("strRecRootPath", strRecRootPath);
    } else {
        strRecRootPath = RecordPath;
    }
    strCurRecPath = strRecRootPath + QLatin1Char('/') + hash;
    strCurRecPath.replace(QStringLiteral("//"), QStringLiteral("/"));
    MakeFolder("strCurRecPath", strCurRecPath);

    // The cache is emptied on each call, so it must not be in use at that moment. ClearDirectory
    // leaves the folder itself in place, which is why it is made in the other case only.
    strBrowserCache = publicDir + QStringLiteral("/BrowserCache");
    if (QDir(strBrowserCache).exists())
        ClearDirectory(strBrowserCache);
    else
        MakeFolder("strBrowserCache", strBrowserCache);
}

void QSystem::ClearDirectory(const QString& strPath)
{
    // QDir takes an empty path as the current directory, which the constructor set to the program
    // folder; without this return its files would be deleted.
    if (strPath.isEmpty())
        return;
    QDir dir(strPath);
    // Hidden and System are needed to list hidden files and, on Unix, special files and broken
    // links, which would otherwise stay behind. NoDotAndDotDot keeps the walk from going back to
    // this folder or up to its parent.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Drives | QDir::Hidden | QDir::System |
                          QDir::NoDotAndDotDot);
    // The list is complete before the first removal, so deleting does not disturb the loop. Files
    // and links are removed, while real subfolders are emptied and stay.
    for (const QFileInfo& entry : entries) {
        // A link is removed as a link: a link to a folder is never walked into.
        if (entry.isDir() && !entry.isSymLink())
            ClearDirectory(entry.absoluteFilePath());
        else
            dir.remove(entry.fileName());
    }
}

QString QSystem::ConvertLoginLog_MapToRawData(const QMap<QString, uint>& mapLog)
{
    if (mapLog.isEmpty())
        return QString();
    // One account "a" with time 5 becomes an array with one object, Account "a" and LastLoginUtc
    // 5, written compactly and then as Base64. The names must match those
    // ConvertLoginLog_RawDataToMap looks up.
    vtl::Json::Value array(vtl::Json::arrayValue);
    for (auto it = mapLog.constBegin(); it != mapLog.constEnd(); ++it) {
        vtl::Json::Value item(vtl::Json::objectValue);
        item["Account"] = it.key().toStdString();
        item["LastLoginUtc"] = vtl::Json::UInt(it.value());
        array.append(item);
    }
    const std::string text = vtl::JsonText::WriteCompact(array);
    return QString::fromStdString(ZRSecurity::Base64Encode(text.data(), static_cast<int>(text.size())));
}

void QSystem::ConvertLoginLog_RawDataToMap(const QString& strRawData, QMap<QString, uint>& mapLog)
{
    // Cleared before anything can fail, so a text that cannot be read leaves an empty map and not
    // the old entries.
    mapLog.clear();
    const QByteArray raw = strRawData.toUtf8();
    // Base64 turns four characters into at most three bytes, so a buffer of the encoded length has
    // room for the result. The extra byte keeps the vector from being empty for an empty text.
    std::vector<unsigned char> decoded(static_cast<size_t>(raw.size()) + 1, 0);
    int decodedLength = 0;
    ZRSecurity::Base64Decode(raw.constData(), raw.size(), decoded.data(), &decodedLength);
    // The text holds the accounts: only its size reaches the log.
    VTL_LOG("QSystem::ConvertLoginLog_RawDataToMap", 2, "Login client log[%d bytes]", decodedLength);

    vtl::Json::Value root;
    // The length is tested first, so the parser is not called when nothing was decoded. A root
    // that parses but is no array is refused as well, since the loop below walks elements by
    // index.
    if (decodedLength <= 0 ||
        !vtl::JsonText::Read(reinterpret_cast<const char*>(decoded.data()), static_cast<size_t>(decodedLength),
                             &root, vtl::JsonReadOptions::Lenient()) ||
        !root.isArray()) {
        VTL_LOG("QSystem::ConvertLoginLog_RawDataToMap", 6, "parse json error");
        return;
    }
    for (vtl::Json::ArrayIndex i = 0; i < root.size(); ++i) {
        const vtl::Json::Value& item = root[i];
        // The object test comes first because the member lookups need an object. A time such as -1
        // or 1.5 fails the number tests; that element is skipped and the rest are still read.
        if (!item.isObject() || !item["Account"].isString() || !item["LastLoginUtc"].isIntegral() ||
            !item["LastLoginUtc"].isUInt()) {
            VTL_LOG("QSystem::ConvertLoginLog_RawDataToMap", 6, "login log element %u skipped: wrong type", i);
            continue;
        }
        // If an account appears twice, the later element replaces the earlier one.
        mapLog.insert(QString::fromStdString(item["Account"].asString()), item["LastLoginUtc"].asUInt());
    }
}

// Takes the application font from the first "QWidget {" block of the style sheet. A block with
// "font-size: 14px" sets 14 pixels; without such a block, or for a size or family missing from it,
// m_font keeps what it had.
void QSystem::ParseStyleSheetFont(const QString& strStyleSheet)
{
    static const QRegularExpression block(QStringLiteral("QWidget\\s*\\{"));
    static const QRegularExpression size(QStringLiteral("font-size:\\s*(\\d+)px"));
    static const QRegularExpression family(QStringLiteral("font-family:\\s*\"(\\S+)\""));

    const QRegularExpressionMatch start = block.match(strStyleSheet);
    if (!start.hasMatch())
        return;
    const int from = start.capturedEnd();
    const int end = strStyleSheet.indexOf(QLatin1Char('}'), from);
    // Without a closing brace the length is -1, and mid then takes the rest of the text.
    const QString text = strStyleSheet.mid(from, end < 0 ? -1 : end - from);

    const QRegularExpressionMatch sizeMatch = size.match(text);
    if (sizeMatch.hasMatch()) {
        bool ok = false;
        const int pixels = sizeMatch.captured(1).toInt(&ok);
        // Digits too large for an int make the conversion fail, and setPixelSize does not accept
        // 0; in both cases the old size stays.
        if (ok && pixels > 0)
            m_font.setPixelSize(pixels);
    }
    const QRegularExpressionMatch familyMatch = family.match(text);
    if (familyMatch.hasMatch() && !familyMatch.captured(1).isEmpty())
        m_font.setFamily(familyMatch.captured(1));
}
