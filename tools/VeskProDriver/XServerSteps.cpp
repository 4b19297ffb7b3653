/*
 * Registers driver steps that ask the X server about shown windows and that move the live page in
 * and out of its screen modes. A step's function does not block: it returns kWait while what it
 * looks for is not there yet and is asked again later, so its progress lives in two counters that
 * the steps share. Finish clears them when a step ends, so that the next one starts from zero. The
 * reading steps turn a widget's name into an X window id for xserver's queries; the others act on
 * RealMonitor and then watch its state and the grid's window.
 */
#include "XServerSteps.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QObject>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "Common/ConfirmDlg.h"
#include "Monitor/RealMonitor/LiveMenuRules.h"
#include "Monitor/RealMonitor/PTZBtns.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/TourSetting.h"
#include "ProgramDriver.h"
#include "StepSupport.h"
#include "VideoWindow/QVideoWindow.h"
#include "XServerView.h"

namespace {

using Outcome = ProgramDriver::Outcome;

// The screen round a window that x-window saves with it: what lies just behind its edge.
constexpr int kAround = 12;
// Turns of the event loop a shown window is left before it is read, so that what it lays out
// and paints at showing is on the screen.
constexpr int kSettleAsks = 5;

// Either name will do, so a dialog without an object name is still found by its class.
bool Named(const QWidget* widget, const QString& name) {
    return widget->objectName() == name || QLatin1String(widget->metaObject()->className()) == name;
}

QWidget* ShownTopLevel(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && Named(widget, name))
            return widget;
    }
    return nullptr;
}

// The shown widget with this object name, top-level or inside a shown window.
QWidget* ShownWidget(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (window->objectName() == name)
            return window;
        // A hidden child of that name does not end the search: the next match, or the next window,
        // may hold the shown one.
        for (QWidget* child : window->findChildren<QWidget*>(name)) {
            if (child->isVisible())
                return child;
        }
    }
    return nullptr;
}

// The X window of a top-level widget as the X server knows it now: its QWindow's (a window
// made again for new window flags keeps its widget's first id in QWidget::winId).
uint32_t XId(const QWidget* window) {
    return static_cast<uint32_t>(window->windowHandle() ? window->windowHandle()->winId() : window->winId());
}

