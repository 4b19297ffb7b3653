/*
 * Drives the running program through a script of named steps, all from one timer on the GUI
 * thread. Parse turns the script into steps, Start arms the timer, and each Tick tries the current
 * step once: its function looks at the widgets, perhaps clicks something, and answers done, wait
 * or fail at once instead of blocking. A waiting step is tried again until its time limit; a
 * failed one stops the script and ends the event loop with its own exit code. Members such as the
 * playing window and the click times carry state between tries and between steps, so cell-shot
 * depends on play-first-channel and device-config on monitor.
 */
#include "ProgramDriver.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ShotFile.h"
#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/QCommon.h"
#include "MainFrame/MainFrame.h"
#include "MainFrame/OperatePlatform/AppListView.h"
#include "MainFrame/OperatePlatform/ModuleItem.h"
#include "MainFrame/OperatePlatform/OperatePlatform.h"
#include "Monitor/DeferredDeviceConfigPage.h"
#include "Monitor/Monitor.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"

namespace {

// Pause between two tries of the current step; times the steps print are therefore only as fine as
// one such pause.
constexpr int kTickMs = 20;
// Handed to QCoreApplication::exit when a step fails, so exec() returns it instead of the usual 0.
constexpr int kFailureExitCode = 3;

// An empty list covers both a missing window and a workbench not filled yet, which lets callers
// simply wait on an empty result.
QList<ModuleItem*> Tiles(const MainFrame* window)
{
    QList<ModuleItem*> tiles;
    if (!window || !window->Workbench() || !window->Workbench()->AppList())
        return tiles;
    for (QGraphicsItem* item : window->Workbench()->AppList()->ItemList()) {
        // The scene list holds general graphics items, so whatever is not a ModuleItem is passed
        // over.
        if (auto* tile = dynamic_cast<ModuleItem*>(item))
            tiles.append(tile);
    }
    return tiles;
}

// Reads only the top-level rows; departments nested below others are not listed. A null model
// gives an empty list.
QStringList Departments(const QAbstractItemModel* model)
{
    QStringList names;
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QModelIndex at = model->index(row, 0);
        if (at.data(RoleNodeType).toInt() == NodeGroup)
            names << at.data(RoleName).toString();
    }
    // Sorted so that the printed line does not depend on the order in which the rows arrived.
    names.sort();
    return names;
}

// Whether a channel row plays at a double-click without asking a person: online with the live
// right, its stream neither under a key of the user's nor under the device's password.
bool PlaysWithoutPrompt(const QModelIndex& row)
{
    const int64_t id = row.data(RoleId).toLongLong();
    return row.data(RoleOnlineReal).toInt() > 0 && !QCommon::IsSupportTCM(id) &&
           !QCommon::IsDeviceEncryptMode(row.data(RoleSerial).toString());
}

// The first channel row, depth first, that plays without a prompt.
QModelIndex FirstPlayableChannel(const QAbstractItemModel* model, const QModelIndex& parent = {})
{
    // The null test stands in the loop condition, so a tree without a model yet simply gives an
    // invalid index.
    for (int row = 0; model && row < model->rowCount(parent); ++row) {
        const QModelIndex at = model->index(row, 0, parent);
        if (at.data(RoleNodeType).toInt() == NodeChannel) {
            if (PlaysWithoutPrompt(at))
                return at;
            // A channel that would prompt is skipped without looking below it; the search goes on
            // with its next sibling.
            continue;
        }
        // Walks the model, not the view, so a channel inside a closed branch can be found too; the
        // caller has to check that the row is on view.
        const QModelIndex below = FirstPlayableChannel(model, at);
        if (below.isValid())
            return below;
    }
    return {};
}

