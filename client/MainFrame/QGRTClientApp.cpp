#include "MainFrame/QGRTClientApp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSharedMemory>
#include <QWidget>

#include "Common/AppClock.h"
#include "Common/CentralData/DBUnreadMessage.h"
#include "Common/DesktopServices.h"
#include "Common/DownloadManager/PictureDownloader.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "Common/CallEventDlg.h"
#include "Common/ConfirmDlg.h"
#include "Common/ModalPrompts.h"
#include "Common/QDlgSkin.h"
#include "Common/Notify/INotificationPopup.h"
#include "Common/Notify/MessageInfo.h"
#include "Common/QCommon.h"
#include "DebugTool/CDebugLog.h"
#include "Common/SosAlarmDlg.h"
#include "MainFrame/AppWindowFactory.h"
#include "MainFrame/ILogicAccess.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/InstanceLock.h"
#include "MainFrame/WindowShownNotice.h"
#include "MainFrame/WindowSurfaceWarmUp.h"
#include "System/UpdateInstaller.h"
#include "System/UpdateReportNotice.h"
#include "System/UpdateStartedNotice.h"
#include "System/QSystem.h"
#include "ZRLogicInterface.h"
#include "desktop/KeepAwake.h"
#include "vtl/DPrintLog.h"
#include "vtl/OwnFolder.h"

QGRTClientApp theClientApp;

namespace {

// Copies a default INI file of the program folder into the public folder unless one is there;
// the copy holds the remembered login later, so only the owner may read it.
void CopyDefaultIni(const QString& publicDir, const QString& fileName)
{
    const QString target = publicDir + QLatin1Char('/') + fileName;
    if (QFile::exists(target))
        return;
    if (QFile::copy(QSystem::ProgramFolder() + QLatin1Char('/') + fileName, target))
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

void SendLoginReport(ZRLogic::IUserManager* user, const char* name, const QString& value)
{
    ZRLogic::LogReportInfo_t report;
    report.strName = name;
    report.strValue = Utf8(value);
    report.lBeginTime = 0;
    report.lEndTime = 0;
    report.bFlush = false;
    user->SetLogReportInfo(report);
}

// The sign-in window draws only widgets (no GL-based children): made as a plain raster window it
// spares the start-up loading the OpenGL driver, which the first window of the process would load
// otherwise (top-level windows are made ready for GL children by default). Later windows keep the
// default.
void MakeRasterWindow(QWidget* window)
{
    if (window->windowHandle())
        return;  // already made
    const bool forced = QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets);
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
    window->winId();
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, forced);
}

template <typename T>
void DeleteAndClear(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

// Removes the segment key file at `path` when it is a plain file of this user (a link or
// anything else planted there is left).
void RemoveOwnKeyFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (name.isEmpty() || ::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return;
    ::unlink(name.constData());
}

// The single-instance segment for `key`: the segment the toolkit names after the key, given by
// its native key, so that the toolkit takes no lock of its own around it. That lock is a
// system-V semaphore under a key made, as the segment's is, from part of a key file's inode, so
// it can be another process's semaphore; one held at zero (or left at zero by a process killed
// as it made it) would keep the start waiting for good. The file lock decides who runs.
QSharedMemory* NewSingleInstanceSegment(const QString& key)
{
    const QString nativeKey = QSharedMemory(key).nativeKey();
    auto* segment = new QSharedMemory;
    segment->setNativeKey(nativeKey);
    return segment;
}

}  // namespace

QGRTClientApp::QGRTClientApp() = default;

QGRTClientApp::~QGRTClientApp()
{
    ReleaseSharedMemory();
}

QString QGRTClientApp::SingleInstanceKey(bool bNative)
{
    return QStringLiteral("%1-%2").arg(bNative ? QStringLiteral("veskPro") : QStringLiteral("vesk_en"))
        .arg(static_cast<qulonglong>(::getuid()));
}

