#include "DeviceConfigSteps.h"

#include <QRadioButton>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QWidget>

#include "MainFrame/MainFrame.h"
#include "Monitor/DeferredDeviceConfigPage.h"
#include "Monitor/Monitor.h"
#include "ProgramDriver.h"
#include "System/QSystem.h"

namespace {

using Outcome = ProgramDriver::Outcome;

// Where the device-list page keeps the last device message it got.
const char kLastPushKey[] = "video-monitor.lastPush";

class DeviceConfigSteps : public QObject {
public:
    explicit DeviceConfigSteps(ProgramDriver* driver) : QObject(driver), m_driver(driver)
    {
        driver->AddStep("device-push-kept", [this](const QString&, QString* why) { return PushKept(why); });
        driver->AddStep("device-config-received", [this](const QString&, QString* why) { return Received(why); });
        driver->AddStep("device-config-close", [this](const QString&, QString* why) { return Close(why); });
        driver->AddStep("device-config-again", [this](const QString&, QString* why) { return Again(why); });
    }

private:
    static Monitor* MonitorPage()
    {
        auto* window = qobject_cast<MainFrame*>(ProgramDriver::ShownWindow(QStringLiteral("MainFrame")));
        return window ? window->MonitorPage() : nullptr;
    }
    static DeferredDeviceConfigPage* Place()
    {
        Monitor* monitor = MonitorPage();
        return monitor ? monitor->findChild<DeferredDeviceConfigPage*>() : nullptr;
    }
    static QWidget* PageWidget()
    {
        DeferredDeviceConfigPage* place = Place();
        return place && place->Page() ? place->Page()->PageWidget() : nullptr;
    }

    Outcome PushKept(QString* why)
    {
        DeferredDeviceConfigPage* place = Place();
        if (!place)
            return Outcome::kWait;
        if (place->Page()) {
            *why = QStringLiteral("the device-configuration page is already made");
            return Outcome::kFail;
        }
        if (!m_announced) {
            QSystem::Instance()->SetWebLastingValue(QString::fromLatin1(kLastPushKey), QString());
            m_driver->Report(QStringLiteral("device-push-kept waiting"));
            m_announced = true;
        }
        const int kept = place->KeptMessages().size();
        if (kept == 0) {
            *why = QStringLiteral("a device message");
            return Outcome::kWait;
        }
        m_driver->Report(QStringLiteral("device-push-kept: %1 kept before the page was made").arg(kept));
        return Outcome::kDone;
    }

    Outcome Received(QString* why)
    {
        DeferredDeviceConfigPage* place = Place();
        if (!place || !place->Page()) {
            *why = QStringLiteral("the device-configuration page is not made (device-config first)");
            return Outcome::kFail;
        }
        const QString value = QSystem::Instance()->GetWebLastingValue(QString::fromLatin1(kLastPushKey));
        if (value.isEmpty()) {
            *why = QStringLiteral("the page to take the device message");
            return Outcome::kWait;
        }
        m_driver->Report(QStringLiteral("device-config-received: ") + value);
        return Outcome::kDone;
    }

    Outcome Close(QString* why)
    {
        QWidget* page = PageWidget();
        if (!m_closeAsked) {
            if (!page || !page->isVisible()) {
                *why = QStringLiteral("the device-configuration page is not shown (device-config first)");
                return Outcome::kFail;
            }
            // The page's browser (of the web library) runs the script in the loaded page, whose
            // channel object asks the page's dialog.
            QWidget* browser = nullptr;
            for (QWidget* child : page->findChildren<QWidget*>()) {
                if (child->inherits("QWebBrowser")) {
                    browser = child;
                    break;
                }
            }
            const QString script = QStringLiteral("native.query('closeWindow', '')");
            if (!browser || !QMetaObject::invokeMethod(browser, "RunJavaScript", Q_ARG(QString, script))) {
                *why = QStringLiteral("the page has no browser to run its script");
                return Outcome::kFail;
            }
            m_closeAsked = true;
        }
        if (page && page->isVisible()) {
            *why = QStringLiteral("the page to close itself");
            return Outcome::kWait;
        }
        m_closeAsked = false;
        Place()->repaint();  // what the tab shows now, for a shot
        m_driver->Report(QStringLiteral("device-config-close: the page hid itself"));
        return Outcome::kDone;
    }

    Outcome Again(QString* why)
    {
        Monitor* monitor = MonitorPage();
        if (!monitor || !monitor->isVisible()) {
            *why = QStringLiteral("the monitor page is not open (monitor first)");
            return Outcome::kFail;
        }
        if (!m_againClicked) {
            monitor->Button(Monitor::kLive)->click();
            monitor->Button(Monitor::kDeviceConfig)->click();
            m_againClicked = true;
        }
        DeferredDeviceConfigPage* place = Place();
        if (!place || !place->isVisible()) {
            *why = QStringLiteral("the device-configuration tab to be shown");
            return Outcome::kWait;
        }
        m_againClicked = false;
        QWidget* page = PageWidget();
        if (!page || !page->isVisible()) {
            *why = QStringLiteral("the device-configuration tab is blank: its page did not show again");
            return Outcome::kFail;
        }
        m_driver->Report(QStringLiteral("device-config-again: the page shows again"));
        return Outcome::kDone;
    }

    ProgramDriver* m_driver;
    bool m_announced = false;
    bool m_closeAsked = false;
    bool m_againClicked = false;
};

}  // namespace

void AddDeviceConfigSteps(ProgramDriver* driver)
{
    new DeviceConfigSteps(driver);  // the driver owns it
}
