/*
 * Gathers helpers for the user interface around one object made on first use. Init connects that
 * object's signals to its slots, and RegisterObservers attaches it to the logic managers, which
 * must already be set in the application object by then. Page navigation works on one process-wide
 * stack: a push records the page being opened, GetLastPageIndex reads the one before it, and
 * Pop2Pages drops both. Cache cleaning compares each file's own change time with the login time
 * stored for the current account. Pictures are cached by path and belong to the object.
 */
#include "Common/QCommon.h"

#include <sys/stat.h>

#include <QBitmap>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QImage>
#include <QNetworkInterface>
#include <QPainter>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>
#include <new>

#include "Common/ClientId.h"
#include "Common/DesktopServices.h"
#include "Common/ModalPrompts.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "MainFrame/QGRTUIEvent.h"
#include "System/QSystem.h"
#include "ZRLogicInterface.h"
#include "desktop/DiskSpace.h"
#include "desktop/MachineId.h"
#include "desktop/SystemInfo.h"
#include "vtl/DPrintLog.h"
#include "vtl/JsonText.h"

namespace {

QCommon* g_instance = nullptr;

// The back stack as one text, every entry preceded by "-".
void LogPages(const std::vector<int>& pages)
{
    // Pages 2 and then 7 are logged as "-2-7", the current page last.
    QString text;
    for (int page : pages)
        text += QLatin1Char('-') + QString::number(page);
    VTL_LOG("QCommon::LogPages", 2, "%s", text.toUtf8().constData());
}

std::vector<int>& Pages()
{
    // The stack belongs to the one instance; static operations reach it here.
    static std::vector<int> pages;
    return pages;
}

// Seconds since 1970 of the last change of the entry itself (a link's own time, not its target's).
qint64 OwnModifiedSeconds(const QFileInfo& entry)
{
    struct stat st {};
    // lstat describes the link itself, whereas QFileInfo::lastModified() follows it; the latter
    // serves only as a fallback when lstat fails.
    if (::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &st) != 0)
        return entry.lastModified().toSecsSinceEpoch();
    return static_cast<qint64>(st.st_mtime);
}

QString TwoDigits(int value)
{
    // Pads but never cuts: 5 gives "05" and 123 gives "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

template <typename Number>
std::string JoinNumbers(const std::vector<Number>& values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        // The comma goes before every value but the first, so {3, 5, 8} gives "3,5,8" and an empty
        // list gives an empty text.
        if (i > 0)
            text += ',';
        text += std::to_string(values[i]);
    }
    return text;
}

}  // namespace

QCommon* QCommon::Instance()
{
    // There is no lock here, so the first call must come from the GUI thread. That call also ties
    // the object to its thread, which decides where the slots connected in Init run.
    if (!g_instance)
        g_instance = new QCommon;
    return g_instance;
}

QCommon::QCommon() : QObject(nullptr) {}

QCommon::~QCommon()
{
    // The map holds plain owning pointers, so callers of GetLocalPic must not delete what they
    // get.
    qDeleteAll(m_mapLocalPic);
}

void QCommon::Init()
{
    // Call this once only: a second call would connect the signals again and run each slot twice
    // per signal.
    connect(this, &QCommon::SignalForceQuit, this, &QCommon::OnForceQuit);
    connect(this, &QCommon::SignalParvixLoginModeSwitchDlg, this, &QCommon::OnParvixLoginModeSwitchDlg);
}

void QCommon::RegisterObservers()
{
    // Managers that are still null are skipped and not retried, so one created after this call
    // stays unobserved. Keep the list equal to the one in UnregisterObservers, or a manager would
    // go on holding this observer.
    ZRLogic::IZRLogic* const managers[] = {
        theClientApp.m_pUserManager,  theClientApp.m_pDeviceManager,  theClientApp.m_pRecordManager,
        theClientApp.m_pPushManager,  theClientApp.m_pVideoPlayer,    theClientApp.m_pMonitorManager,
        theClientApp.m_pAlarmManager,
    };
    for (ZRLogic::IZRLogic* manager : managers) {
        if (manager)
            manager->AddObserver(this);
    }
}

