#pragma once
// The program's shared user-interface services: message box and toast (through
// ModalPrompts), skin pictures loaded once, rounded pictures, the operating-system and network
// facts sent to the cloud, the public data folder, time texts, the back stack and addresses of
// embedded pages, the login information for an embedded page, the clean-up of old cache files,
// the free-disk-space test, display lengths; the channel capability and right tests; and the
// observer of all seven logic managers that turns a signed-in-elsewhere or changed-password
// result into one forced logout.
//
// Threads: every operation runs on the GUI thread, except the two observer callbacks, which run
// on the logic library's bus thread, read the event and only emit queued signals.
// The one instance is made on first use (QCommon::Instance) and lives until the process ends.
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/ToastParam.h"
#include "IZRLogicObserver.h"

class ConfirmDlg;
class NPromptDlg;
class QDialog;
class QImage;
class QWidget;

class QCommon : public QObject, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    // Right kinds of HasRight.
    enum RightKind {
        kRightReal = 0,
        kRightRecordReplay = 1,
        kRightAlarm = 2,
        kRightConfig = 3,
        kRightCapture = 4,
        kRightRecording = 5,
        kRightPtz = 6,
        kRightTalk = 7,
    };

    static QCommon* Instance();
    ~QCommon() override;

    // Called once by main before the application object exists: wires the forced-logout and
    // login-mode signals to their slots (queued when emitted on the bus thread).
    void Init();
    // Observes the seven managers of the application object (user, device, record, push, video
    // player, monitor, alarm), and stops again in the same order.
    void RegisterObservers();
    void UnregisterObservers();

    // A modal message box (buttons: 1 OK, 2 Cancel, or both); 1 when left by OK, else 2.
    static int ShowMsgBox(QWidget* parent, const QString& text, int buttons, int screen);
    // One toast on the parent the parameters name.
    static void ShowToast(ToastParam_t param);

    // The picture of a file, loaded once per path and kept for the life of the process. A file
    // that cannot be read gives a null image (cached too); never null itself.
    QImage* GetLocalPic(const QString& strPath);
    // A copy of the source masked to a rounded rectangle; null for a null source.
    QPixmap GetRoundedPixmap(const QPixmap& source, int iRadiusX, int iRadiusY);

    // The operating system the cloud is told: "Linux", and the distribution's name ("Other"
    // when unknown).
    QString GetClientOS();
    QString GetWinVersion();
    // The client id: the hardware address of the first interface that is neither a loopback nor
    // all zeros, else a locally administered address derived from the machine id; empty when
    // neither exists.
    QString GetMacAddress();
    // The machine's IPv4 addresses as text, without "127.0.0.1".
    QStringList GetIPv4Addresses();
    // Closes the main window.
    void CloseMainWindow();

    // The public data folder: $VESKPRO_DATA_DIR (a relative one taken from the folder the
    // program started in), else $XDG_DATA_HOME/VeskPro (when absolute), else
    // ~/.local/share/VeskPro.
    static QString GetPublicConfigPath();

    // Back stack of embedded pages (0-4 are top-level pages).
    static void PushPageWillGo(int iPage);
    static int GetLastPageIndex();
    static void Pop2Pages();
    // The address of embedded page 0 (device list), 1 (service licence) or 2 (privacy policy).
    static QString GetWebPageUrl(int iType);

    // "hh:mm:ss" of a duration (hours may pass 23).
    static QString FormatSeconds(int iSeconds);
    // The translated duration text, e.g. "01Hours02Minutes05Seconds".
    static QString FormatDuration(int iSeconds);
    // Local time of day "hh:mm:ss" and local "yyyy/MM/dd hh:mm:ss" of seconds since 1970.
    static QString FormatTimeOfDay(int64_t iSeconds);
    static QString FormatDateTime(int64_t iSeconds);
    // One-line JSON with the login information an embedded page asks for.
    static QString GetLoginInfoJson();

    // Removes, below the folder (recursively, folders kept), every file and link older than the
    // current account's last login; a link goes as a link, its target is never touched.
    // Returns `bResult`, or false when a file could not be removed.
    static bool RemoveOldFiles(const QString& strFolder, bool bResult);
    // True below 50 MiB free for the user on the volume of the path (a failed query too).
    static bool IsDiskSpaceLow(const QString& strPath);
    // UTF-16 length with every ideograph U+4E00-U+9FA5 counted twice.
    static int GetDisplayLength(const QString& strText);
    static std::string JoinIntList(const std::vector<int>& values);
    static std::string JoinInt64List(const std::vector<int64_t>& values);
    // Posts a QGRTUIEvent carrying the five values to the receiver.
    static void PostUIEvent(QObject* pReceiver, int iValue1, int iValue2, int iValue3, int iValue4, int iValue5);

    // ---- Channel capability and right tests (a channel the device manager does not know
    // answers false, GetEncryptMode -1) ----
    static bool IsSupportPTZ(int64_t iChnlUID);
    static bool IsSupportZoomFocus(int64_t iChnlUID);
    static bool IsSupportCloseCamera(int64_t iChnlUID);
    static bool IsSupportAudioTalk(int64_t iChnlUID);
    static bool IsSupportSiren(int64_t iChnlUID);
    static bool IsSupportWhiteLight(int64_t iChnlUID);
    static bool IsSupportPlaybackByFilename(int64_t iChnlUID);
    static bool IsSupportPlaybackByFilename2(int64_t iChnlUID);
    static bool IsSupportPBSV1(int64_t iChnlUID);
    static bool IsSupportTCM(int64_t iChnlUID);
    static bool IsSupportDormant(int64_t iChnlUID);
    static bool IsSupportHSEncrypt(int64_t iChnlUID);
    static bool IsSupportAudioEncodeControlV2(int64_t iChnlUID);
    static bool IsSupportRTSV1(int64_t iChnlUID);
    static bool IsSupportTSV1(int64_t iChnlUID);
    static bool IsSupportHeaderDetect(int64_t iChnlUID);
    static bool HasAbility(int64_t iChnlUID, const QString& strWord);
    static bool IsPlatform(int64_t iChnlUID, const QString& strWord);
    static bool IsDoorbellDevice(int64_t iChnlUID);
    // 3 TCM, 1 HSEncrypt, 0 neither, -1 unknown channel.
    static int GetEncryptMode(int64_t iChnlUID);
    // Whether any department grants the right of `iKind` (RightKind) on the channel.
    static bool HasRight(int64_t iChnlUID, int iKind);
    // The device manager reports the custom encryption mode for the device.
    static bool IsDeviceEncryptMode(const QString& strDeviceId);
    // Copies the device serial and display name; leaves both untouched for an unknown channel.
    static void GetDeviceIdAndChannelName(int64_t iChnlUID, QString* pDeviceId, QString* pChannelName);
    static int CloudRecordTypeToInt(const QString& strType);
    static QString RecordTypeToText(int iType);
    static void ClassifyAlarmType(const QString& strType, bool* pFirst, bool* pSecond);
    static int64_t InvalidId64();

    // ---- Forced logout (bus thread) ----
    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    // The common end of every forced logout: shows the notice once and logs out.
    void ForceLogoutWithPrompt();

public Q_SLOTS:
    void OnForceQuit(int iErrorCode);
    void OnParvixLoginModeSwitchDlg(QString strDeviceId);

Q_SIGNALS:
    void SignalForceQuit(int iErrorCode);
    void SignalParvixLoginModeSwitchDlg(QString strDeviceId);
    void SignalBuyUnlimitStreamService(int iWndNo = -1, bool bShowShadow = true);

private:
    QCommon();

    std::vector<int> vecPages;
    QMap<QString, QImage*> m_mapLocalPic;
    // The two login-mode dialogs, made on first use with the main window as parent (so they go
    // with it).
    QPointer<NPromptDlg> m_pLoginModePrompt;
    QPointer<ConfirmDlg> m_pLoginModeConfirm;
};
