#pragma once
// LiveSteps: the program driver's steps in the live view (the monitor page), worked through the
// page's own widgets as a person would, each printing what a test compares with the cloud, the
// files and the screen:
//   tree-counts[:N]  each department of the live tree with the counts it shows,
//                    "driver: tree-counts: Lobby (1/1)", in the tree's order; with N, once
//                    the departments together list N channels (without, once any are in)
//   split:N          N = 4 or 25: picks N from the bottom bar's split popup, then drops the
//                    first department with channels that play without a prompt onto the grid's
//                    first cell; done when every cell its online channels open in shows a
//                    picture; prints the department, its channels and how many cells play
//   ptz:DIRECTION    up, up-right, right, down-right, down, down-left, left or up-left: opens
//                    the PTZ pad from the bottom bar on a playing channel that has PTZ, presses
//                    the direction on the pad and lets go; prints the moves sent (device,
//                    channel, parameters); closes the pad again
//   snapshot         the bottom bar's capture on a playing window; prints the picture file's
//                    path once it reads as an image
//   record:SECONDS   the bottom bar's local recording for SECONDS on the program's clock, then
//                    stopped; prints the MP4 file's path, the time held and the time from the
//                    click that started it to the one that stopped it
//   snapshot-links:FOLDER
//                    as another program on the machine would: plants, under every name a
//                    snapshot may take from now until the click, a symlink at its part file
//                    ("<name>.jpg.part") to FOLDER/victim.jpg, then clicks the bottom bar's capture
//                    on a playing window; prints the links planted, the notice the person was
//                    given and the new pictures in the capture folder; the links go again
//   snapshot-told    the bottom bar's capture on a playing window; prints the notice the person
//                    was given and the new pictures in the capture folder
//   capture-folder:DIR
//                    DIR becomes the capture folder, as a person picks one in the monitor's
//                    configuration
//   record-links:FOLDER
//                    the same for a recording: a symlink to a file not there yet
//                    (FOLDER/made-<name>) under every cover and video name until the click,
//                    then the bottom bar's recording for two seconds; prints the links planted and
//                    the MP4 file saved (or the notice given when none started)
//   talk:SECONDS     the bottom bar's talk on a playing channel that can talk, kept SECONDS on
//                    the program's clock, then closed; prints that it opened and closed
//   tour:CYCLES      the left bar's tour, one window at a time, every step brought on by the
//                    driver: it moves the program's clock on by the tour's interval and fires
//                    the tour's timer, CYCLES times; prints the channel each step put in the
//                    window, then ends the tour
// A script that names tour gets the driver's steppable clock (SteppableClock) installed as the
// program's clock before the start-up runs; any other script leaves the system clock.
// GUI thread only.
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ProgramDriver.h"

class QAbstractItemView;
class QPushButton;
class SteppableClock;
struct RealPlayWndInfo_t;

class LiveSteps : public QObject {
    Q_OBJECT
public:
    // Registers the steps with `driver` (which owns the object); with `tourClock` the
    // steppable clock is installed at once.
    LiveSteps(ProgramDriver* driver, bool tourClock);
    ~LiveSteps() override;

    // Whether a script names the tour step (and so needs the steppable clock).
    static bool NeedsClock(const QString& script);
    // The direction 0..7 of a name ("up", "up-right" ... "up-left", or the digit); -1 when
    // it is none of them.
    static int DirectionOfName(const QString& name);

private:
    using Outcome = ProgramDriver::Outcome;

    Outcome TreeCounts(const QString& argument, QString* why);
    Outcome Split(const QString& argument, QString* why);
    Outcome Ptz(const QString& argument, QString* why);
    Outcome Snapshot(QString* why);
    Outcome Record(const QString& argument, QString* why);
    // snapshot-links with the links aimed at `folder`; snapshot-told with none (empty).
    Outcome SnapshotLinks(const QString& folder, QString* why);
    Outcome RecordLinks(const QString& folder, QString* why);
    Outcome Talk(const QString& argument, QString* why);
    Outcome Tour(const QString& argument, QString* why);

    // The playing window the step works on: chosen at the step's first try (one `wanted`
    // accepts; kFail with `none` when there is none), then checked to play still. kDone with its
    // record in *info, else kFail with the reason.
    Outcome WorkingWindow(bool (*wanted)(const RealPlayWndInfo_t&), const QString& none, RealPlayWndInfo_t* info,
                          QString* why);
    // A function held since m_since (on the program's clock) while `on`: after `seconds`
    // the window is selected and `button` clicked (the held milliseconds go to m_since and the
    // next phase begins); kFail with `endedEarly` when it ended before.
    Outcome HoldThenClick(bool on, int seconds, QPushButton* button, const QString& endedEarly, QString* why);
    // The step under way is over: its state goes.
    Outcome Finish(Outcome outcome);
    void Say(const QString& line) const;
    // The live tree's view on the shown live page; null before it is there.
    static QAbstractItemView* LiveTree();
    // The name the live tree gives a channel (its 32-bit id as windows keep it).
    static QString ChannelName(int channelId);
    static bool WindowInfo(int window, RealPlayWndInfo_t* info);
    // The first window of the grid whose channel plays (and, when given, can do what
    // `wanted` asks); -1 when none.
    static int PlayingWindow(bool (*wanted)(const RealPlayWndInfo_t&) = nullptr);
    // Presses and releases the left button on the window's cell, as a person selects it;
    // true once the window is the selected one.
    static bool SelectWindow(int window);
    static QPushButton* BarButton(const char* objectName);
    // The bar's button for a step on a playing window, once it can be clicked: the first
    // playing window goes to m_window and is selected first. Null until then.
    QPushButton* ClickableOnPlayingWindow(const char* objectName);
    // The step's window's (m_window) state into *info; false, with why, once the window is gone.
    bool StepWindowInfo(RealPlayWndInfo_t* info, QString* why) const;
    // New files of `suffix` in `folder` since `before`.
    static QStringList NewFiles(const QString& folder, const QString& suffix, const QSet<QString>& before);
    static QSet<QString> Files(const QString& folder, const QString& suffix);
    // Plants in `folder`, for every millisecond from now on the program's clock until the names
    // reach well past the clock (the click that follows takes one of them), a symlink under each
    // name "L<stamp><suffix>" (`suffixes`) to what `target` makes of the name; the links planted
    // go to m_planted.
    void PlantLinks(const QString& folder, const QStringList& suffixes,
                    const std::function<QString(const QString&)>& target);
    // Removes the links m_planted names (while they are still links); how many there were.
    int RemovePlanted();
    // The notices the pop-up took so far (-1 without the pop-up), and the last one's text.
    static int NoticesTaken();
    static QString LastNotice();

    ProgramDriver* m_driver;
    std::unique_ptr<SteppableClock> m_clock;
    // State of the step under way (reset by Finish).
    int m_phase = 0;
    int m_window = -1;
    int m_count = 0;
    qint64 m_since = 0;
    qint64 m_clicked = 0;  // record: the start's click on the program's clock, then its lead
    QString m_text;
    QSet<QString> m_before;
    std::vector<int64_t> m_channels;
    QStringList m_visited;
    QStringList m_planted;  // snapshot-links, record-links: the links planted
};

// Registers the live-view steps with the driver; call before the script is parsed and before
// the program's start-up runs.
void RegisterLiveSteps(ProgramDriver& driver, const QString& script);
