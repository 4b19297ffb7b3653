/*
 * Registers named steps on a ProgramDriver that act on the device-configuration page and the
 * program around it, then report what they find. A step answers kWait while its condition does not
 * hold yet, kDone once it has acted or reported, and kFail when an earlier step or a usable
 * argument is missing. The page steps look their target up afresh on each call, from the shown
 * main window through its Monitor, so no page pointer outlives a call. Hold alone carries state
 * from one call to the next.
 */
#include "HostilePageSteps.h"

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSettings>
#include <QString>

#include "BenchSteps.h"
#include "MainFrame/MainFrame.h"
#include "MainFrame/OperatePlatform/AppListView.h"
#include "MainFrame/OperatePlatform/OperatePlatform.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/DeferredDeviceConfigPage.h"
#include "Monitor/Monitor.h"
#include "ProgramDriver.h"
#include "System/IniConfig.h"
#include "System/QSystem.h"

namespace {

using Outcome = ProgramDriver::Outcome;

class HostilePageSteps : public QObject {
public:
    // The lambdas capture this object, which is made a child of the driver that keeps them, so the
    // two end together.
    explicit HostilePageSteps(ProgramDriver* driver) : QObject(driver), m_driver(driver)
    {
        driver->AddStep("page-ready", [this](const QString&, QString* why) { return PageReady(why); });
        driver->AddStep("page-go", [this](const QString&, QString* why) { return PageGo(why); });
        driver->AddStep("page-done", [this](const QString&, QString* why) { return PageDone(why); });
        driver->AddStep("page-kept", [this](const QString& key, QString*) { return PageKept(key); });
        driver->AddStep("page-stopped", [this](const QString&, QString* why) { return PageStopped(why); });
        driver->AddStep("hold", [this](const QString& ms, QString* why) { return Hold(ms, why); });
        driver->AddStep("resident", [this](const QString&, QString*) { return Resident(); });
        driver->AddStep("settings-size", [this](const QString&, QString*) { return SettingsSize(); });
        driver->AddStep("tiles-rebuild", [this](const QString&, QString* why) { return TilesRebuild(why); });
    }

private:
    static MainFrame* Window()
    {
        return qobject_cast<MainFrame*>(ProgramDriver::ShownWindow(QStringLiteral("MainFrame")));
    }

    // Gives null when the window, its monitor page or the place is absent. A place can exist
    // before its page does, which is why callers test Page() as well.
    static DeferredDeviceConfigPage* Place()
    {
        MainFrame* window = Window();
        Monitor* monitor = window ? window->MonitorPage() : nullptr;
        return monitor ? monitor->findChild<DeferredDeviceConfigPage*>() : nullptr;
    }

    Outcome PageReady(QString* why)
    {
        DeferredDeviceConfigPage* place = Place();
        if (!place || !place->Page()) {
            *why = QStringLiteral("the device-configuration page is not made (device-config first)");
            return Outcome::kFail;
        }
        MainFrame* window = Window();
        // The title bar still being enabled means the page has not made its call yet. A window
        // that is gone at this moment is waited for too, not failed.
        if (!window || window->IsTitleBarEnabled())
            return Outcome::kWait;
        m_driver->Report(QStringLiteral("page-ready"));
        return Outcome::kDone;
    }

    // Done as soon as the message is handed over; nothing here waits for the page to act on it.
    // PageDone is the step that sees the end of that work.
    Outcome PageGo(QString* why)
    {
        DeferredDeviceConfigPage* place = Place();
        if (!place || !place->Page()) {
            *why = QStringLiteral("the device-configuration page is not made (device-config first)");
            return Outcome::kFail;
        }
        place->PushSilenceMessage(QStringLiteral("go"));
        return Outcome::kDone;
    }

    Outcome PageDone(QString* why)
    {
        DeferredDeviceConfigPage* place = Place();
        if (!place || !place->Page()) {
            *why = QStringLiteral("the device-configuration page is not made (device-config first)");
            return Outcome::kFail;
        }
        // isVisible() is also false when a parent widget is hidden, so the monitor page has to
        // stay on screen until the page closes itself.
        if (place->Page()->PageWidget()->isVisible())
            return Outcome::kWait;
        m_driver->Report(QStringLiteral("page-done"));
        return Outcome::kDone;
    }

    // Waits until the page has kept a value under the key ("setLastingMap") and reports it.
    Outcome PageKept(const QString& key)
    {
        const QString value = QSystem::Instance()->GetWebLastingValue(key);
        // An empty value cannot be told from a missing one here, so a page that keeps an empty
        // string leaves the step waiting.
        if (value.isEmpty())
            return Outcome::kWait;
        m_driver->Report(QStringLiteral("page kept %1: %2").arg(key, value));
        return Outcome::kDone;
    }