bool QGRTClientApp::PrepareRunningEnvironment(QString* pRefusal)
{
    // The public folder and its INI copies come first, so that the settings are read from them
    // even on the first start. Every file of the program is written there by name, so it must be
    // a folder no other user can put a name into (OwnFolder); one that is not is left untouched
    // and the start ends.
    const QString publicDir = QCommon::GetPublicConfigPath();
    vtl::OwnFolder folder;
    const vtl::OwnFolder::Outcome outcome = folder.Make(QFile::encodeName(publicDir).toStdString());
    const QString why = QString::fromLocal8Bit(folder.Why().c_str());
    if (outcome == vtl::OwnFolder::Outcome::kRefused) {
        VTL_LOG("QGRTClientApp::PrepareRunningEnvironment", 6, "PublicConfigPath[%s] refused: %s",
                publicDir.toUtf8().constData(), why.toUtf8().constData());
        if (pRefusal)
            *pRefusal = why;
        return false;
    }
    if (outcome == vtl::OwnFolder::Outcome::kNotFolder || !why.isEmpty())
        VTL_LOG("QGRTClientApp::PrepareRunningEnvironment", outcome == vtl::OwnFolder::Outcome::kOwn ? 4 : 6,
                "mkdir: PublicConfigPath[%s] %s", publicDir.toUtf8().constData(), why.toUtf8().constData());
    CopyDefaultIni(publicDir, QStringLiteral("Settings.ini"));
    CopyDefaultIni(publicDir, QStringLiteral("SystemConfig.ini"));

    const bool native = QSystem::Instance()->Native;
    if (!m_pSharedMemory)
        m_pSharedMemory = NewSingleInstanceSegment(SingleInstanceKey(native));
    return true;
}

bool QGRTClientApp::IsRunning()
{
    const QString key = SingleInstanceKey(QSystem::Instance()->Native);
    if (!m_pSharedMemory)
        m_pSharedMemory = NewSingleInstanceSegment(key);
    if (!m_pInstanceLock)
        m_pInstanceLock = new InstanceLock(key);

    // The file lock decides: a running instance holds it for its whole life, and the kernel
    // drops it with its holder, so it is never left behind.
    const InstanceLock::State lock = m_pInstanceLock->TryLock();
    if (lock == InstanceLock::State::kBusy)
        return true;

    // The shared segment is only a second answer. Its system key is made from the inode of a
    // key file in the temporary folder and keeps only part of it, so a segment left by a killed
    // program (ours or another's) or held by an unrelated process can bear our key. Attaching
    // and detaching lets such a leftover that nobody holds go away. Attaching needs the key
    // file, which the first asking for the segment makes: when that finds a segment under the
    // new file's key, the leftover is cleared the same way and the segment asked for again.
    bool created = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) {
            // A segment object given by its native key refuses every later ask once it has
            // created (or tried to): the toolkit keeps an error of the lock it does not take.
            DeleteAndClear(m_pSharedMemory);
            m_pSharedMemory = NewSingleInstanceSegment(key);
        }
        for (int i = 0; i < 2; ++i) {
            if (m_pSharedMemory->attach(QSharedMemory::ReadOnly))
                m_pSharedMemory->detach();
        }
        created = m_pSharedMemory->create(1, QSharedMemory::ReadWrite);
        if (created || m_pSharedMemory->error() != QSharedMemory::AlreadyExists)
            break;
    }
    if (lock == InstanceLock::State::kHeld) {
        if (!created)
            VTL_LOG("QGRTClientApp::IsRunning", 5, "single-instance segment not made: %s",
                    m_pSharedMemory->errorString().toUtf8().constData());
        return false;
    }
    // No lock file could be used here: the segment alone answers.
    VTL_LOG("QGRTClientApp::IsRunning", 5, "single-instance lock file unusable: %s",
            m_pInstanceLock->FilePath().toUtf8().constData());
    return !created;
}

void QGRTClientApp::ReleaseSharedMemory()
{
    if (m_pSharedMemory) {
        if (m_pSharedMemory->isAttached())
            m_pSharedMemory->detach();
        // The segment's key file stays when the system key made from it also names a segment
        // someone else holds (the key keeps only part of the file's inode): the segment is then
        // not ours to remove, or ours could not be made. While this instance holds the lock no
        // other instance of ours uses the file, so it goes, and the next start makes a new one.
        if (m_pInstanceLock && m_pInstanceLock->GetState() == InstanceLock::State::kHeld)
            RemoveOwnKeyFile(m_pSharedMemory->nativeKey());
        DeleteAndClear(m_pSharedMemory);
    }
    DeleteAndClear(m_pInstanceLock);  // gives the lock up
}