void QCommon::UnregisterObservers()
{
    ZRLogic::IZRLogic* const managers[] = {
        theClientApp.m_pUserManager,  theClientApp.m_pDeviceManager,  theClientApp.m_pRecordManager,
        theClientApp.m_pPushManager,  theClientApp.m_pVideoPlayer,    theClientApp.m_pMonitorManager,
        theClientApp.m_pAlarmManager,
    };
    for (ZRLogic::IZRLogic* manager : managers) {
        if (manager)
            manager->RemoveObserver(this);
    }
}

int QCommon::ShowMsgBox(QWidget* parent, const QString& text, int buttons, int screen)
{
    // Every result other than OK is folded into the refused value, so callers have just two cases
    // to handle.
    return ModalPrompts::ShowMsgBox(parent, text, buttons, screen) == ModalPrompts::kAccepted
               ? ModalPrompts::kAccepted
               : ModalPrompts::kRefused;
}

void QCommon::ShowToast(ToastParam_t param)
{
    ModalPrompts::ShowToast(param);
}

QImage* QCommon::GetLocalPic(const QString& strPath)
{
    // A reference into the map: a new path gets a null entry here, and the assignment below fills
    // it in place without a second lookup.
    QImage*& image = m_mapLocalPic[strPath];
    if (!image) {
        // An unreadable file still yields a QImage object, so it is not tried again, and a file
        // that changes on disk later is not reloaded. Only a failed allocation leaves the entry
        // null and is retried on the next call.
        image = new (std::nothrow) QImage(strPath);
        if (!image)
            VTL_LOG("QCommon::GetLocalPic", 6, "fatal");
    }
    return image;
}

QPixmap QCommon::GetRoundedPixmap(const QPixmap& source, int iRadiusX, int iRadiusY)
{
    if (source.isNull())
        return QPixmap();
    QBitmap mask(source.size());
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // In a QBitmap used as a mask, white pixels become transparent and black ones stay visible.
    // The whole area is therefore cleared to white first, and the rounded rectangle is then filled
    // in black.
    painter.fillRect(mask.rect(), Qt::white);
    painter.setBrush(QBrush(Qt::black));
    painter.drawRoundedRect(mask.rect(), iRadiusX, iRadiusY, Qt::AbsoluteSize);
    // Painting must be finished before the bitmap is used as a mask.
    painter.end();
    // The copy shares its data with the source until setMask changes it, so the caller's picture
    // keeps its corners.
    QPixmap rounded = source;
    rounded.setMask(mask);
    return rounded;
}

QString QCommon::GetClientOS()
{
    return desktop::SystemInfo().OsName();
}

QString QCommon::GetWinVersion()
{
    return desktop::SystemInfo().OsVersion();
}

QString QCommon::GetMacAddress()
{
    return ClientId::Choose(ClientId::SystemInterfaces(), DesktopServices::MachineId().Id().toLatin1());
}

QStringList QCommon::GetIPv4Addresses()
{
    QStringList result;
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress& address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const QString text = address.toString();
        if (!text.isEmpty() && text != QLatin1String("127.0.0.1"))
            result.append(text);
    }
    return result;
}

void QCommon::CloseMainWindow()
{
    // close() sends a close event, so the window can still refuse or do its own work before it
    // goes.
    if (theClientApp.m_pMainFrame)
        theClientApp.m_pMainFrame->Widget()->close();
}

QString QCommon::GetPublicConfigPath()
{
    const QString own = qEnvironmentVariable("VESKPRO_DATA_DIR");
    if (!own.isEmpty()) {
        // A relative folder is taken from the folder the program started in (the settings make
        // the program folder the current one later), and stays the same for the whole run.
        static QString given;
        static QString resolved;
        // The path is resolved again only when the variable's text changes. The first call has to
        // come before the current folder is changed, because a relative value is resolved against
        // the folder current at that moment.
        if (own != given) {
            given = own;
            resolved = QDir::cleanPath(QFileInfo(own).absoluteFilePath());
        }
        return resolved;
    }
    // The XDG rules: a relative XDG_DATA_HOME is ignored.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return QDir::cleanPath(dataHome) + QStringLiteral("/VeskPro");
    return QDir::homePath() + QStringLiteral("/.local/share/VeskPro");
}