    // Waits until the device-configuration page shows the notice of a page stopped for what it
    // stored; reports the notice and what the browser-cache folder holds on disk then.
    Outcome PageStopped(QString* why)
    {
        DeferredDeviceConfigPage* place = Place();
        if (!place || !place->Page()) {
            *why = QStringLiteral("the device-configuration page is not made (device-config first)");
            return Outcome::kFail;
        }
        QString notice;
        // The browser widget is found by class name and its notice by property name, so this file
        // needs no header of that class. A missing property reads as an empty string, which means
        // no notice yet; with several browsers the last one found decides.
        for (QWidget* child : place->Page()->PageWidget()->findChildren<QWidget*>()) {
            if (child->inherits("QWebBrowser"))
                notice = child->property("storageNotice").toString();
        }
        if (notice.isEmpty())
            return Outcome::kWait;
        m_driver->Report(QStringLiteral("page-stopped: %1").arg(notice));
        m_driver->Report(QStringLiteral("browser storage bytes: %1").arg(DiskUse(QSystem::Instance()->strBrowserCache)));
        return Outcome::kDone;
    }

    // Bytes on disk of the files below `folder` (links not followed).
    static qint64 DiskUse(const QString& folder)
    {
        qint64 bytes = 0;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            struct stat info;
            // lstat looks at a link itself, not its target, and st_blocks counts units of 512
            // bytes really allocated: a file of 5000 bytes that takes 16 blocks adds 8192. A file
            // deleted between the listing and this call makes lstat fail and adds nothing.
            if (::lstat(QFile::encodeName(it.next()).constData(), &info) == 0 && !S_ISDIR(info.st_mode))
                bytes += static_cast<qint64>(info.st_blocks) * 512;
        }
        return bytes;
    }

    Outcome Hold(const QString& ms, QString* why)
    {
        bool ok = false;
        const int wanted = ms.toInt(&ok);
        if (!ok || wanted <= 0) {
            *why = QStringLiteral("hold needs milliseconds");
            return Outcome::kFail;
        }
        // The first call starts the clock and later calls only read it. With hold:500 the calls
        // answer kWait until elapsed() reaches 500.
        if (!m_holding) {
            m_holding = true;
            m_clock.start();
        }
        if (m_clock.elapsed() < wanted)
            return Outcome::kWait;
        // Cleared so that the next hold in the script starts its own clock instead of reading this
        // one's time.
        m_holding = false;
        return Outcome::kDone;
    }

    Outcome Resident()
    {
        m_driver->Report(QStringLiteral("resident MB: %1 (%2)")
                             .arg(BenchSteps::ResidentMb(), 0, 'f', 1)
                             .arg(BenchSteps::AllocatorFigures()));
        return Outcome::kDone;
    }

    Outcome SettingsSize()
    {
        QSystem* settings = QSystem::Instance();
        // Saved first because both figures below are read from the file on disk, not from the
        // values in memory.
        settings->SaveSettings(true);
        const QString file = settings->m_pSettingsIni->FileName();
        m_driver->Report(QStringLiteral("Settings.ini bytes: %1").arg(QFileInfo(file).size()));
        QSettings written(file, QSettings::IniFormat);
        written.beginGroup(QStringLiteral("WebLastingMap"));
        // childKeys() lists the keys directly in the group; keys in nested groups are not counted.
        m_driver->Report(QStringLiteral("page values: %1").arg(written.childKeys().size()));
        return Outcome::kDone;
    }

    Outcome TilesRebuild(QString* why)
    {
        MainFrame* window = Window();
        OperatePlatform* workbench = window ? window->Workbench() : nullptr;
        if (!workbench) {
            *why = QStringLiteral("no workbench (main-window first)");
            return Outcome::kFail;
        }
        QElapsedTimer clock;
        clock.start();
        // Passing the organisation that is already current rebuilds the same tiles. The clock
        // covers this call alone, so work it leaves to the event loop is not in the figure.
        workbench->ChangeCorp(theClientApp.m_strCurCorpId);
        const qint64 ms = clock.elapsed();
        m_driver->Report(
            QStringLiteral("tiles-rebuild ms: %1, tiles: %2").arg(ms).arg(workbench->AppList()->ItemList().size()));
        return Outcome::kDone;
    }

    ProgramDriver* m_driver;
    // True from the first call of a hold until its time is up; m_clock has a meaning only in
    // between.
    bool m_holding = false;
    QElapsedTimer m_clock;
};

}  // namespace

void AddHostilePageSteps(ProgramDriver* driver)
{
    new HostilePageSteps(driver);  // the driver owns it
}