// isVisible is true as soon as Qt has been told to show the window; only the exposed QWindow tells
// that there is something on the screen to read.
bool Exposed(const QWidget* window) {
    return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

// Null while the live page is not up; the steps answer that with kWait rather than a failure.
RealMonitor* Page() {
    RealMonitor* page = ProgramDriver::ShownLivePage();
    return page && page->isVisible() ? page : nullptr;
}

// Whether the grid is in its own window on the screen (on) or back in the main window (off).
bool GridInScreenMode(RealMonitor* page, bool on) {
    // The grid is one widget that is either a window itself or a child in the main window, so
    // isWindow tells the two apart. Going on also needs the exposure, as the mode can be set
    // before the new window is up.
    QWidget* grid = page->VideoWindow();
    return on ? grid->isWindow() && Exposed(grid) : !grid->isWindow();
}

// A child of the driver, so the lambdas that hold this stay valid as long as the driver does.
class XServerSteps : public QObject {
public:
    explicit XServerSteps(ProgramDriver* driver) : QObject(driver), m_driver(driver) {
        driver->AddStep("x-window", [this](const QString& arg, QString* why) { return XWindow(arg, why); });
        driver->AddStep("x-above", [this](const QString& arg, QString* why) { return XAbove(arg, why); });
        driver->AddStep("ptz-pad", [this](const QString& arg, QString* why) { return PtzPad(arg, why); });
        driver->AddStep("stay-on-top", [this](const QString&, QString* why) { return StayOnTop(true, why); });
        driver->AddStep("leave-stay-on-top",
                        [this](const QString&, QString* why) { return StayOnTop(false, why); });
        driver->AddStep("tour-on", [this](const QString&, QString* why) { return TourOn(why); });
        driver->AddStep("exit-tour-ask", [this](const QString&, QString* why) { return ExitTourAsk(why); });
        driver->AddStep("tour-off", [this](const QString&, QString* why) { return TourOff(why); });
    }

private:
    // For final outcomes only: a kWait passed through here would clear the counters and the step
    // would begin again at each ask.
    Outcome Finish(Outcome outcome) {
        m_phase = 0;
        m_settled = 0;
        return outcome;
    }

    Outcome XWindow(const QString& argument, QString* why) {
        const QString name = argument.section(QLatin1Char('/'), 0, 0);
        // Takes all after the first slash, so "Main/a/b" gives the file "a/b", which the check
        // below refuses instead of dropping "/b".
        const QString file = argument.section(QLatin1Char('/'), 1);
        if (name.isEmpty() || file.contains(QLatin1Char('/')) || file.startsWith(QLatin1Char('.'))) {
            *why = QStringLiteral("x-window needs NAME or NAME/FILE with a plain file name");
            return Finish(Outcome::kFail);
        }
        QWidget* window = ShownTopLevel(name);
        if (!window || !Exposed(window)) {
            // The count starts over when the window goes away, so the asks that count are
            // consecutive ones with the window exposed.
            m_settled = 0;
            return Outcome::kWait;
        }
        // Asks one to four wait; the fifth reads the window.
        if (++m_settled < kSettleAsks)
            return Outcome::kWait;
        const xserver::WindowFacts facts = xserver::Facts(XId(window));
        if (!facts.found) {
            *why = QStringLiteral("the X server does not know %1's window").arg(name);
            return Finish(Outcome::kFail);
        }
        // In the window's own coordinates: an unshaped window of 300x200 prints 300x200+0+0
        // wherever it stands.
        const QRect shape = facts.shape.boundingRect();
        const QString frame = facts.frameKnown ? QStringLiteral("%1,%2,%3,%4")
                                                     .arg(facts.frame.left())
                                                     .arg(facts.frame.top())
                                                     .arg(facts.frame.right())
                                                     .arg(facts.frame.bottom())
                                               : QStringLiteral("none");
        // The four texts go in with one arg call, which fills %1 to %4; each later arg then takes
        // the lowest number left, so the order of the calls is the order of %5, %6 and %7.
        m_driver->Report(
            QStringLiteral("x-window: %1 at %2%3 shape %4 (%5 of %6 pixels) frame %7")
                .arg(name, xserver::RectText(facts.geometry),
                     facts.viewable ? QString() : QStringLiteral(" unmapped"),
                     (facts.shaped ? QStringLiteral("shaped ") : QString()) + xserver::RectText(shape))
                .arg(xserver::Area(facts.shape))
                .arg(qint64(facts.geometry.width()) * facts.geometry.height())
                .arg(frame));
        if (!file.isEmpty()) {
            QScreen* screen = QGuiApplication::primaryScreen();
            // Clipped because the server refuses an image that reaches past the root window. A
            // 300x200 window at (5, 40) grows to 324x224 at (-7, 28) and is cut to 317x224 at (0,
            // 28), the corner printed below.
            const QRect area = facts.geometry.adjusted(-kAround, -kAround, kAround, kAround) &
                               (screen ? screen->geometry() : facts.geometry);
            const QImage pixels = xserver::ScreenPixels(area);
            if (pixels.isNull()) {
                *why = QStringLiteral("the X server gave no pixels of the screen");
                return Finish(Outcome::kFail);
            }
            if (!m_driver->SaveShot(QPixmap::fromImage(pixels), file, why))
                return Finish(Outcome::kFail);
            m_driver->Report(QStringLiteral("x-window: %1 pixels %2.png from (%3, %4)")
                                 .arg(name, file)
                                 .arg(area.x())
                                 .arg(area.y()));
        }
        return Finish(Outcome::kDone);
    }

    Outcome XAbove(const QString& argument, QString* why) {
        const QString upperName = argument.section(QLatin1Char('/'), 0, 0);
        const QString lowerName = argument.section(QLatin1Char('/'), 1);
        if (upperName.isEmpty() || lowerName.isEmpty()) {
            *why = QStringLiteral("x-above needs UPPER/LOWER");
            return Finish(Outcome::kFail);
        }
        // Unlike x-window, a widget that is not shown fails the step at once, also during the
        // settling asks.
        QWidget* upper = ShownWidget(upperName);
        QWidget* lower = ShownWidget(lowerName);
        if (!upper || !lower) {
            *why = QStringLiteral("%1 is not shown").arg(upper ? lowerName : upperName);
            return Finish(Outcome::kFail);
        }
        // Window managers restack a moment after a window maps or is raised: a few turns of
        // the event loop first.
        if (++m_settled < kSettleAsks)
            return Outcome::kWait;
        // The widgets may lie deep inside their windows; it is the top-level windows that are
        // compared. Two widgets of one window get equal places, which prints "no".
        const uint32_t upperId = XId(upper->window());
        const uint32_t lowerId = XId(lower->window());
        const int upperPlace = xserver::StackingPlace(upperId);
        const int lowerPlace = xserver::StackingPlace(lowerId);
        // A window being made again (new window flags) is asked for again until it is there.
        if (upperPlace < 0 || lowerPlace < 0)
            return Outcome::kWait;
        // Asked apart from the places, since a window that is not mapped keeps its place in the
        // stacking order.
        const auto state = [](uint32_t id) {
            return xserver::Facts(id).viewable ? QStringLiteral("viewable") : QStringLiteral("hidden");
        };
        m_driver->Report(QStringLiteral("x-above: %1 over %2: %3 (places %4 and %5; %1 %6, %2 %7)")
                             .arg(upperName, lowerName,
                                  upperPlace > lowerPlace ? QStringLiteral("yes") : QStringLiteral("no"))
                             .arg(upperPlace)
                             .arg(lowerPlace)
                             .arg(state(upperId), state(lowerId)));
        return Finish(Outcome::kDone);
    }

    // Works in two phases, the click and then the wait for its effect, so that the button is
    // pressed once at most.
    Outcome PtzPad(const QString& argument, QString* why) {
        if (argument != QLatin1String("on") && argument != QLatin1String("off")) {
            *why = QStringLiteral("ptz-pad takes on or off, not \"%1\"").arg(argument);
            return Finish(Outcome::kFail);
        }
        const bool on = argument == QLatin1String("on");
        RealMonitor* page = Page();
        if (!page)
            return Outcome::kWait;
        PTZBtns* pad = page->PtzPad();
        // Comes before the button is looked at: in phase 1 a second click could undo the first
        // while the pad is still on its way.
        if (m_phase == 1)
            return pad->isVisible() == on ? Finish(Outcome::kDone) : Outcome::kWait;
        auto* button = page->BottomBar()->findChild<QPushButton*>(QStringLiteral("btnPtz"));
        if (!button || !button->isEnabled())
            return Outcome::kWait;
        // With the pad already as asked nothing is clicked, and the next ask finds the step done.
        if (pad->isVisible() != on)
            button->click();
        m_phase = 1;
        return Outcome::kWait;
    }

    // Needs no phase, because the page's own mode tells how far it is: while the mode is not as
    // asked the change is requested, afterwards only the grid's window is waited for.
    Outcome StayOnTop(bool on, QString* why) {
        Q_UNUSED(why);
        RealMonitor* page = Page();
        if (!page)
            return Outcome::kWait;
        if (page->IsTopMode() == on)
            return GridInScreenMode(page, on) ? Finish(Outcome::kDone) : Outcome::kWait;
        if (on)
            page->OnMenuCommand(LiveMenuRules::kTopOn);  // as the window menu's entry does
        else
            page->ExitFullScreenMode();  // as Escape does
        return Outcome::kWait;
    }

    Outcome TourOn(QString* why) {
        Q_UNUSED(why);
        RealMonitor* page = Page();
        if (!page)
            return Outcome::kWait;
        // Phases below 2 belong to BeginTour, which keeps its place through the pointer; 2 marks
        // that it is through, so it is not called again and the later asks only check the result.
        if (m_phase < 2) {
            if (driversteps::BeginTour(page, 1, &m_phase))
                m_phase = 2;
            return Outcome::kWait;
        }
        // All of these must hold together: the settings dialog closed, the tour running and the
        // page in top mode. The grid's own window is checked after them.
        const bool running = !page->TourDialog()->isVisible() && page->IsTouring() && page->IsTopMode();
        return running && GridInScreenMode(page, true) ? Finish(Outcome::kDone) : Outcome::kWait;
    }

    Outcome ExitTourAsk(QString* why) {
        RealMonitor* page = Page();
        if (!page)
            return Outcome::kWait;
        if (m_phase == 0) {
            // Checked in the first phase only, before the question is asked for; after that the
            // step just waits for the dialog.
            if (!page->IsTouring()) {
                *why = QStringLiteral("no tour runs");
                return Finish(Outcome::kFail);
            }
            // Modal: from the event loop after the step, as Escape in the tour's screen asks.
            QTimer::singleShot(0, page, [page] { page->ExitTourMode(); });
            // Keeps later asks from queueing the question a second time. The posted call has the
            // page as its context, so it is dropped if the page is destroyed first.
            m_phase = 1;
            return Outcome::kWait;
        }
        // Done with the question still open, so the steps that follow run while it is on the
        // screen.
        return Exposed(page->ExitTourDialog()) ? Finish(Outcome::kDone) : Outcome::kWait;
    }

    Outcome TourOff(QString* why) {
        Q_UNUSED(why);
        RealMonitor* page = Page();
        if (!page)
            return Outcome::kWait;
        // No tour running is no failure here: the step then only waits until the grid is back.
        if (page->IsTouring())
            page->StopTour();
        return !page->IsTopMode() && GridInScreenMode(page, false) ? Finish(Outcome::kDone) : Outcome::kWait;
    }

    ProgramDriver* m_driver;
    // What a value means is up to the step that runs; 0 is the start for each.
    int m_phase = 0;
    // Asks counted so far towards kSettleAsks.
    int m_settled = 0;
};

}  // namespace

// Not a leak: the constructor makes the driver the parent, which deletes the object with itself.
void AddXServerSteps(ProgramDriver* driver) {
    new XServerSteps(driver);
}