// Share of sampled pixels clearly away from grey: a cell still showing its grey state picture
// has almost none, a camera picture many.
double ColouredShare(const QImage& picture)
{
    int coloured = 0;
    int total = 0;
    // Every fourth pixel both ways is enough for a share and keeps a try short: 640 x 480 gives
    // 160 x 120 = 19200 samples.
    for (int y = 0; y < picture.height(); y += 4) {
        for (int x = 0; x < picture.width(); x += 4) {
            const QColor c = picture.pixelColor(x, y);
            ++total;
            // Counts a pixel when its channels differ or its red is far from mid grey.
            // (120,125,130) differs by 5 and 5 with red 8 off 128, so it is grey; (120,150,130)
            // differs by 30 and counts; (200,200,200) counts too, being 72 off 128.
            if (std::abs(c.red() - c.green()) > 12 || std::abs(c.green() - c.blue()) > 12 ||
                std::abs(c.red() - 128) > 40)
                ++coloured;
        }
    }
    // A null or empty picture has no samples and gives 0.0, so callers treat it like a cell
    // without a picture.
    return total ? double(coloured) / total : 0.0;
}

// Delivers the event synchronously: the target's handlers have run when this returns. The point is
// in the target's own coordinates.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& at)
{
    // The buttons argument is the state after the event, hence no button held on a release and the
    // left one held on a press or double-click.
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

ProgramDriver::ProgramDriver(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    // Click and show times are all read from this one clock, so they can be subtracted from each
    // other.
    m_clock.start();
    // Created here but started only by Start, so no step runs before a script is set.
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &ProgramDriver::Tick);

    // The functions capture this and live in the driver's own map, so they cannot outlast it.
    // Steps that need no argument drop it here.
    AddStep("sign-in-window", [this](const QString&, QString* why) { return SignInWindow(why); });
    AddStep("sign-in", [this](const QString&, QString* why) { return SignIn(why); });
    AddStep("main-window", [this](const QString&, QString* why) { return MainWindow(why); });
    AddStep("tiles", [this](const QString&, QString* why) { return Tiles(why); });
    AddStep("monitor", [this](const QString&, QString* why) { return Monitor(why); });
    AddStep("device-config", [this](const QString&, QString* why) { return DeviceConfigPage(why); });
    AddStep("play-first-channel", [this](const QString&, QString* why) { return PlayFirstChannel(why); });
    AddStep("cell-shot", [this](const QString& name, QString* why) { return CellShot(name, why); });
    AddStep("full-screen", [this](const QString&, QString* why) { return FullScreen(true, why); });
    AddStep("leave-full-screen", [this](const QString&, QString* why) { return FullScreen(false, why); });
    AddStep("screen-shot", [this](const QString& name, QString* why) { return ScreenShot(name, why); });
    AddStep("shot", [this](const QString& name, QString* why) { return Shot(name, why); });
    AddStep("quit", [this](const QString&, QString* why) { return Quit(why); });
}

ProgramDriver::~ProgramDriver()
{
    // qApp is null once the application object is gone, and a driver may be destroyed after it.
    if (qApp)
        qApp->removeEventFilter(this);
}

// Checks the whole script before anything runs, so a misspelt last step is reported at the start.
// On false, error is set and steps may hold the items read before the bad one.
bool ProgramDriver::Parse(const QString& script, std::vector<Step>* steps, QString* error) const
{
    steps->clear();
    for (const QString& item : script.split(QLatin1Char(','))) {
        Step step;
        step.name = item.section(QLatin1Char(':'), 0, 0).trimmed();
        // Takes all that follows the first colon, further colons included: "disk-free:500:gone"
        // gives the name disk-free and the argument "500:gone". A comma cannot be part of an
        // argument, since the script is split on commas first.
        step.argument = item.section(QLatin1Char(':'), 1).trimmed();
        if (step.name.isEmpty()) {
            *error = QStringLiteral("an empty step in \"%1\"").arg(script);
            return false;
        }
        // Steps have to be registered before Parse. Tick looks functions up with operator[], which
        // would insert an empty function for an unknown name, and calling that throws.
        if (m_functions.count(step.name) == 0) {
            *error = QStringLiteral("unknown step \"%1\"").arg(step.name);
            return false;
        }
        // The argument becomes a file name in the shots folder, so an empty one, one with a slash
        // such as "a/b", or one with a leading dot is refused here.
        if ((step.name == QLatin1String("shot") || step.name == QLatin1String("cell-shot")) &&
            (step.argument.isEmpty() || step.argument.contains(QLatin1Char('/')) || step.argument.startsWith('.'))) {
            *error = QStringLiteral("a shot needs a plain file name: \"%1\"").arg(item);
            return false;
        }
        steps->push_back(step);
    }
    return true;
}