void QCommon::PushPageWillGo(int iPage)
{
    // Opening a top-level page starts a new history. From an empty stack, pushing 2, 7, 7 and 8
    // leaves 2, 7, 8, and pushing 3 after that leaves just 3.
    std::vector<int>& pages = Pages();
    if (iPage >= 0 && iPage <= 4)
        pages.clear();
    // Opening the current page again adds nothing, so going back never leads to the same page.
    if (pages.empty() || pages.back() != iPage)
        pages.push_back(iPage);
    LogPages(pages);
}

int QCommon::GetLastPageIndex()
{
    const std::vector<int>& pages = Pages();
    // -1 tells the caller that there is no earlier page; the stack itself is only read.
    int page = -1;
    if (pages.size() < 2)
        VTL_LOG("QCommon::GetLastPageIndex", 6, "vecPages.size < 2");
    else
        page = pages[pages.size() - 2];
    LogPages(pages);
    return page;
}

void QCommon::Pop2Pages()
{
    std::vector<int>& pages = Pages();
    if (pages.size() < 2) {
        pages.clear();
        VTL_LOG("QCommon::Pop2Pages", 6, "vecPages.size < 2");
    } else {
        // Removes the current page and the one before it, so that pushing the page gone back to
        // records it once. With 2, 7, 8, going back to 7 leaves 2 here, and the push then gives 2,
        // 7.
        pages.resize(pages.size() - 2);
    }
    LogPages(pages);
}

QString QCommon::GetWebPageUrl(int iType)
{
    QString page;
    QString route;
    switch (iType) {
    case 0:
        page = QStringLiteral("video-monitor");
        route = QStringLiteral("device-list");
        break;
    case 1:
        page = QStringLiteral("agreement");
        route = QStringLiteral("service");
        break;
    case 2:
        page = QStringLiteral("agreement");
        route = QStringLiteral("privacy_policy");
        break;
    // An unknown type leaves page and route empty, but an address is still built from the
    // remaining parts.
    default:
        break;
    }
    const QSystem* system = QSystem::Instance();
    // Only the agreement pages lack the version folder when FromServer is set: type 0 then gives
    // ".../video-monitor/<ApiVersion>/index.html#/device-list", while type 1 gives
    // ".../agreement/index.html#/service" either way.
    if (system->FromServer && iType != 1 && iType != 2) {
        // The multi-argument arg() replaces all markers in one pass, so a "%1" inside a setting is
        // not expanded again.
        return QStringLiteral("%1%2/%3/%4/%5/%6")
            .arg(system->ApiPrefix, system->ApiName, page, system->ApiVersion, QStringLiteral("index.html#"), route);
    }
    return QStringLiteral("%1%2/%3/%4/%5")
        .arg(system->ApiPrefix, system->ApiName, page, QStringLiteral("index.html#"), route);
}

QString QCommon::FormatSeconds(int iSeconds)
{
    // Hours are not wrapped at a day: 90000 seconds give "25:00:00".
    return QString::asprintf("%02d:%02d:%02d", iSeconds / 3600, (iSeconds / 60) % 60, iSeconds % 60);
}

QString QCommon::FormatDuration(int iSeconds)
{
    const int hours = iSeconds / 3600;
    const int minutes = (iSeconds % 3600) / 60;
    const int seconds = iSeconds % 60;
    QString text;
    // Hours and minutes are left out when zero, seconds never are: 3600 gives "01Hours00Seconds"
    // and 0 gives "00Seconds", before translation.
    if (hours >= 1)
        text += TwoDigits(hours) + QObject::tr("Hours");
    if (minutes >= 1)
        text += TwoDigits(minutes) + QObject::tr("Minutes");
    text += TwoDigits(seconds) + QObject::tr("Seconds");
    return text;
}

QString QCommon::FormatTimeOfDay(int64_t iSeconds)
{
    const QTime time = QDateTime::fromSecsSinceEpoch(iSeconds).time();
    return QString::asprintf("%02d:%02d:%02d", time.hour(), time.minute(), time.second());
}

