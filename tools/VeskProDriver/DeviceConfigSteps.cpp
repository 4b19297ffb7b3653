/*
 * Drives the monitor's device-configuration tab and reports what it shows, from the messages held
 * before its page exists to the page closing and showing again. The steps look up the widgets
 * afresh on each tick, remember in flags what they have already done and return kWait until the
 * result can be seen. Order matters: device-push-kept and device-config-loading need a tab whose
 * page is not made yet, the others need the made page. Device-push-kept empties the stored value
 * that device-config-received later reads, and the event filter hands its measurement to
 * device-config-loading through m_loadingShare.
 */
#include "DeviceConfigSteps.h"

#include <QChildEvent>
#include <QImage>
#include <QMetaObject>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QObject>
#include <QString>
#include <QWidget>

#include "Common/CenterTipWidget.h"
#include "Common/LoadingLayer.h"
#include "MainFrame/MainFrame.h"
#include "Monitor/DeferredDeviceConfigPage.h"
#include "Monitor/Monitor.h"
#include "ProgramDriver.h"
#include "System/QSystem.h"

namespace {

using Outcome = ProgramDriver::Outcome;

// Where the device-list page keeps the last device message it got.
const char kLastPushKey[] = "video-monitor.lastPush";

// Parented to the driver because the registered lambdas hold `this`: the object has to live as
// long as a step can be run.
class DeviceConfigSteps : public QObject {
public:
    explicit DeviceConfigSteps(ProgramDriver* driver) : QObject(driver), m_driver(driver)
    {
        driver->AddStep("device-push-kept", [this](const QString&, QString* why) { return PushKept(why); });
        driver->AddStep("device-config-loading", [this](const QString&, QString* why) { return Loading(why); });
        driver->AddStep("device-config-received", [this](const QString&, QString* why) { return Received(why); });
        driver->AddStep("device-config-close", [this](const QString&, QString* why) { return Close(why); });
        driver->AddStep("device-config-again", [this](const QString&, QString* why) { return Again(why); });
    }

protected:
    // device-config-loading: the moment the made page joins its place, what the screen shows
    // there is what a person saw while the page was being made.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // ChildAdded is sent while the child is being attached, before the new page could paint,
        // so the screen still holds the earlier picture. Once the share is 0 or more, later
        // children are passed over.
        if (event->type() == QEvent::ChildAdded && m_loadingShare < 0) {
            auto* place = qobject_cast<DeferredDeviceConfigPage*>(watched);
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (place && place->Page() && child == place->Page()->PageWidget()) {
                QWidget* window = place->window();
                // Taken from the screen and not with QWidget::grab(), which would paint the window
                // anew instead of showing what stood there. Without a screen the image is null and
                // the share becomes 0, which still ends the wait in Loading.
                m_loadingSeen = window->screen() ? window->screen()->grabWindow(window->winId()).toImage() : QImage();
                const QRect at(place->mapTo(window, QPoint(0, 0)), place->size());
                m_loadingShare = LoadingShare(place, m_loadingSeen.copy(at));
            }
        }
        return false;
    }

private:
    // The share of the place's pixels on the screen (`seen`) that are those of its loading state.
    static double LoadingShare(DeferredDeviceConfigPage* place, QImage seen)
    {
        // The loading widget is painted afresh as the pattern; RGB32 on both sides keeps alpha out
        // of the comparison.
        const QImage loading = place->Loading()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (seen.isNull() || loading.isNull())
            return 0.0;
        seen = seen.convertToFormat(QImage::Format_RGB32);
        int same = 0;
        int all = 0;
        // Every fourth pixel across and down is compared, within the area both images cover: an
        // 800 by 600 tab gives 200 * 150 = 30000 samples.
        for (int y = 0; y < loading.height() && y < seen.height(); y += 4) {
            for (int x = 0; x < loading.width() && x < seen.width(); x += 4) {
                const QRgb a = seen.pixel(x, y);
                const QRgb b = loading.pixel(x, y);
                ++all;
                // Each channel may differ by up to 16: a red of 200 against 216 counts as the
                // same, against 217 it does not.
                if (qAbs(qRed(a) - qRed(b)) <= 16 && qAbs(qGreen(a) - qGreen(b)) <= 16 && qAbs(qBlue(a) - qBlue(b)) <= 16)
                    ++same;
            }
        }
        return all > 0 ? double(same) / all : 0.0;
    }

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
        // First tick only. The store is emptied before the line is printed, since a message may be
        // pushed as soon as that line is read, and Received takes any value it finds there for a
        // new message.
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