QList<ModuleItem*> ProgramDriver::WorkbenchTiles(const MainFrame* window)
{
    // The leading :: picks the free function; inside the class the plain name means the step of
    // the same name.
    return ::Tiles(window);
}

void ProgramDriver::AddStep(const QString& name, StepFunction function)
{
    // Registering a name a second time replaces the earlier function.
    m_functions[name] = std::move(function);
}

void ProgramDriver::Start(std::vector<Step> steps)
{
    m_steps = std::move(steps);
    m_next = 0;
    m_failed = false;
    m_started = true;
    // The first step's time limit counts from here, not from the driver's construction.
    m_stepClock.start();
    // Installed on the application object, the filter sees the events of all widgets, including a
    // main window that does not exist yet.
    if (qApp)
        qApp->installEventFilter(this);
    m_timer->start();
    emit Started();
}

// Gives -1 when nothing was clicked or the window has not shown since the click. With a click at
// 4200 and the window shown at 5650 the result is 1450.
qint64 ProgramDriver::SignInToMainWindowMs() const
{
    return m_clickedAt >= 0 && m_mainShownAt >= m_clickedAt ? m_mainShownAt - m_clickedAt : -1;
}

// Hidden windows are passed over, so a null result means "not on show now" and steps can wait on
// it.
QWidget* ProgramDriver::ShownWindow(const QString& objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == objectName && widget->isVisible())
            return widget;
    }
    return nullptr;
}

bool ProgramDriver::eventFilter(QObject* watched, QEvent* event)
{
    // Only the first show is kept: once the time is set, hiding and showing the window again
    // leaves it alone until SignIn resets it. isWidgetType comes before the static_cast because
    // the filter also receives events of objects that are not widgets.
    if (event->type() == QEvent::Show && m_mainShownAt < 0 && watched->isWidgetType() &&
        watched->objectName() == QLatin1String("MainFrame") && static_cast<QWidget*>(watched)->isWindow())
        m_mainShownAt = m_clock.elapsed();
    // The event is only watched, never swallowed; the base class lets it go on to its receiver.
    return QObject::eventFilter(watched, event);
}

void ProgramDriver::Say(const QString& line) const
{
    std::printf("driver: %s\n", line.toUtf8().constData());
    // Output to a pipe is buffered in blocks; flushing lets a reader follow the steps as they
    // happen.
    std::fflush(stdout);
}

void ProgramDriver::Tick()
{
    if (m_failed || m_next >= m_steps.size()) {
        m_timer->stop();
        return;
    }
    // This reference points into m_steps, so a step function must not replace the list while it
    // runs.
    const Step& step = m_steps[m_next];
    const QString shown = step.argument.isEmpty() ? step.name : step.name + QLatin1Char(':') + step.argument;
    QString why;
    const Outcome outcome = m_functions[step.name](step.argument, &why);
    // The limit is tested after the try, so a step gets at least one try, and one that finishes
    // late still counts as done.
    if (outcome == Outcome::kWait && m_stepClock.elapsed() <= m_options.stepTimeoutMs)
        return;
    if (outcome == Outcome::kDone) {
        Say(shown + QStringLiteral(" done"));
        ++m_next;
        // Each step gets the full time limit. The next one runs on a later tick, which gives the
        // event loop a turn between two steps.
        m_stepClock.restart();
        if (m_next >= m_steps.size()) {
            m_timer->stop();
            Say(QStringLiteral("all steps done"));
        }
        return;
    }
    if (outcome == Outcome::kWait) {
        // A step may say what it still waits for.
        why = QStringLiteral("not done after %1 ms").arg(m_options.stepTimeoutMs) +
              (why.isEmpty() ? QString() : QStringLiteral(" (waiting for %1)").arg(why));
    }
    Say(shown + QStringLiteral(" failed: ") + why);
    m_failed = true;
    // Stopped before the windows are closed, so no further tick can run while they go down.
    m_timer->stop();
    // Whatever is up ends: the modal sign-in window first, then the program's event loop.
    if (QWidget* login = ShownWindow(QStringLiteral("LoginDlg")))
        login->close();
    QCoreApplication::exit(kFailureExitCode);
}

