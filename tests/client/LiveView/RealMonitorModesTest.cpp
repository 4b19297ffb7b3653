// The live view's screen modes and timers over the fake logic library: full-screen and
// stay-on-top modes (what covers the screen, window flags, where the bottom bar goes, and
// back), Escape in each mode, the bars' auto-hide on a hand-moved clock, keeping the display
// awake, and tours (their pages, the exit, and the stops that ask nothing).
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Common/ConfirmDlg.h"
#include "Common/DesktopServices.h"
#include "Common/MessageTip.h"
#include "Common/QCommon.h"
#include "DeviceManagerEvents.h"
#include "LiveViewWorld.h"
#include "MainFrame/ILiveView.h"
#include "MainFrame/IMainWindow.h"
#include "Monitor/RealMonitor/PTZBtns.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/TourSetting.h"
#include "VideoWindow/VideoBar.h"
#include "KeepAwakeDouble.h"

using namespace live_test;

namespace {

// The main window as the page sees it: records the stay-on-top band and hands out the page.
class FrameSpy : public IMainWindow {
public:
    // Registers itself as the program's main window for as long as it lives. The page's calls are
    // then counted here, and the destructor clears the global pointer so that nothing later
    // reaches a dead object.
    explicit FrameSpy(ILiveView* live) : m_live(live) { theClientApp.m_pMainFrame = this; }
    ~FrameSpy() override { theClientApp.m_pMainFrame = nullptr; }
    QWidget* Widget() override { return &widget; }
    void OnLogout() override { ++logouts; }
    void OnQuit() override {}
    ILiveView* GetRealMonitor() override { return m_live; }
    bool IsTitleBarEnabled() const override { return true; }
    void SetTitleBarEnabled(bool) override {}
    // Appends rather than overwrites, so a test can compare the whole history: {false} after
    // entering a mode, {false, true} after leaving it, empty if no mode was ever entered.
    void SetTopMost(bool bTopMost) override { topMost << bTopMost; }

    // A real widget, because one test minimises it and another makes it the parent, and so the
    // owner, of a notice dialog.
    QWidget widget;
    QList<bool> topMost;
    int logouts = 0;

private:
    // Not owned. It points to the page inside the test's World, which has to outlive this object.
    ILiveView* m_live;
};

// The whole primary screen, not the available part, since the screen modes are expected to cover
// task bars and docks too.
QRect Screen()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Looks only at the first cell's bar and finds the button by object name. A button that is not
// found counts as not enabled, so the checks for true also prove that the name still matches.
bool CloseButtonsEnabled(World& w)
{
    auto* close = w.Grid()->Bar(0)->findChild<QPushButton*>(QStringLiteral("m_pBtnClose"));
    return close && close->isEnabled();
}

// Tour channels: online ones with the live right, in id order after the world's own.
void AddTourChannels(World& w, int count)
{
    // Ids run from 900, so a count of 2 gives channels 900 and 901. The tour tests compare windows
    // against these exact ids, so the start value and the order must not change.
    for (int i = 0; i < count; ++i) {
        const int64_t id = 900 + i;
        w.logic.Device().AddChannel(OnlineChannel(id, "SN-Z" + std::to_string(i), 1, "Tour " + std::to_string(i)));
        w.logic.Device().SetRights(id, 1, "Real,Playback");
    }
}

// Reads the channel id from the records of the first windows, in window order. A window that a
// tour page leaves empty shows up as -1.
std::vector<int> Channels(World& w, int windows)
{
    std::vector<int> out;
    for (int i = 0; i < windows; ++i)
        out.push_back(w.Record(i).iChannelId);
    return out;
}

// Runs the page's bar timer slot by name. The direct connection means the slot has finished when
// this returns, so a test can move the clock, tick and check at once without waiting for the real
// timer.
void Tick(World& w)
{
    QMetaObject::invokeMethod(w.page.get(), "OnTimeOut", Qt::DirectConnection);
}

}  // namespace

