#pragma once
// The one application object of the program, `theClientApp`. It initialises the logic library
// and keeps the seven manager interfaces, runs the sign-in, owns the long-lived windows and
// services and deletes them in a fixed order at shutdown, holds the signed-in account's strings
// and the flags that gate usage reports and the restart after a logout. Every window reads its
// members directly.
//
// GUI thread only: other threads never touch it.
#include <QList>
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ZRLogicRecords.h"
#include "ZRLogicTypes.h"

class CallEventDlg;
class ConfirmDlg;
class DBUnreadMessage;
class IMainWindow;
class INotificationPopup;
class InstanceLock;
class KeyMemory;
class PictureDownloader;
class QAbstractItemModel;
class QDialog;
class QObject;
class QSharedMemory;
class SosAlarmDlg;
struct MessageInfo_t;

namespace ZRLogic {
class IUserManager;
class IDeviceManager;
class IRecordManager;
class IPushManager;
class IVideoPlayer;
class IMonitorManager;
class IAlarmManager;
}  // namespace ZRLogic

class QGRTClientApp {
public:
    QGRTClientApp();
    ~QGRTClientApp();
    QGRTClientApp(const QGRTClientApp&) = delete;
    QGRTClientApp& operator=(const QGRTClientApp&) = delete;

    // Start-up: the public folder with its INI copies, then the settings and the
    // single-instance lock (per user and edition). False, with the reason in *pRefusal, when the
    // public folder is one other users could put names into (vtl::OwnFolder): nothing is written
    // then, and the program does not start.
    bool PrepareRunningEnvironment(QString* pRefusal);
    // True when another instance holds the lock. The lock is a file lock held for the life of
    // the instance (see InstanceLock), beside the shared segment `m_pSharedMemory`; the segment
    // alone answers only when the lock file can't be used.
    bool IsRunning();
    // Gives up both the segment and the file lock (before a restart, and at exit).
    void ReleaseSharedMemory();

    // Log, logic library, observers, tree model, sign-in, account folders, main window, usage
    // reports, pop-ups. False when the sign-in was not accepted.
    bool Init();
    int InitLogic();
    int UnInitLogic();
    // Deletes windows and services, shuts the library down, removes old temporary and cache
    // files, closes the log.
    int UnInit();

    // Shows a notification, or forces the logout for a "remoteLogin" message; drops it until the
    // main window and the pop-ups exist.
    void AddNotifyMessage(const MessageInfo_t& msg, int iScreen);
    // The same for messages that arrived together, in their order: the pop-up takes each run
    // between "remoteLogin" messages at once (INotificationPopup::AddMessages).
    void AddNotifyMessages(const QList<MessageInfo_t>& msgs, int iScreen);
    bool IsLogin();

    // The records handed to the library, from the settings and the machine.
    static ZRLogic::LogicParam_t MakeLogicParam();
    static ZRLogic::ConnectParam_t MakeConnectParam();
    // The whole-hour UTC offset the library is given: an offset with a part hour rounds up
    // (+5:30 gives 6, -3:30 gives -3).
    static int TimeZoneHours(int iOffsetSeconds);
    // The key of the single-instance lock: "veskPro-<uid>" (domestic) or "vesk_en-<uid>".
    static QString SingleInstanceKey(bool bNative);

    IMainWindow* m_pMainFrame = nullptr;
    QDialog* m_pTestVersionConfigs = nullptr;
    QDialog* m_pLoginDlg = nullptr;
    QSharedMemory* m_pSharedMemory = nullptr;
    INotificationPopup* m_pMessageNotification = nullptr;
    SosAlarmDlg* m_pSosAlarmDlg = nullptr;
    CallEventDlg* m_pCallEventDlg = nullptr;
    KeyMemory* m_pKeyMemory = nullptr;
    ConfirmDlg* m_pRemoteLoginDlg = nullptr;  // child of the main window, goes with it
    QObject* m_pPushMessageCenter = nullptr;
    DBUnreadMessage* m_pUnreadMessageDB = nullptr;
    ZRLogic::IUserManager* m_pUserManager = nullptr;
    ZRLogic::IDeviceManager* m_pDeviceManager = nullptr;
    ZRLogic::IRecordManager* m_pRecordManager = nullptr;
    ZRLogic::IPushManager* m_pPushManager = nullptr;
    ZRLogic::IVideoPlayer* m_pVideoPlayer = nullptr;
    ZRLogic::IMonitorManager* m_pMonitorManager = nullptr;
    ZRLogic::IAlarmManager* m_pAlarmManager = nullptr;
    QAbstractItemModel* m_pGroupTreeModel = nullptr;
    PictureDownloader* m_pPictureDownloader = nullptr;
    QString m_strPushParam;
    QString m_strUserName;
    QString m_strPassword;
    QString m_strIconUrl;
    QString m_strAccount;
    QString m_strShowAccount;
    QString m_strAccountHash;
    QString m_strNickName;
    QString m_strCountry;
    QString m_strSessionId;
    bool m_bLogin = false;
    bool m_bBeforeLogin = true;
    bool m_bLogReport = false;
    bool m_bRestart = false;
    bool m_bTalking = false;
    // The live view's name of the same flag: true exactly while some live window talks (the
    // live play engine keeps it, RealPlayFunction::UpdateTalkingFlag).
    bool& m_bRealTalking = m_bTalking;
    QString m_strStorageBuyUrl;
    QString m_strWindowBuyUrl;
    std::map<std::string, std::string> m_mapH5Pages;
    std::vector<ZRLogic::CorpInfo_t> m_vecCorpInfo;
    QString m_strCurCorpId;
    QString m_strFontFamily;

private:
    InstanceLock* m_pInstanceLock = nullptr;
};

extern QGRTClientApp theClientApp;
