#include "DeviceConfigSteps.h"

#include <QObject>
#include <QString>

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
    }

private:
    static DeferredDeviceConfigPage* Place()
    {
        auto* window = qobject_cast<MainFrame*>(ProgramDriver::ShownWindow(QStringLiteral("MainFrame")));
        Monitor* monitor = window ? window->MonitorPage() : nullptr;
        return monitor ? monitor->findChild<DeferredDeviceConfigPage*>() : nullptr;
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

    ProgramDriver* m_driver;
    bool m_announced = false;
};

}  // namespace

void AddDeviceConfigSteps(ProgramDriver* driver)
{
    new DeviceConfigSteps(driver);  // the driver owns it
}