// ---- Steps ----

ProgramDriver::Outcome ProgramDriver::SignInWindow(QString* /*why*/)
{
    QWidget* login = ShownWindow(QStringLiteral("LoginDlg"));
    // Visible alone is not enough: isExposed tells that the window system really shows the window,
    // and the handle exists only once the native window is made.
    return login && login->windowHandle() && login->windowHandle()->isExposed() ? Outcome::kDone : Outcome::kWait;
}

ProgramDriver::Outcome ProgramDriver::SignIn(QString* why)
{
    QWidget* login = ShownWindow(QStringLiteral("LoginDlg"));
    // No sign-in window but a main window means the sign-in is already over. With neither on show
    // the program is still starting, and the step waits.
    if (!login && ShownWindow(QStringLiteral("MainFrame"))) {
        Say(QStringLiteral("signed in by itself (remembered login); nothing typed"));
        return Outcome::kDone;
    }
    if (!login)
        return Outcome::kWait;
    auto* pages = login->findChild<QStackedWidget*>(QStringLiteral("stkLogin"));
    auto* user = login->findChild<QLineEdit*>(QStringLiteral("leUser"));
    auto* password = login->findChild<QLineEdit*>(QStringLiteral("lePwd"));
    auto* button = login->findChild<QPushButton*>(QStringLiteral("btnLogin"));
    auto* autoLogin = login->findChild<QCheckBox*>(QStringLiteral("cbAutoLogin"));
    // The auto-login box is left out of this test, so a form without it can still be used.
    if (!pages || !user || !password || !button) {
        *why = QStringLiteral("the sign-in form has no account, password or Login control");
        return Outcome::kFail;
    }
    // Only page 0 of the stack is the form; while another page is up, nothing is typed.
    if (pages->currentIndex() != 0)
        return Outcome::kWait;
    if (m_options.account.isEmpty() || m_options.password.isEmpty()) {
        *why = QStringLiteral("no account or password given");
        return Outcome::kFail;
    }
    user->setText(m_options.account);
    password->setText(m_options.password);
    // The box is only ever ticked; without the option it stays as the form has it.
    if (autoLogin && m_options.autoLogin)
        autoLogin->setChecked(true);
    // Asked after the fields are filled, as their text may decide it. While the button is
    // disabled, the next try writes the same texts again.
    if (!button->isEnabled())
        return Outcome::kWait;
    // Both times are set before the click because click() runs its handlers at once, and the main
    // window could show before it returns. Resetting the show time makes the filter record the
    // show that follows this click.
    m_clickedAt = m_clock.elapsed();
    m_mainShownAt = -1;
    button->click();
    return Outcome::kDone;
}