bool QGRTClientApp::Init()
{
    CDebugLog::Instance()->Init(QCommon::GetPublicConfigPath());
    // How an update ended, once the log is open to take it.
    UpdateReportNotice::TakeOver(UpdateInstallSettings::ReportFile());
    InitLogic();
    QCommon::Instance()->RegisterObservers();

    AppWindowFactory& factory = AppWindowFactory::Current();
    if (m_pDeviceManager)
        m_pGroupTreeModel = factory.CreateGroupTreeModel(m_pDeviceManager);

    if (!m_pLoginDlg)
        m_pLoginDlg = factory.CreateLoginDlg();
    if (!m_pLoginDlg)
        return false;
    MakeRasterWindow(m_pLoginDlg);
    WindowShownNotice::Watch(m_pLoginDlg, "QGRTClientApp::Init", "sign-in window shown");
    // The first window is on the screen: a freshly installed version has started.
    WindowShownNotice::AfterFirstShow(m_pLoginDlg, [] { UpdateStartedNotice::Tell(); });
    // Once the sign-in window is on the screen, while it waits for the person, the OpenGL driver
    // that the main window's native window needs is loaded, not after the sign-in click.
    WindowShownNotice::AfterFirstShow(m_pLoginDlg, [] { WindowSurfaceWarmUp::Run(); });
    auto* skinned = qobject_cast<QDlgSkin*>(m_pLoginDlg);
    const int result = skinned ? skinned->ExecOnScreen(-1) : ModalPrompts::Exec(m_pLoginDlg);
    if (result != QDialog::Accepted)
        return false;

    QSystem* system = QSystem::Instance();
    system->SetUserDirectory();
    ILogicAccess::Current().SetCurUserDataDir(Utf8(system->strCurDataPath));

    m_pPictureDownloader = new PictureDownloader(system->strCurUserPath);
    m_pUnreadMessageDB = new DBUnreadMessage(system->strCurDataPath);

    m_pMainFrame = factory.CreateMainWindow();
    if (m_pMainFrame) {
        QWidget* window = m_pMainFrame->Widget();
        window->setWindowFlags(window->windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
        window->show();
        // The media libraries load in a thread of the logic's own once the main window is on the
        // screen: neither the sign-in nor the window's first picture waits for them, and the
        // first play finds them loaded.
        WindowShownNotice::AfterFirstShow(window, [] { ILogicAccess::Current().PrepareMedia(); });
    }

    if (m_pUserManager) {
        SendLoginReport(m_pUserManager, "lpm-login-success", QString());
        SendLoginReport(m_pUserManager, "login-clientversion", system->m_strVersion);
        SendLoginReport(m_pUserManager, "login-os", QCommon::Instance()->GetWinVersion());
    }

    // The notice for an account signed in elsewhere, prepared hidden; it goes with the main window.
    if (m_pMainFrame) {
        m_pRemoteLoginDlg = new ConfirmDlg(m_pMainFrame->Widget());
        m_pRemoteLoginDlg->SetTitle(QCoreApplication::translate("QGRTClientApp", "Prompt"));
        m_pRemoteLoginDlg->SetText(QCoreApplication::translate(
            "QGRTClientApp", "Current account is login on the other place, prepare to logout..."));
        m_pRemoteLoginDlg->HideCancelButton(true);
        m_pRemoteLoginDlg->hide();
    }

    m_pMessageNotification = factory.CreateMessageNotification();
    m_pSosAlarmDlg = new SosAlarmDlg();
    m_pCallEventDlg = new CallEventDlg();
    m_pKeyMemory = new KeyMemory(system->strCurUserPath);
    m_pPushMessageCenter = factory.CreatePushMessageCenter();
    return true;
}

int QGRTClientApp::InitLogic()
{
    ILogicAccess& logic = ILogicAccess::Current();
    logic.Init(MakeLogicParam());

    m_pUserManager = static_cast<ZRLogic::IUserManager*>(logic.GetLogicMdl(ZRLogic::MODULE_USER));
    if (m_pUserManager) {
        const ZRLogic::ConnectParam_t connect = MakeConnectParam();
        m_pUserManager->Connect(&connect);
    }

    m_pDeviceManager = static_cast<ZRLogic::IDeviceManager*>(logic.GetLogicMdl(ZRLogic::MODULE_DEVICE));
    if (m_pDeviceManager) {
        const std::string defaultGroup = Utf8(QCoreApplication::translate("QGRTClientApp", "DefaultGroup"));
        const std::string deviceList = Utf8(QCoreApplication::translate("QGRTClientApp", "Device List"));
        m_pDeviceManager->SetString("DefaultGroup", defaultGroup.c_str());
        m_pDeviceManager->SetString("Device List", deviceList.c_str());
    }

    m_pRecordManager = static_cast<ZRLogic::IRecordManager*>(logic.GetLogicMdl(ZRLogic::MODULE_RECORD));
    m_pPushManager = static_cast<ZRLogic::IPushManager*>(logic.GetLogicMdl(ZRLogic::MODULE_PUSH));
    m_pVideoPlayer = static_cast<ZRLogic::IVideoPlayer*>(logic.GetLogicMdl(ZRLogic::MODULE_VIDEO_PLAYER));
    m_pMonitorManager = static_cast<ZRLogic::IMonitorManager*>(logic.GetLogicMdl(ZRLogic::MODULE_MONITOR));
    m_pAlarmManager = static_cast<ZRLogic::IAlarmManager*>(logic.GetLogicMdl(ZRLogic::MODULE_ALARM));
    return 0;
}

int QGRTClientApp::UnInitLogic()
{
    ILogicAccess& logic = ILogicAccess::Current();
    if (logic.HasInstance()) {
        logic.UnInit();
        logic.UnInstance();
    }
    return 0;
}

int QGRTClientApp::UnInit()
{
    DeleteAndClear(m_pPushMessageCenter);
    DeleteAndClear(m_pTestVersionConfigs);
    DeleteAndClear(m_pMainFrame);
    m_pRemoteLoginDlg = nullptr;  // went with the main window
    DeleteAndClear(m_pLoginDlg);
    DeleteAndClear(m_pPictureDownloader);
    DeleteAndClear(m_pMessageNotification);
    DeleteAndClear(m_pSosAlarmDlg);
    DeleteAndClear(m_pCallEventDlg);
    DeleteAndClear(m_pKeyMemory);
    DeleteAndClear(m_pUnreadMessageDB);

    // The display may turn off again.
    if (DesktopServices::HasKeepAwake())
        DesktopServices::KeepAwake().SetAwake(false);

    DeleteAndClear(m_pGroupTreeModel);
    QCommon::Instance()->UnregisterObservers();
    UnInitLogic();

    QSystem* system = QSystem::Instance();
    if (!system->strCurUserTempPath.isEmpty())
        QCommon::RemoveOldFiles(system->strCurUserTempPath, true);
    if (!system->strCurUserPath.isEmpty())
        QCommon::RemoveOldFiles(system->strCurUserPath + QStringLiteral("/Cache"), true);
    CDebugLog::Instance()->UnInit();  // the log is closed last
    return 0;
}

void QGRTClientApp::AddNotifyMessage(const MessageInfo_t& msg, int iScreen)
{
    AddNotifyMessages(QList<MessageInfo_t>{msg}, iScreen);
}

void QGRTClientApp::AddNotifyMessages(const QList<MessageInfo_t>& msgs, int iScreen)
{
    QList<MessageInfo_t> run;
    const auto handOver = [&] {
        if (!run.isEmpty() && m_pMessageNotification && m_pSosAlarmDlg && m_pMainFrame)
            m_pMessageNotification->AddMessages(run, iScreen);
        run.clear();
    };
    for (const MessageInfo_t& msg : msgs) {
        if (msg.strMsgType != QLatin1String("remoteLogin")) {
            run.append(msg);
            continue;
        }
        handOver();
        if (m_pMessageNotification && m_pSosAlarmDlg && m_pMainFrame)
            QCommon::Instance()->OnForceQuit(8);
    }
    handOver();
}

bool QGRTClientApp::IsLogin()
{
    return m_bLogin;
}

int QGRTClientApp::TimeZoneHours(int iOffsetSeconds)
{
    if (iOffsetSeconds >= 0)
        return (iOffsetSeconds + 3599) / 3600;
    return -((-iOffsetSeconds) / 3600);
}

ZRLogic::LogicParam_t QGRTClientApp::MakeLogicParam()
{
    const QSystem* system = QSystem::Instance();
    ZRLogic::LogicParam_t param;
    param.bNative = system->Native;
    param.strPublicDir = Utf8(QCommon::GetPublicConfigPath());
    param.bTestVersion = system->TestVersion;
    param.iLogLevel = system->TestVersion ? 0 : system->LogLevel;
    param.iTimeZone = TimeZoneHours(AppClock::Instance().Now().offsetFromUtc());
    return param;
}

ZRLogic::ConnectParam_t QGRTClientApp::MakeConnectParam()
{
    const QSystem* system = QSystem::Instance();
    QCommon* common = QCommon::Instance();
    ZRLogic::ConnectParam_t param;
    param.strHost = Utf8(system->ServerAddress);
    param.iPort = system->ServerPort;
    param.bTls = system->Https;
    param.strMac = Utf8(common->GetMacAddress());
    param.strClientVersion = Utf8(system->m_strVersion);
    param.strClientOS = Utf8(common->GetClientOS());
    param.strOSVersion = Utf8(common->GetWinVersion());
    param.strP2PHost = Utf8(system->P2PSvr);
    param.iP2PPort = system->P2PPort;
    return param;
}