// Test functions build a World of their own, and those that watch the main window add a FrameSpy
// after it. Slots are mostly invoked by name through Call or Tick instead of waiting for timers,
// and dialogs are answered by expectations queued in w.prompts before the step that opens them.
class RealMonitorModesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        // Qt Test runs this after each test function and each data row, also when a check failed
        // and the function returned early. These globals outlive a World, so a value left behind
        // would leak into the next row.
        theClientApp.m_pMainFrame = nullptr;
        theClientApp.m_pRemoteLoginDlg = nullptr;
        theClientApp.m_bRestart = false;
    }

    // ---- full-screen and stay-on-top ----

    void fullScreenCoversTheScreenAndComesBack()
    {
        World w;
        // Declared after the World so that it is destroyed first: the main window pointer is
        // already null when the page is torn down, and m_live never outlives the page.
        FrameSpy frame(w.page.get());
        Playing(w, kLobby, 0);
        QVideoWindow* video = w.Video();
        RealBottomBar* bar = w.page->BottomBar();
        // Remembered before the mode changes, in the play area's coordinates, to prove later that
        // the grid returns to exactly the same place.
        const QRect inPage = video->geometry();

        // The same slot enters and leaves full screen; the second call below is the way back.
        Call(w, "OnFullScreen");
        QVERIFY(w.page->IsFullScreen());
        QVERIFY(video->isWindow() && video->isVisible());
        QVERIFY(video->windowFlags().testFlag(Qt::FramelessWindowHint));
        // windowType() is compared as a whole because Qt::Tool shares bits with other window
        // types, so testing a single flag would also accept some of those.
        QCOMPARE(video->windowType(), Qt::Tool);
        QCOMPARE(video->geometry(), Screen());
        QCOMPARE(bar->parentWidget(), static_cast<QWidget*>(video));
        QVERIFY(bar->isVisible());
        // The bar is now a child of the grid, so its position is relative to the grid's corner. On
        // an 800 by 600 screen this is a strip at y 534, 800 wide and 66 high.
        QCOMPARE(bar->geometry(), QRect(0, Screen().height() - 66, Screen().width(), 66));
        QCOMPARE(w.page->ModeTip()->Text(),
                 QStringLiteral("Press ESC or exit full screen button to escape full screen mode."));
        QVERIFY(w.page->ModeTip()->isVisible());
        // Entering the mode takes the main window out of the stay-on-top band. The matching true
        // is expected only after leaving.
        QCOMPARE(frame.topMost, QList<bool>{false});
        // The cells' overlays stay children of the grid.
        QCOMPARE(w.Grid()->Bar(0)->parentWidget(), static_cast<QWidget*>(video));
        // Hidden first so that the tip cannot show up in the picture taken next.
        w.page->ModeTip()->hide();
        const QImage full = video->grab().toImage();
        // grab() returns device pixels while the screen geometry is in logical ones, so the two
        // sizes agree only at a device pixel ratio of 1.
        QCOMPARE(full.size(), Screen().size());
        // Saved beside the test program for a person to look at; the test does not depend on the
        // file being written.
        full.save(QDir(QCoreApplication::applicationDirPath()).filePath("live_view_full_screen.png"));

        Call(w, "OnFullScreen");
        QVERIFY(!w.page->IsFullScreen());
        QVERIFY(!video->isWindow());
        QCOMPARE(video->parentWidget(), w.page->PlayArea());
        QCOMPARE(bar->parentWidget(), w.page->PlayArea());
        QVERIFY(video->isVisible() && bar->isVisible());
        QCOMPARE(video->geometry(), inPage);
        // QRect::bottom() is the last row inside the rectangle, so one more is the first row below
        // it. A grid from 0 with height 500 has bottom 499, and the bar starts at 500.
        QCOMPARE(bar->geometry().top(), inPage.bottom() + 1);
        QCOMPARE(frame.topMost, (QList<bool>{false, true}));
        w.page->grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("live_view_after_full_screen.png"));
    }

    void topModeCoversTheScreenWithTheFullScreenButtonOff()
    {
        World w;
        FrameSpy frame(w.page.get());
        QVideoWindow* video = w.Video();
        w.page->SetTopMode(true);
        QVERIFY(w.page->IsTopMode());
        QCOMPARE(video->windowType(), Qt::Tool);
        QCOMPARE(video->geometry(), Screen());
        QCOMPARE(w.page->BottomBar()->parentWidget(), static_cast<QWidget*>(video));
        QCOMPARE(w.page->ModeTip()->Text(), QStringLiteral("Press ESC to escape top mode."));
        // Found by object name and kept, because the same button is checked again after the mode
        // ends: off during top mode, on afterwards.
        auto* fullButton = w.page->BottomBar()->findChild<QPushButton*>(QStringLiteral("btnFullScreen"));
        QVERIFY(fullButton);
        QVERIFY(!fullButton->isEnabled());
        // Full screen cannot be entered on top of it.
        Call(w, "OnFullScreen");
        // The two modes exclude each other, so the slot has to leave the page in top mode only.
        // The single {false, true} pair at the end confirms that no second mode change reached the
        // main window.
        QVERIFY(!w.page->IsFullScreen());
        w.page->SetTopMode(false);
        QVERIFY(!w.page->IsTopMode());
        QVERIFY(!video->isWindow());
        QCOMPARE(w.page->BottomBar()->parentWidget(), w.page->PlayArea());
        QVERIFY(fullButton->isEnabled());
        QCOMPARE(frame.topMost, (QList<bool>{false, true}));
    }

    void thePadFloatsOverTheGridInTheScreenModes_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("full screen") << true;
        QTest::newRow("stay on top") << false;
    }

    void thePadFloatsOverTheGridInTheScreenModes()
    {
        // While the grid is a window of its own the open PTZ pad is a tool window of it (so
        // that window managers keep it above the grid), on top, where it was; afterwards a tool
        // window of the page's window again, not on top.
        QFETCH(bool, fullScreen);
        World w;
        Playing(w, kLobby, 0);
        PTZBtns* pad = w.page->PtzPad();
        Call(w, "OnPTZ", Q_ARG(bool, true));
        QVERIFY(pad->isVisible());
        // The pad is a window before, during and after the mode, so pos() is in screen coordinates
        // each time and can be compared although its parent changes.
        const QPoint at = pad->pos();
        if (fullScreen)
            Call(w, "OnFullScreen");
        else
            w.page->SetTopMode(true);
        QCOMPARE(pad->parentWidget(), static_cast<QWidget*>(w.Video()));
        // Qt hides a widget when its parent or window flags change, so the pad must be shown again
        // after the switch. Checking only the parent would miss a pad that stayed hidden.
        QVERIFY(pad->isWindow() && pad->isVisible());
        QVERIFY(pad->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(pad->pos(), at);
        w.page->ModeTip()->hide();
        // One call leaves either mode, which lets both data rows share the rest of the test.
        w.page->ExitFullScreenMode();
        QVERIFY(!w.page->IsFullScreen() && !w.page->IsTopMode());
        QCOMPARE(pad->parentWidget(), static_cast<QWidget*>(w.page.get()));
        QVERIFY(pad->isWindow() && pad->isVisible());
        QVERIFY(!pad->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(pad->pos(), at);
    }

    // The bars' timer while the program has no active window (another program has the keyboard,
    // or the main window is minimised): in stay-on-top mode the pad goes, and comes back once the
    // program is active again (unless PTZ was closed meanwhile); the other modes leave it alone.
    void thePadGoesWhileTheProgramHasNoActiveWindow_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<bool>("ptzOffMeanwhile");
        // "hidden" is what the timer should do while no window is active; "back" is whether the
        // pad is visible at the end. A row with hidden false and back true, such as full screen
        // minimised, means that the pad stays visible throughout.
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("back");
        QTest::newRow("stay on top, another program active") << "top" << false << false << true << true;
        QTest::newRow("stay on top, PTZ closed while another program active")
            << "top" << false << true << true << false;
        QTest::newRow("stay on top, main window minimised") << "top" << true << false << true << true;
        QTest::newRow("stay on top, PTZ closed while minimised") << "top" << true << true << true << false;
        QTest::newRow("full screen, main window minimised") << "full" << true << false << false << true;
        QTest::newRow("normal, another program active") << "normal" << false << false << false << true;
        QTest::newRow("normal, main window minimised") << "normal" << true << false << false << true;
    }

    void thePadGoesWhileTheProgramHasNoActiveWindow()
    {
        QFETCH(QString, mode);
        QFETCH(bool, minimised);
        QFETCH(bool, ptzOffMeanwhile);
        QFETCH(bool, hidden);
        QFETCH(bool, back);
        World w;
        FrameSpy frame(w.page.get());
        Playing(w, kLobby, 0);
        PTZBtns* pad = w.page->PtzPad();
        Call(w, "OnPTZ", Q_ARG(bool, true));
        if (mode == "top")
            w.page->SetTopMode(true);
        else if (mode == "full")
            Call(w, "OnFullScreen");
        w.page->ModeTip()->hide();
        QVERIFY(pad->isVisible());

        // Sets Qt's own idea of the active window to none, which stands for another program having
        // the keyboard without needing one.
        QApplication::setActiveWindow(nullptr);
        if (minimised)
            frame.widget.setWindowState(Qt::WindowMinimized);
        Tick(w);
        QCOMPARE(pad->isVisible(), !hidden);
        // Changes only the flag in the window's record, as a copy that is edited and written back.
        // The OnPTZ slot is not called, so the pad's later state comes from the timer reading the
        // record.
        if (ptzOffMeanwhile) {
            RealPlayWndInfo_t info = w.Record(0);
            info.bPTZOpen = false;
            w.page->Engine()->SetWndInfo(0, &info);
        }
        // A second tick under the same conditions must change nothing, neither bringing back a
        // hidden pad nor hiding a visible one.
        Tick(w);
        QCOMPARE(pad->isVisible(), !hidden);

        // The main window back but the program still without an active window: the pad waits.
        frame.widget.setWindowState(Qt::WindowNoState);
        // Cleared again after the window state change, so that this step differs from the one
        // before only in the main window no longer being minimised.
        QApplication::setActiveWindow(nullptr);
        Tick(w);
        QCOMPARE(pad->isVisible(), !hidden);
        QApplication::setActiveWindow(w.Video());
        Tick(w);
        QCOMPARE(pad->isVisible(), back);
        // Repeated to show that the result is stable: a restored pad stays, and one whose PTZ was
        // closed does not come back a tick later.
        Tick(w);
        QCOMPARE(pad->isVisible(), back);
    }

    void escapeLeavesTheMode()
    {
        World w;
        FrameSpy frame(w.page.get());
        // Normal mode: nothing happens.
        QTest::keyClick(w.Video(), Qt::Key_Escape);
        QVERIFY(!w.page->IsFullScreen() && !w.page->IsTopMode());
        // An empty history proves that Escape in normal mode did not run the leaving path, which
        // would have recorded a true.
        QVERIFY(frame.topMost.isEmpty());

        Call(w, "OnFullScreen");
        w.page->ModeTip()->hide();
        QTest::keyClick(w.Video(), Qt::Key_Escape);
        QVERIFY(!w.page->IsFullScreen());

        w.page->SetTopMode(true);
        w.page->ModeTip()->hide();
        // The key goes to the bottom bar this time and to the grid above, since either may have
        // the focus when the user presses Escape.
        QTest::keyClick(w.page->BottomBar(), Qt::Key_Escape);
        QVERIFY(!w.page->IsTopMode());
        // Without a tour, neither mode may ask before it is left.
        QCOMPARE(w.prompts.ExecutedDialogs(), QStringList());
    }

    void escapeDuringATourAsksFirst()
    {
        World w;
        FrameSpy frame(w.page.get());
        AddTourChannels(w, 2);
        Call(w, "OnBeginTour", Q_ARG(int, 4), Q_ARG(int, 20));
        QVERIFY(w.page->IsTouring() && w.page->IsTopMode());
        QCOMPARE(w.page->ModeTip()->Text(), QStringLiteral("Press ESC to stop tour."));
        w.page->ModeTip()->hide();
        // Expectations are matched to dialogs by object name, so the name is read from the page's
        // own dialog instead of being repeated here.
        const QString exitDialog = w.page->ExitTourDialog()->objectName();

        // Refused: the tour goes on in top mode.
        w.prompts.ExpectExec(exitDialog, 0, [](QDialog* d) { static_cast<ConfirmDlg*>(d)->OnCancel(); });
        QTest::keyClick(w.Video(), Qt::Key_Escape);
        QVERIFY(w.page->IsTouring() && w.page->IsTopMode() && w.page->TourTimer()->isActive());
        // The menu's "Stop Tour" asks the same question.
        QCOMPARE(w.page->MenuEntries(0).front().strText, QStringLiteral("Stop Tour"));
        // Queued before the command runs, because the question is asked and answered inside
        // OnMenuCommand.
        w.prompts.ExpectExec(exitDialog, 0, [](QDialog* d) { static_cast<ConfirmDlg*>(d)->OnCancel(); });
        w.page->OnMenuCommand(w.page->MenuEntries(0).front().iCode);
        QVERIFY(w.page->IsTouring() && w.page->IsTopMode());

        // Confirmed: the tour ends and top mode with it; the windows keep playing.
        w.prompts.ExpectExec(exitDialog, 1, [](QDialog* d) { static_cast<ConfirmDlg*>(d)->OnOK(); });
        QTest::keyClick(w.Video(), Qt::Key_Escape);
        QVERIFY(!w.page->IsTouring() && !w.page->IsTopMode());
        QVERIFY(!w.page->TourTimer()->isActive());
        QVERIFY(CloseButtonsEnabled(w));
        // Channel 900 is the first one of the tour, so the window still holds what the tour opened
        // and did not fall back to an earlier channel.
        QCOMPARE(w.Record(0).iChannelId, 900);
        // All three queued answers were used, so the question really was asked each time, and the
        // check below shows that no other dialog appeared.
        QCOMPARE(w.prompts.Pending(), 0);
        QCOMPARE(w.prompts.Unexpected(), QStringList());
    }

    // ---- the bars' auto-hide ----

    void theBottomBarHidesTwoSecondsAfterTheLastMove()
    {
        World w;
        FrameSpy frame(w.page.get());
        Call(w, "OnFullScreen");
        w.page->ModeTip()->hide();
        QApplication::setActiveWindow(w.Video());
        RealBottomBar* bar = w.page->BottomBar();
        const QPoint middle = Screen().center();

        QCursor::setPos(middle);
        Tick(w);
        QVERIFY(bar->isVisible());
        // The tick that sees the pointer move sets the hide time to two seconds from the current
        // fake clock.
        QCOMPARE(w.page->BarHideTime(), w.clock.NowMs() + 2000);
        // Tests both sides of the limit: at 1999 ms the bar is still there, at exactly 2000 ms it
        // goes.
        w.clock.Advance(1999);
        Tick(w);
        QVERIFY(bar->isVisible());
        w.clock.Advance(1);
        Tick(w);
        QVERIFY(!bar->isVisible());
        // A move over the video brings it back.
        QCursor::setPos(middle + QPoint(5, 5));
        Tick(w);
        QVERIFY(bar->isVisible());
        // The pointer resting on the bar keeps it.
        QCursor::setPos(QPoint(Screen().center().x(), Screen().bottom() - 10));
        // Five seconds in one-second steps, well past the two-second limit. The pointer is 10
        // pixels above the screen's bottom, inside the 66-pixel bar.
        for (int i = 0; i < 5; ++i) {
            w.clock.Advance(1000);
            Tick(w);
        }
        QVERIFY(bar->isVisible());
        // A press in a window keeps the bars up two more seconds.
        QCursor::setPos(middle);
        Tick(w);
        // Counted from the tick above, the bar would go at 2000. The press at 1500 moves that to
        // 3500, so it is still visible at 3000 and gone at 3500.
        w.clock.Advance(1500);
        Call(w, "OnClick", Q_ARG(int, 1), Q_ARG(int, 0), Q_ARG(int, 0));
        w.clock.Advance(1500);
        Tick(w);
        QVERIFY(bar->isVisible());
        w.clock.Advance(500);
        Tick(w);
        QVERIFY(!bar->isVisible());
        // The real timer runs every 50 ms; the ticks above stand in for it so that the test does
        // not depend on real time.
        QCOMPARE(w.page->BarTimer()->interval(), 50);
        QVERIFY(w.page->BarTimer()->isActive());
    }

    void inNormalModeTheTimerLeavesTheBottomBar()
    {
        World w;
        QApplication::setActiveWindow(w.page.get());
        QCursor::setPos(w.Video()->mapToGlobal(w.Video()->rect().center()));
        Tick(w);
        // Five times the limit that hides the bar in full screen, with the pointer resting on the
        // grid.
        w.clock.Advance(10000);
        Tick(w);
        QVERIFY(w.page->BottomBar()->isVisible());
    }

    // ---- keeping the display awake ----

    void theDisplayStaysAwakeWhileAWindowPlays()
    {
        desktop::KeepAwakeDouble awake;
        // Installed before the World exists, so that the page's requests go to the double from the
        // start. The previous object is kept and put back at the end.
        desktop::KeepAwake* previous = DesktopServices::Install(&awake);
        {
            // The inner block ends the World before the double, so the request made while the page
            // is destroyed can still be recorded and checked.
            World w;
            QCOMPARE(w.page->VideoCheckTimer()->interval(), 10000);
            Call(w, "OnVideoTimerCheck");
            QCOMPARE(awake.Requests(), QList<bool>());  // nothing played, nothing to release
            Playing(w, kLobby, 0);
            Call(w, "OnVideoTimerCheck");
            QCOMPARE(awake.Requests(), QList<bool>{true});
            // Closing the window alone is not expected to release the display; the next check does
            // it, hence the call that follows.
            Call(w, "OnCloseVideo", Q_ARG(int, 0));
            Call(w, "OnVideoTimerCheck");
            QCOMPARE(awake.Requests(), (QList<bool>{true, false}));
            // While the page is not shown, the state is left alone.
            Playing(w, kLobby, 0);
            w.page->SetPageActive(false);
            // A window is playing again, yet the list stays as it was: an inactive page adds
            // neither a true nor a false.
            Call(w, "OnVideoTimerCheck");
            QCOMPARE(awake.Requests(), (QList<bool>{true, false}));
            w.page->SetPageActive(true);
            Call(w, "OnVideoTimerCheck");
            QVERIFY(awake.IsAwake());
        }
        // The page going lets the display go.
        QVERIFY(!awake.IsAwake());
        QCOMPARE(awake.Requests().back(), false);
        DesktopServices::Install(previous);
    }

    // ---- tours ----

    void aTourShowsItsPagesInTurn()
    {
        World w;
        FrameSpy frame(w.page.get());
        // Ten channels on four windows make three pages of 4, 4 and 2, and the fourth page shown
        // is the first one again.
        AddTourChannels(w, 10);
        Call(w, "OnBeginTour", Q_ARG(int, 4), Q_ARG(int, 20));
        QVERIFY(w.page->IsTouring() && w.page->IsTopMode());
        QCOMPARE(w.page->TourTimer()->interval(), 20000);
        QVERIFY(w.page->TourTimer()->isActive());
        QCOMPARE(w.Video()->GetWndNum(), 4);
        QVERIFY(!CloseButtonsEnabled(w));
        QCOMPARE(w.logic.User().Core().Calls("SetLogReportInfo").back().args, std::string("lpm-dl-starttour-click"));
        QCOMPARE(Channels(w, 4), (std::vector<int>{900, 901, 902, 903}));
        QCOMPARE(w.Record(0).iStreamType, 1);
        // Calls the timer's slot directly instead of waiting out the 20 seconds.
        Call(w, "OnTourTimeOut");
        QCOMPARE(Channels(w, 4), (std::vector<int>{904, 905, 906, 907}));
        Call(w, "OnTourTimeOut");
        // The last page has only 908 and 909. The other two windows must be emptied, not left with
        // 906 and 907 from the page before.
        QCOMPARE(Channels(w, 4), (std::vector<int>{908, 909, -1, -1}));
        QCOMPARE(w.State(2), 3);
        Call(w, "OnTourTimeOut");
        QCOMPARE(Channels(w, 4), (std::vector<int>{900, 901, 902, 903}));
    }

    void aTourOfOnePageLeavesPlayingWindowsAlone()
    {
        World w;
        FrameSpy frame(w.page.get());
        AddTourChannels(w, 4);
        Call(w, "OnBeginTour", Q_ARG(int, 4), Q_ARG(int, 1500));
        // The interval is given in seconds and the timer runs in milliseconds, so 1500 becomes
        // 1,500,000.
        QCOMPARE(w.page->TourTimer()->interval(), 1500 * 1000);
        for (int i = 0; i < 4; ++i)
            w.Began(i);
        // With one page, the next page is the same one. An unchanged count shows that windows
        // already playing were not opened again.
        const int opens = w.Opens();
        Call(w, "OnTourTimeOut");
        QCOMPARE(w.Opens(), opens);
        QCOMPARE(w.page->TourIndex(), 0);
    }

    void eightChannelsByFourAlternate()
    {
        World w;
        FrameSpy frame(w.page.get());
        AddTourChannels(w, 8);
        Call(w, "OnBeginTour", Q_ARG(int, 4), Q_ARG(int, 20));
        // The index names the page to show next: page 0 is on screen right after the start and the
        // index reads 1. Eight channels by four are two pages, so it goes 1, 0, 1, 0; with a
        // single page it stays 0.
        QList<int> pages{w.page->TourIndex()};
        for (int i = 0; i < 3; ++i) {
            Call(w, "OnTourTimeOut");
            pages << w.page->TourIndex();
        }
        QCOMPARE(pages, (QList<int>{1, 0, 1, 0}));
    }

    void withoutChannelsOnlyTheToastShows()
    {
        World w;
        FrameSpy frame(w.page.get());
        // Taken before the call, which asks for nine windows, to show that a refused tour does not
        // touch the split.
        const int split = w.Video()->GetWndNum();
        Call(w, "OnBeginTour", Q_ARG(int, 9), Q_ARG(int, 20));
        QCOMPARE(w.prompts.Toasts().size(), 1);
        QCOMPARE(w.prompts.Toasts().front().text, QStringLiteral("No available tour device"));
        QVERIFY(!w.prompts.Toasts().front().success);
        QVERIFY(!w.page->IsTouring() && !w.page->IsTopMode());
        QCOMPARE(w.Video()->GetWndNum(), split);
        QVERIFY(frame.topMost.isEmpty());
    }

    void theTourButtonRunsTheSettingsWhichStartTheTour()
    {
        World w;
        FrameSpy frame(w.page.get());
        AddTourChannels(w, 3);
        // The handler plays the user inside the running dialog: it types 30 seconds, picks the
        // first split, which is one window, and presses OK. The checks after the click follow from
        // these choices.
        w.prompts.ExpectExec(w.page->TourDialog()->objectName(), 0, [](QDialog* d) {
            auto* dialog = static_cast<TourSetting*>(d);
            dialog->IntervalEdit()->setText(QStringLiteral("30"));
            dialog->SplitButton(0)->setChecked(true);
            dialog->OnBtnOK();
        });
        Call(w, "OnTourBtnClicked");
        QVERIFY(w.page->IsTouring());
        QCOMPARE(w.page->TourTimer()->interval(), 30000);
        QCOMPARE(w.Video()->GetWndNum(), 1);
        QCOMPARE(w.Record(0).iChannelId, 900);
    }

    // The tour limit (nothing starts its timer yet) asks whether to go on.
    void theTourLimitAsksWhetherToGoOn()
    {
        World w;
        FrameSpy frame(w.page.get());
        AddTourChannels(w, 2);
        Call(w, "OnTourLimitTimeOut");  // no tour: nothing is asked
        QCOMPARE(w.prompts.ExecutedDialogs(), QStringList());
        Call(w, "OnBeginTour", Q_ARG(int, 4), Q_ARG(int, 20));
        const QString dialog = w.page->TourTimeoutDialog()->objectName();
        // Here OK keeps the tour going and Cancel ends it, the reverse of the exit question, where
        // OK ends it.
        w.prompts.ExpectExec(dialog, 1, [](QDialog* d) { static_cast<ConfirmDlg*>(d)->OnOK(); });
        Call(w, "OnTourLimitTimeOut");
        QVERIFY(w.page->IsTouring());
        w.prompts.ExpectExec(dialog, 0, [](QDialog* d) { static_cast<ConfirmDlg*>(d)->OnCancel(); });
        Call(w, "OnTourLimitTimeOut");
        QVERIFY(!w.page->IsTouring() && !w.page->IsTopMode());
        QCOMPARE(w.prompts.Unexpected(), QStringList());
    }

    // Reset, an organisation change and both forced logouts stop a tour without asking.
    void tourStopsThatAskNothing_data()
    {
        // Either a word for a path of its own or a number in text form, which the last branch
        // converts and passes to OnForceQuit.
        QTest::addColumn<QString>("how");
        QTest::newRow("page reset") << "reset";
        QTest::newRow("organisation change (1077)") << "clear";
        QTest::newRow("signed in elsewhere (8)") << "8";
        QTest::newRow("password changed (9)") << "9";
    }
    void tourStopsThatAskNothing()
    {
        QFETCH(QString, how);
        World w;
        FrameSpy frame(w.page.get());
        // Six channels on four windows give two pages, so a tour that had not really stopped would
        // have a page to step to in the last check.
        AddTourChannels(w, 6);
        Call(w, "OnBeginTour", Q_ARG(int, 4), Q_ARG(int, 20));
        QVERIFY(w.page->IsTouring());
        if (how == "reset") {
            w.page->ResetPage();
        } else if (how == "clear") {
            auto clear = std::make_unique<ZRLogic::DeviceManagerNotifyClearEvent>();
            clear->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
            // The event is handed over to the logic core and may not be touched afterwards. It
            // reaches the page asynchronously, so the test waits for delivery and then lets the
            // event loop run until the tour has ended.
            w.logic.Device().Core().Deliver(std::move(clear));
            w.logic.WaitDelivered();
            QTRY_VERIFY(!w.page->IsTouring());
        } else {
            // Owned by the frame's widget, which deletes it at the end of the test. The global
            // pointer set below does not own it and is reset in cleanup().
            auto* notice = new ConfirmDlg(&frame.widget);
            notice->setObjectName(QStringLiteral("RemoteLoginNotice"));
            theClientApp.m_pRemoteLoginDlg = notice;
            w.prompts.ExpectExec(notice->objectName(), 1);
            QCommon::Instance()->OnForceQuit(how.toInt());
            QCOMPARE(frame.logouts, 1);
        }
        QVERIFY(!w.page->IsTouring());
        QVERIFY(!w.page->IsTopMode());
        QVERIFY(!w.page->TourTimer()->isActive());
        QVERIFY(w.page->TourChannels().isEmpty());
        // The tour had switched the close buttons off, so stopping it must switch them on again
        // whichever way it ended.
        QVERIFY(CloseButtonsEnabled(w));
        QVERIFY(!w.Video()->isWindow());
        // The exit question was never asked.
        QVERIFY(!w.prompts.ExecutedDialogs().contains(w.page->ExitTourDialog()->objectName()));
        QCOMPARE(w.prompts.Unexpected(), QStringList());
        // A stopped tour does not step on.
        Call(w, "OnTourTimeOut");
        QVERIFY(!w.page->IsTouring());
    }
};

// Generates main() with a QApplication and runs the class. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(RealMonitorModesTest)
#include "RealMonitorModesTest.moc"