ProgramDriver::Outcome ProgramDriver::MainWindow(QString* /*why*/)
{
    QWidget* window = ShownWindow(QStringLiteral("MainFrame"));
    // The recorded show time is needed as well, since the duration printed below is worked out
    // from it.
    if (!window || m_mainShownAt < 0)
        return Outcome::kWait;
    // The offscreen platform is let through without exposure; elsewhere a window not yet exposed
    // keeps the step waiting.
    if (window->windowHandle() && !window->windowHandle()->isExposed() &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        return Outcome::kWait;
    const qint64 ms = SignInToMainWindowMs();
    if (ms >= 0)
        Say(QStringLiteral("sign-in click to main window shown ms: %1").arg(ms));
    else
        Say(QStringLiteral("main window shown without a click (signed in by itself)"));
    return Outcome::kDone;
}

ProgramDriver::Outcome ProgramDriver::Tiles(QString* /*why*/)
{
    auto* window = qobject_cast<MainFrame*>(ShownWindow(QStringLiteral("MainFrame")));
    // A missing main window arrives here as null and yields an empty list, so it needs no test of
    // its own.
    const QList<ModuleItem*> tiles = ::Tiles(window);
    if (tiles.isEmpty())
        return Outcome::kWait;
    QStringList names;
    for (ModuleItem* tile : tiles)
        names << tile->AppInfo().strAppName;
    Say(QStringLiteral("tiles: ") + names.join(QStringLiteral(", ")));
    return Outcome::kDone;
}

ProgramDriver::Outcome ProgramDriver::DeviceConfigPage(QString* why)
{
    auto* window = qobject_cast<MainFrame*>(ShownWindow(QStringLiteral("MainFrame")));
    ::Monitor* monitor = window ? window->MonitorPage() : nullptr;
    // Fails at once instead of waiting: this step does not open the monitor page, so waiting would
    // only use up the time limit.
    if (!monitor || !monitor->isVisible()) {
        *why = QStringLiteral("the monitor page is not open (monitor first)");
        return Outcome::kFail;
    }
    // The step is tried many times but the button is pressed once; the flag carries that from try
    // to try.
    if (!m_deviceConfigClicked) {
        monitor->Button(::Monitor::kDeviceConfig)->click();
        m_deviceConfigClicked = true;
    }
    auto* place = monitor->findChild<DeferredDeviceConfigPage*>();
    if (!place) {
        *why = QStringLiteral("no device-configuration place");
        return Outcome::kFail;
    }
    // The place may be visible before the page in it is made, so both are asked for, and the
    // page's own widget must be visible too.
    if (!place->isVisible() || !place->Page() || !place->Page()->PageWidget()->isVisible())
        return Outcome::kWait;
    Say(QStringLiteral("device-configuration page made"));
    return Outcome::kDone;
}

ProgramDriver::Outcome ProgramDriver::Monitor(QString* why)
{
    auto* window = qobject_cast<MainFrame*>(ShownWindow(QStringLiteral("MainFrame")));
    if (!window)
        return Outcome::kWait;
    ::Monitor* monitor = window->MonitorPage();
    // The first part, finding and clicking the tile, runs until it has succeeded once; later tries
    // only watch the page load.
    if (!m_monitorClicked) {
        for (ModuleItem* tile : ::Tiles(window)) {
            // The tile is recognised by its application id, not by its name, which may depend on
            // the language.
            if (tile->AppInfo().strAppId.toInt() == 1) {
                tile->ClickAt(tile->boundingRect().center());
                m_monitorClicked = true;
                break;
            }
        }
        // The tiles may not be there yet; the flag stays unset, so the next try looks again.
        if (!m_monitorClicked)
            return Outcome::kWait;
    }
    // A failed load is reported straight away with its reason instead of running into the time
    // limit.
    if (monitor && monitor->RefreshState() == ::Monitor::kStateFailed) {
        *why = QStringLiteral("the monitor page did not load");
        return Outcome::kFail;
    }
    if (!monitor || !monitor->isVisible() || monitor->RefreshState() != ::Monitor::kStateLoaded)
        return Outcome::kWait;
    if (const QAbstractItemView* tree = ShownTree(monitor)) {
        const QStringList departments = Departments(tree->model());
        // The tree is shown before its rows come in, so an empty one means wait.
        if (departments.isEmpty())
            return Outcome::kWait;
        Say(QStringLiteral("live tree: ") + departments.join(QStringLiteral(", ")));
        return Outcome::kDone;
    }
    return Outcome::kWait;
}

ProgramDriver::Outcome ProgramDriver::Shot(const QString& name, QString* why)
{
    QWidget* window = ShownWindow(QStringLiteral("MainFrame"));
    // Falls back to the sign-in window, so the same step works before and after sign-in.
    if (!window)
        window = ShownWindow(QStringLiteral("LoginDlg"));
    if (!window)
        return Outcome::kWait;
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    // On a display the picture is read from the screen, so a window that is not exposed would give
    // pixels that are not its own.
    if (!offscreen && (!window->windowHandle() || !window->windowHandle()->isExposed()))
        return Outcome::kWait;
    // On a real display the screen's pixels of the window (web views included); offscreen
    // there is no screen to read, and the window paints itself into the picture.
    QPixmap picture;
    if (!offscreen && window->screen())
        picture = window->screen()->grabWindow(window->winId());
    // Also the way out on a display when the screen grab gives nothing.
    if (picture.isNull())
        picture = window->grab();
    if (picture.isNull()) {
        *why = QStringLiteral("the window gave no picture");
        return Outcome::kFail;
    }
    return SavePicture(picture, name, why) ? Outcome::kDone : Outcome::kFail;
}

// Works by asking and then watching: a try that finds the wrong state requests the change and
// returns kWait, and a later try confirms it.
ProgramDriver::Outcome ProgramDriver::FullScreen(bool on, QString* why)
{
    RealMonitor* page = LivePage();
    if (!page || !page->isVisible()) {
        // Going to full screen may wait for the live view to appear; leaving it without a live
        // view has nothing to act on and fails.
        if (!on)
            *why = QStringLiteral("the live view is not shown");
        return on ? Outcome::kWait : Outcome::kFail;
    }
    if (page->IsFullScreen() == on) {
        // Full screen is reached once the grid's own window is on the screen.
        QWidget* grid = page->VideoWindow()->window();
        // For leaving, the page's own state is enough; the window is checked only when entering.
        const bool shown = !on || (grid->isVisible() && grid->windowHandle() && grid->windowHandle()->isExposed());
        return shown ? Outcome::kDone : Outcome::kWait;
    }
    if (on)
        page->OnMenuCommand(LiveMenuRules::kFullScreen);  // as the window menu's entry does
    else
        page->ExitFullScreenMode();  // as Escape does
    return Outcome::kWait;
}

ProgramDriver::Outcome ProgramDriver::ScreenShot(const QString& name, QString* why)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window id 0 stands for the whole screen, so other programs' windows are in the picture too.
    // A missing screen ends in the same failure as an empty grab.
    const QPixmap picture = screen ? screen->grabWindow(0) : QPixmap();
    if (picture.isNull()) {
        *why = QStringLiteral("the screen gave no picture");
        return Outcome::kFail;
    }
    return SavePicture(picture, name, why) ? Outcome::kDone : Outcome::kFail;
}