    // Chooses the device-configuration tab for the first time and watches what the tab shows
    // while its page is made.
    Outcome Loading(QString* why)
    {
        Monitor* monitor = MonitorPage();
        if (!monitor || !monitor->isVisible()) {
            *why = QStringLiteral("the monitor page is not open (monitor first)");
            return Outcome::kFail;
        }
        DeferredDeviceConfigPage* place = Place();
        if (!place) {
            *why = QStringLiteral("no device-configuration place");
            return Outcome::kFail;
        }
        // The filter has to be in place before the click, or a page made within the click would
        // join unseen. A made page is a failure only on this first tick; later it is what the step
        // waits for.
        if (!m_loadingWatched) {
            if (place->Page()) {
                *why = QStringLiteral("the device-configuration page is already made");
                return Outcome::kFail;
            }
            place->installEventFilter(this);
            m_loadingWatched = true;
            monitor->Button(Monitor::kDeviceConfig)->click();
        }
        // Still negative means eventFilter has not seen the page join; a visible tip is then read
        // as a failed making.
        if (m_loadingShare < 0) {
            if (place->Tip() && place->Tip()->isVisible()) {
                place->removeEventFilter(this);
                *why = QStringLiteral("the device-configuration page could not be made");
                return Outcome::kFail;
            }
            *why = QStringLiteral("the device-configuration page to be made");
            return Outcome::kWait;
        }
        place->removeEventFilter(this);
        QString unsaved;  // without a shots folder there is no picture to keep
        m_driver->SaveShot(QPixmap::fromImage(m_loadingSeen), QStringLiteral("device-config-loading"), &unsaved);
        m_driver->Report(QStringLiteral("device-config-loading: %1 of the tab showed its loading state while its page "
                                        "was made")
                             .arg(m_loadingShare, 0, 'f', 2));
        return Outcome::kDone;
    }

    // Reading does not empty the store, so running the step again prints the same value until
    // something changes it.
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

    // Two stages, told apart by m_closeAsked: ask once, then wait. The page has to be visible only
    // before asking, as a hidden page is the wanted result afterwards.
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
            // Matched by class name as text, so the browser's type is not needed here; the first
            // match at any depth is taken.
            for (QWidget* child : page->findChildren<QWidget*>()) {
                if (child->inherits("QWebBrowser")) {
                    browser = child;
                    break;
                }
            }
            const QString script = QStringLiteral("native.query('closeWindow', '')");
            // Gives false when the browser has no such method taking a QString, which fails like a
            // missing browser. True says only that the call went out; whether the script worked
            // shows in the page hiding.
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
        // The live view comes first so that the second click is a real change of tab. The flag
        // keeps it to one pair of clicks, however many ticks the wait takes.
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
        // Cleared before the page is judged, so that both endings leave the step ready for another
        // run. The page gets no wait of its own: if it is not visible in the tick that finds the
        // place visible, the step fails.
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
    bool m_loadingWatched = false;
    // Negative until measured, then from 0 to 1.
    double m_loadingShare = -1.0;  // measured when the made page joined its place
    QImage m_loadingSeen;          // the window on the screen there and then
};

}  // namespace

void AddDeviceConfigSteps(ProgramDriver* driver)
{
    new DeviceConfigSteps(driver);  // the driver owns it
}
