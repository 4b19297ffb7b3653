#pragma once
// ProgramDriver: drives the running program through its own widgets, found by object name, one
// step after another, for demonstrations, screenshots and whole-program tests where no person
// and no input-injection tool is at hand. It is no part of the program: the driver executable
// runs the program's own start-up with a driver installed.
//
// A script is a comma-separated list of steps, each "name" or "name:argument":
//   sign-in-window   wait until the sign-in window is shown
//   sign-in          type the account and password into the sign-in form and click Login
//                    (ticks "Auto Login" when the options say so)
//   main-window      wait until the main window is shown; prints the time since the click
//   tiles            wait until the workbench lists its applications
//   monitor          open the monitor tab from its tile and wait until its trees are loaded;
//                    prints the departments of the live tree
//   device-config    open the monitor's device-configuration page (made, with the web engine
//                    under it, when first shown) and wait until its web page is there
//   play-first-channel
//                    double-click the first channel of the live tree that plays without a
//                    prompt: online with the live right, no key or device password asked
//                    (the pointer moved over its row first, as a person's hand), and
//                    wait until the cell it opens in shows its first picture; prints the
//                    channel's name and the milliseconds from the double-click
//   cell-shot:NAME   save the playing cell as NAME.png; a later cell shot waits for a picture
//                    that differs from the one before (moving video)
//   full-screen      the live view's window menu entry "full screen"; waits until the grid
//                    covers the screen in its own window
//   leave-full-screen  leaves full screen as Escape does
//   screen-shot:NAME save the whole screen as NAME.png in the shots folder
//   shot:NAME        save the frontmost program window as NAME.png in the shots folder
//   quit             close the program as the title bar's close does (signs out first); on the
//                    sign-in window with its form shown, the window refused (the program ends)
// Live view steps (tree-counts, split:N, ptz:DIRECTION, snapshot, record:SECONDS, talk:SECONDS,
// tour:CYCLES): LiveSteps.h.
// Playback and alarm steps: PlaybackSteps.h and AlarmSteps.h; steps against a hostile cloud:
// HostileSteps.h.
// Account steps (sign-in-wrong:N, image-code, banner, about[:SHOT], update-refused[:SHOT],
// switch-org:NAME, sign-out, auto-sign-in): AccountSteps.h.
// Gallery steps (click:NAME, open:WHAT, shot-window:NAME, close-window:NAME): GallerySteps.h.
// Window menu steps (stream-key-file:PATH, window-menu:CHANNEL): WindowMenuSteps.h.
// Gallery window steps (edge-ptz, unlock-prompt:CHANNEL, device-password-prompt, split-all:N,
// window-menu-open, download-notice, notice-dismiss, device-config-shown): GalleryWindowSteps.h.
// X server steps (x-window:NAME[/FILE], x-above:UPPER/LOWER, ptz-pad:on|off, stay-on-top,
// leave-stay-on-top, tour-on, exit-tour-ask, tour-off): XServerSteps.h.
// More steps are added with AddStep (a step is asked again every 20 ms until it is done, fails
// or its time runs out).
//
// Every step prints one line on stdout: "driver: <step> done" or "driver: <step> failed: why";
// a failure ends the program (the event loop leaves with 3). GUI thread only.
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

class MainFrame;
class ModuleItem;
class QAbstractItemModel;
class QAbstractItemView;
class QModelIndex;
class QPixmap;
class QTimer;
class QWidget;
class RealMonitor;