bool ProgramDriver::SavePicture(const QPixmap& picture, const QString& name, QString* why) const
{
    if (m_options.shotsFolder.isEmpty()) {
        *why = QStringLiteral("no shots folder given");
        return false;
    }
    if (!QDir().mkpath(m_options.shotsFolder)) {
        *why = QStringLiteral("cannot make %1").arg(m_options.shotsFolder);
        return false;
    }
    // Used for the messages only; ShotFile::Save gets the folder and the bare name separately.
    const QString path = QDir(m_options.shotsFolder).filePath(name + QStringLiteral(".png"));
    // The PNG is built in memory first, so an encoding failure leaves nothing in the folder.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        *why = QStringLiteral("cannot make the picture for %1").arg(path);
        return false;
    }
    // The shots folder is the person's choice, maybe a shared one: the picture is made new there.
    std::string failure;
    // encodeName turns the names into the file system's own encoding, which the plain strings here
    // need for names outside ASCII.
    if (!ShotFile::Save(QFile::encodeName(m_options.shotsFolder).toStdString(), QFile::encodeName(name).toStdString(),
                        png.constData(), static_cast<size_t>(png.size()), &failure)) {
        *why = QString::fromLocal8Bit(failure.c_str());
        return false;
    }
    Say(QStringLiteral("saved %1 (%2 x %3)").arg(path).arg(picture.width()).arg(picture.height()));
    return true;
}