QString QCommon::FormatDateTime(int64_t iSeconds)
{
    return QDateTime::fromSecsSinceEpoch(iSeconds).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

QString QCommon::GetLoginInfoJson()
{
    const QSystem* system = QSystem::Instance();
    QCommon* common = Instance();
    QString api = system->ServerAddress;
    // Removes every "-v2" in the address from this copy only; the setting keeps its value.
    api.remove(QStringLiteral("-v2"), Qt::CaseSensitive);

    vtl::Json::Value root(vtl::Json::objectValue);
    root["LanguageCode"] = system->LanguageCode.toStdString();
    root["username"] = theClientApp.m_strUserName.toStdString();
    root["password"] = theClientApp.m_strPassword.toStdString();
    root["sessionId"] = theClientApp.m_strSessionId.toStdString();
    root["ClientOS"] = common->GetClientOS().toStdString();
    root["ClientOV"] = common->GetWinVersion().toStdString();
    root["api"] = api.toStdString();
    root["port"] = system->ServerPort;
    root["mac"] = common->GetMacAddress().toStdString();
    root["clientVersion"] = system->m_strVersion.toStdString();
    root["project"] = "Base";
    QString text = QString::fromStdString(vtl::JsonText::WriteCompact(root));
    // The embedded page expects a single line, so any line break the writer adds is taken out.
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

bool QCommon::RemoveOldFiles(const QString& strFolder, bool bResult)
{
    QDir dir(strFolder);
    // An empty name has to be caught here, because QDir would take it as the current folder and
    // its files would be removed.
    if (strFolder.isEmpty() || !dir.exists())
        return bResult;
    const QSystem* system = QSystem::Instance();
    // An account without a recorded login gives 0, so files dated 1970 or later are all kept.
    const qint64 loginTime = system->LoginLog.value(system->CurrentAccount, 0);

    QString prefix = QDir::toNativeSeparators(strFolder);
    if (!prefix.endsWith(QDir::separator()))
        prefix += QDir::separator();
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Drives | QDir::Hidden | QDir::System |
                          QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = prefix + entry.fileName();
        // A link is judged and removed as a link: never followed, its target never touched.
        if (entry.isDir() && !entry.isSymLink()) {
            // The result so far is handed down and comes back, so one failure anywhere makes the
            // final answer false while the remaining entries are still handled.
            if (!RemoveOldFiles(path, bResult))
                bResult = false;
            continue;
        }
        const qint64 fileTime = OwnModifiedSeconds(entry);
        // Files changed in the very second of the login are kept, as the test is strict.
        if (fileTime < loginTime) {
            // Setting permissions through a link would change its target, so links skip this step.
            if (!entry.isSymLink())
                QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
            if (QFile::remove(path)) {
                VTL_LOG("QCommon::RemoveOldFiles", 2, "remove file[%s]", path.toUtf8().constData());
            } else {
                VTL_LOG("QCommon::RemoveOldFiles", 6, "remove file[%s]", path.toUtf8().constData());
                bResult = false;
            }
        } else if (system->TestVersion) {
            VTL_LOG("QCommon::RemoveOldFiles", 2, "ignore remove file[%s], timeLogin[%s], timeFile[%s]",
                    path.toUtf8().constData(), FormatTimeOfDay(loginTime).toUtf8().constData(),
                    FormatTimeOfDay(fileTime).toUtf8().constData());
        }
    }
    return bResult;
}

bool QCommon::IsDiskSpaceLow(const QString& strPath)
{
    // The limit is inclusive: 49 counts as low and 50 does not.
    return desktop::DiskSpace::AvailableMiB(DesktopServices::DiskSpace().BytesAvailable(strPath)) <= 49;
}

int QCommon::GetDisplayLength(const QString& strText)
{
    int length = strText.size();
    for (const QChar c : strText) {
        // An ideograph in this range is one UTF-16 unit, so one more makes it two: "ab" followed
        // by one ideograph gives 4. Characters outside the basic plane already count two as
        // surrogate pairs.
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5)
            ++length;
    }
    return length;
}

std::string QCommon::JoinIntList(const std::vector<int>& values)
{
    return JoinNumbers(values);
}

std::string QCommon::JoinInt64List(const std::vector<int64_t>& values)
{
    return JoinNumbers(values);
}

void QCommon::PostUIEvent(QObject* pReceiver, int iValue1, int iValue2, int iValue3, int iValue4, int iValue5)
{
    // postEvent takes ownership of the event, which must therefore be on the heap, and returns
    // before the receiver handles it. Without a receiver no event is made.
    if (pReceiver) {
        QCoreApplication::postEvent(pReceiver, new QGRTUIEvent(iValue1, iValue2, iValue3, iValue4, iValue5),
                                    Qt::NormalEventPriority);
    }
}