class ProgramDriver : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString account;
        QString password;
        bool autoLogin = false;
        QString shotsFolder;      // where shot:NAME writes; made when missing
        int stepTimeoutMs = 60000;
        // The sign-out step lets the program start itself again as it does for a person (the
        // new instance carries on with the steps given for it); else the wish is only printed.
        bool restartForReal = false;
    };
    struct Step {
        QString name;
        QString argument;
    };
    // What one try of a step found.
    enum class Outcome { kDone, kWait, kFail };
    // A step: asked until it answers kDone or kFail (then with the reason in *why).
    using StepFunction = std::function<Outcome(const QString& argument, QString* why)>;

    explicit ProgramDriver(Options options, QObject* parent = nullptr);
    ~ProgramDriver() override;

    // Splits a script into steps; false with the reason for an empty step or an unknown name.
    bool Parse(const QString& script, std::vector<Step>* steps, QString* error) const;
    void AddStep(const QString& name, StepFunction function);

    // Runs the steps from the event loop (the first one at once when the loop runs); needs the
    // application object.
    void Start(std::vector<Step> steps);
    bool Finished() const { return m_started && m_next >= m_steps.size() && !m_failed; }
    bool Failed() const { return m_failed; }
    // Milliseconds from the Login click to the main window's Show event; -1 before both.
    qint64 SignInToMainWindowMs() const;

    // The program's visible top-level window with this object name; null when none is shown.
    static QWidget* ShownWindow(const QString& objectName);
    // The live page of the shown main window, and whether a channel row of a device tree plays
    // at a double-click without a prompt (for the live view's steps).
    static RealMonitor* ShownLivePage() { return LivePage(); }
    static bool PlaysAtOnce(const QModelIndex& row);

    // For steps kept in files of their own: a line "driver: <line>" on stdout; a picture saved
    // as NAME.png in the shots folder (false with the reason).
    void Report(const QString& line) const { Say(line); }
    bool SaveShot(const QPixmap& picture, const QString& name, QString* why) const
    {
        return SavePicture(picture, name, why);
    }
    // What a person sees of a shown widget now: the screen's pixels where it stands on a
    // display, its own painting offscreen; null when it is not shown.
    static QImage SeenPicture(QWidget* widget);
    // Share of sampled pixels clearly away from grey: a grey state picture has almost none, a
    // camera picture many.
    static double ColouredShareOf(const QImage& picture);
    // The names of a device tree's top-level departments, sorted.
    static QStringList DepartmentsOf(const QAbstractItemModel* model);
    // The view of the device tree a page shows (its visible device list); null when none shows.
    static QAbstractItemView* ShownTree(const QWidget* page);
    // A left-button mouse event at `at` (the target's coordinates), delivered at once.
    static void SendLeftMouse(QWidget* target, QEvent::Type type, const QPoint& at);

    // The options and the workbench's tiles, for the account steps.
    const Options& GetOptions() const { return m_options; }
    static QList<ModuleItem*> WorkbenchTiles(const MainFrame* window);

Q_SIGNALS:
    // Start has run: the application object exists and the sign-in window is about to show.
    void Started();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Tick();
    void Say(const QString& line) const;
    Outcome SignInWindow(QString* why);
    Outcome SignIn(QString* why);
    Outcome MainWindow(QString* why);
    Outcome Tiles(QString* why);
    Outcome FullScreen(bool on, QString* why);
    Outcome ScreenShot(const QString& name, QString* why);
    Outcome Monitor(QString* why);
    Outcome DeviceConfigPage(QString* why);
    Outcome PlayFirstChannel(QString* why);
    Outcome CellShot(const QString& name, QString* why);
    Outcome Shot(const QString& name, QString* why);
    bool SavePicture(const QPixmap& picture, const QString& name, QString* why) const;
    // The live page of the shown main window; null before the monitor page is there.
    static RealMonitor* LivePage();
    // What a person sees of the playing cell now (the screen's pixels on a display).
    QImage PlayingCellPicture() const;
    Outcome Quit(QString* why);

    Options m_options;
    std::map<QString, StepFunction> m_functions;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_failed = false;
    bool m_started = false;
    bool m_monitorClicked = false;
    bool m_deviceConfigClicked = false;
    int m_playingWindow = -1;   // the cell play-first-channel opened
    qint64 m_doubleClickedAt = -1;
    QString m_playingChannel;
    QImage m_lastCellShot;  // the picture of the last cell shot
    QElapsedTimer m_stepClock;
    QElapsedTimer m_clock;  // runs from construction
    qint64 m_clickedAt = -1;
    qint64 m_mainShownAt = -1;
    QTimer* m_timer = nullptr;
};