// Null until the main window is shown and its monitor page holds a live view; callers test for it
// before use.
RealMonitor* ProgramDriver::LivePage()
{
    auto* window = qobject_cast<MainFrame*>(ShownWindow(QStringLiteral("MainFrame")));
    if (!window || !window->MonitorPage())
        return nullptr;
    return dynamic_cast<RealMonitor*>(window->MonitorPage()->GetRealMonitor());
}

// A null image means that no cell can be seen now. ColouredShare then gives 0, so the callers go
// on waiting.
QImage ProgramDriver::PlayingCellPicture() const
{
    RealMonitor* page = LivePage();
    QSinglePlayMnger* cell = page ? page->VideoWindow()->Manager()->Cell(m_playingWindow) : nullptr;
    QWidget* surface = cell ? cell->GetDrawWnd() : nullptr;
    if (!surface || !surface->isVisible())
        return QImage();
    // On a display the screen's pixels where the cell is; offscreen the cell paints itself.
    QWidget* window = surface->window();
    if (QGuiApplication::platformName() != QLatin1String("offscreen") && window->windowHandle() &&
        window->windowHandle()->isExposed() && window->screen()) {
        // grabWindow takes its offset relative to the window, so the cell's corner is mapped to
        // the top-level window and not to the screen.
        const QPoint at = surface->mapTo(window, QPoint(0, 0));
        const QPixmap screen =
            window->screen()->grabWindow(window->winId(), at.x(), at.y(), surface->width(), surface->height());
        if (!screen.isNull())
            return screen.toImage();
    }
    return surface->grab().toImage();
}

// Runs in two phases told apart by m_playingWindow: while it is negative the step looks for a
// channel and double-clicks it, afterwards it only watches that window.
ProgramDriver::Outcome ProgramDriver::PlayFirstChannel(QString* why)
{
    RealMonitor* page = LivePage();
    if (!page || !page->isVisible())
        return Outcome::kWait;
    QVideoWindow* video = page->VideoWindow();
    if (m_playingWindow < 0) {
        QAbstractItemView* tree = ShownTree(page);
        if (!tree)
            return Outcome::kWait;
        // The departments' channels come in after the departments: until one that plays is
        // in, the step waits (its time limit then says what for).
        const QModelIndex row = FirstPlayableChannel(tree->model());
        if (!row.isValid()) {
            *why = QStringLiteral("a channel in the live tree that can play");
            return Outcome::kWait;
        }
        tree->scrollTo(row);
        const QRect rect = tree->visualRect(row);
        // The row may have no rectangle, or lie outside the viewport until the scroll takes
        // effect; clicking then would hit another row, so the next try looks again.
        if (!rect.isValid() || !tree->viewport()->rect().contains(rect.center()))
            return Outcome::kWait;
        // The tree plays the row under the pointer, so the pointer goes there first.
        const QPoint at = rect.center();
        QCursor::setPos(tree->viewport()->mapToGlobal(at));
        // Read before the clicks, while the selection is still the one the channel will be played
        // in. Setting it also ends the first phase, so the double-click is sent once.
        m_playingWindow = video->GetSelectedWnd();
        m_playingChannel = row.data(RoleName).toString();
        m_doubleClickedAt = m_clock.elapsed();
        QWidget* viewport = tree->viewport();
        // The same four events a real double-click produces, in the same order; the view's own
        // handling relies on the second press arriving as a double-click.
        SendMouse(viewport, QEvent::MouseButtonPress, at);
        SendMouse(viewport, QEvent::MouseButtonRelease, at);
        SendMouse(viewport, QEvent::MouseButtonDblClick, at);
        SendMouse(viewport, QEvent::MouseButtonRelease, at);
        return Outcome::kWait;
    }
    const int state = video->GetVideoState(m_playingWindow);
    // These cell states end the step at once; any other state but 1 counts as still on its way.
    if (state == 4 || state == 12 || state == 13 || state == 14 || state == 17) {
        *why = QStringLiteral("%1 did not play (cell state %2)").arg(m_playingChannel).arg(state);
        return Outcome::kFail;
    }
    // State 1 alone is not enough, as the cell may still show its grey picture. At least a fifth
    // of the samples must be coloured: of 19200 samples, 3840.
    if (state != 1 || ColouredShare(PlayingCellPicture()) < 0.2)
        return Outcome::kWait;
    Say(QStringLiteral("playing %1 in window %2, first picture after ms: %3")
            .arg(m_playingChannel)
            .arg(m_playingWindow)
            .arg(m_clock.elapsed() - m_doubleClickedAt));
    return Outcome::kDone;
}

ProgramDriver::Outcome ProgramDriver::CellShot(const QString& name, QString* why)
{
    // Only play-first-channel sets the window, so waiting here could not help.
    if (m_playingWindow < 0) {
        *why = QStringLiteral("no cell plays (play-first-channel first)");
        return Outcome::kFail;
    }
    const QImage picture = PlayingCellPicture();
    if (picture.isNull() || ColouredShare(picture) < 0.2)
        return Outcome::kWait;
    // A picture equal to the last one saved is not taken again, so two cell-shots in a row also
    // show that the video moves.
    if (!m_lastCellShot.isNull() && picture == m_lastCellShot)
        return Outcome::kWait;
    if (!SavePicture(QPixmap::fromImage(picture), name, why))
        return Outcome::kFail;
    // Remembered only after a successful save, so it matches the last file written.
    m_lastCellShot = picture;
    return Outcome::kDone;
}

// This and the other one-line members below make the helpers of the unnamed namespace usable from
// other files.
bool ProgramDriver::PlaysAtOnce(const QModelIndex& row)
{
    return PlaysWithoutPrompt(row);
}

// Reads any widget as PlayingCellPicture reads the cell: screen pixels when the window is exposed
// on a display, otherwise the widget's own painting. Hidden or null widgets give a null image.
QImage ProgramDriver::SeenPicture(QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return QImage();
    QWidget* window = widget->window();
    if (QGuiApplication::platformName() != QLatin1String("offscreen") && window->windowHandle() &&
        window->windowHandle()->isExposed() && window->screen()) {
        const QPoint at = widget->mapTo(window, QPoint(0, 0));
        const QPixmap screen =
            window->screen()->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height());
        if (!screen.isNull())
            return screen.toImage();
    }
    return widget->grab().toImage();
}

QAbstractItemView* ProgramDriver::ShownTree(const QWidget* page)
{
    // The search goes through all levels below the page, which must not be null. Several panels
    // may exist there; the first visible one is used.
    for (DeviceListPanel* panel : page->findChildren<DeviceListPanel*>()) {
        if (panel->isVisible())
            return panel->MainTree()->View();
    }
    return nullptr;
}

QStringList ProgramDriver::DepartmentsOf(const QAbstractItemModel* model)
{
    return Departments(model);
}

double ProgramDriver::ColouredShareOf(const QImage& picture)
{
    return ColouredShare(picture);
}

void ProgramDriver::SendLeftMouse(QWidget* target, QEvent::Type type, const QPoint& at)
{
    SendMouse(target, type, at);
}

ProgramDriver::Outcome ProgramDriver::Quit(QString* /*why*/)
{
    if (auto* window = qobject_cast<MainFrame*>(ShownWindow(QStringLiteral("MainFrame")))) {
        // Posted, not called: the step returns first and Tick can print it as done before the
        // window closes. With the window as context, the call is dropped if the window is
        // destroyed earlier.
        QTimer::singleShot(0, window, &MainFrame::OnClose);
        return Outcome::kDone;
    }
    // On the sign-in window with no sign-in under way (the form shown): refused as its close
    // does, so the start-up ends the program. The step is done before the window goes.
    auto* login = qobject_cast<QDialog*>(ShownWindow(QStringLiteral("LoginDlg")));
    const auto* pages = login ? login->findChild<QStackedWidget*>(QStringLiteral("stkLogin")) : nullptr;
    // With no sign-in window pages is null as well, so one test covers both a program between
    // windows and a sign-in under way.
    if (!pages || pages->currentIndex() != 0)
        return Outcome::kWait;
    QTimer::singleShot(0, login, &QDialog::reject);
    return Outcome::kDone;
}
