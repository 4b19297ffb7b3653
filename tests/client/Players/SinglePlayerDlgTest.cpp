// The single player dialog: its first look, the control rules (speed, pause, recording), seeking
// by key and by bar, keys from any watched widget, full screen with the main window's band, the
// capture and record checks on the account's folders (a full disk never keeps a recording
// running), the arrows over the video, the window mask, and video pixels in the dialog.
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QScreen>
#include <QToolButton>

#include "../VideoWindow/VideoTestSupport.h"
#include "AppStandInWorld.h"
#include "Common/DesktopServices.h"
#include "Common/MessageTip.h"
#include "Common/PlayBackSpeed.h"
#include "Common/ProgressBar.h"
#include "Common/SinglePlayerDlg.h"
#include "Common/SingleVideoWidget.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "PromptAnswerer.h"
#include "VideoWindow/VideoStatusLabel.h"
#include "DiskSpaceDouble.h"
#include "ZROpenSDK_VideoSink.h"

using namespace VideoTest;

namespace {

// Takes the place of the main window and notes each change of its topmost state, which the dialog
// requests around full screen.
class FakeMainWindow : public MainWindowStandIn {
public:
    void SetTopMost(bool bTopMost) override { calls << bTopMost; }
    QList<bool> calls;
};

// Records the dialog's requests in order.
class Recorder : public QObject {
public:
    // Connects to the dialog's requests with itself as context, so the connections end with the
    // recorder. Signals with a value are connected one by one, to have the value in the text.
    explicit Recorder(SinglePlayerDlg* dlg)
    {
        auto add = [this, dlg](auto signal, const char* name) {
            connect(dlg, signal, this, [this, name] { calls << QString::fromLatin1(name); });
        };
        add(&SinglePlayerDlg::SignalPause, "pause");
        add(&SinglePlayerDlg::SignalResume, "resume");
        add(&SinglePlayerDlg::SignalStop, "stop");
        add(&SinglePlayerDlg::SignalCapture, "capture");
        add(&SinglePlayerDlg::SignalPrev, "prev");
        add(&SinglePlayerDlg::SignalNext, "next");
        connect(dlg, &SinglePlayerDlg::SignalSeek, this, [this](int v) { calls << QStringLiteral("seek(%1)").arg(v); });
        connect(dlg, &SinglePlayerDlg::SignalSetPlaySpeed, this,
                [this](int v) { calls << QStringLiteral("speed(%1)").arg(v); });
        // arg() writes a bool as a number, so the tests expect record(1) for start and record(0)
        // for stop.
        connect(dlg, &SinglePlayerDlg::SignalRecord, this,
                [this](bool b) { calls << QStringLiteral("record(%1)").arg(b); });
        connect(dlg, &SinglePlayerDlg::SignalSound, this,
                [this](bool b) { calls << QStringLiteral("sound(%1)").arg(b); });
    }
    QStringList calls;
};

// Finds a child by type and object name, a QToolButton unless another type is given. Both must
// match: btnMax, for one, is looked up as a QPushButton. No match gives null.
template <class T = QToolButton>
T* Child(const QWidget& dlg, const char* name)
{
    return dlg.findChild<T*>(QString::fromLatin1(name));
}

// Sends just the press, straight to the target, whether or not it has the focus. The dialog has to
// catch it on its way to that widget.
void Key(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

}  // namespace

// The folders, the disk double and the fake main window are shared by all tests through
// application-wide objects. init() resets what a test may have left in the last two, and a test
// that changes the folder paths puts them back itself.
class SinglePlayerDlgTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        FixTimeZone();
        m_sandbox = MakeSkinSandbox();
        const QString root = m_sandbox->Root();
        // The capture and record buttons check these folders, so they are set to existing ones
        // that belong to the test.
        QSystem::Instance()->strCurCapPath = root + "/capture";
        QSystem::Instance()->strCurRecPath = root + "/record";
        QDir().mkpath(root + "/capture");
        QDir().mkpath(root + "/record");
        // The cast matters: 10 << 30 does not fit into a 32-bit int.
        m_disk = new desktop::DiskSpaceDouble(qint64(10) << 30);
        // Install() hands back the service used until now, which is kept so that cleanup can put
        // it back.
        m_previousDisk = DesktopServices::Install(m_disk);
        theClientApp.m_pMainFrame = &m_main;
    }
    void cleanupTestCase()
    {
        // The global pointer refers to a member of this object and must not outlive it.
        theClientApp.m_pMainFrame = nullptr;
        // Installing the previous service returns the double, which the test deletes.
        delete DesktopServices::Install(m_previousDisk);
    }
    // Runs before each test function: enough free space again, and no topmost calls from the test
    // before.
    void init()
    {
        m_disk->SetBytes(qint64(10) << 30);
        m_main.calls.clear();
    }

    void firstLook()
    {
        SinglePlayerDlg dlg;
        QCOMPARE(dlg.size(), QSize(900, 607));
        QCOMPARE(Child(dlg, "btnSpeed")->text(), QString("1X"));
        QCOMPARE(Child(dlg, "btnPause")->text(), QString(QChar(0xE6B3)));
        // The tooltip names what the next click does. Nothing plays yet, so it says Resume.
        QCOMPARE(Child(dlg, "btnPause")->toolTip(), QString("Resume"));
        QVERIFY(!Child(dlg, "btnSound")->isChecked());
        QVERIFY(!Child(dlg, "btnRecord")->isChecked());
        QCOMPARE(Child<ProgressBar>(dlg, "wgtProgress")->LeftText(), QString("--:--:--"));
        QVERIFY(!dlg.IsTicking());
        QVERIFY(dlg.isModal() || dlg.windowModality() == Qt::WindowModal);
        QCOMPARE(dlg.PrevButton()->toolTip(), QString("Previous"));
        QVERIFY(!dlg.RecordLabel()->isWindow());
        // As a child of the play widget the label goes along when that widget becomes a full
        // screen window.
        QCOMPARE(dlg.RecordLabel()->parentWidget(), Child<QWidget>(dlg, "wgtPlay"));
    }

    void speedAndPlayingRuleTheControls()
    {
        SinglePlayerDlg dlg;
        // Sound needs normal speed. Recording needs normal speed and a playing video, so returning
        // to 1X alone brings back just the sound button.
        dlg.SetPlaySpeed(4);
        QVERIFY(!Child(dlg, "btnSound")->isEnabled());
        QVERIFY(!Child(dlg, "btnRecord")->isEnabled());
        dlg.SetPlaySpeed(1);
        QVERIFY(Child(dlg, "btnSound")->isEnabled());
        QVERIFY(!Child(dlg, "btnRecord")->isEnabled());
        dlg.SetPlaying(true);
        QVERIFY(Child(dlg, "btnRecord")->isEnabled());
        QCOMPARE(Child(dlg, "btnPause")->toolTip(), QString("Pause"));
        dlg.SetControlsEnabled(false);
        QVERIFY(!Child<QWidget>(dlg, "wgtProgress")->isEnabled());
        // The full screen button is left out of the general switch and stays usable.
        QVERIFY(Child(dlg, "btnFullScreen")->isEnabled());
        // Controls are addressed by number: 6 is the progress bar and 2 the capture button.
        dlg.SetControlEnabled(6, true);
        QVERIFY(Child<QWidget>(dlg, "wgtProgress")->isEnabled());
        dlg.SetControlVisible(2, false);
        QVERIFY(Child(dlg, "btnCapture")->isHidden());
        // A number without a control is accepted and has no effect.
        dlg.SetControlVisible(5, false);  // no such control
    }

    void pausingEndsFastPlayAndRecording()
    {
        SinglePlayerDlg dlg;
        Recorder rec(&dlg);
        dlg.SetPlaying(true);
        dlg.SetPlaySpeed(8);
        Child(dlg, "btnPause")->click();
        // Pause is asked for first, then the return to normal speed.
        QCOMPARE(rec.calls, (QStringList{"pause", "speed(1)"}));
        QCOMPARE(Child(dlg, "btnSpeed")->text(), QString("1X"));
        rec.calls.clear();
        dlg.SetRecording(true);
        Child(dlg, "btnPause")->click();
        // The dialog was not told that play stopped, so the click asks for pause once more: clicks
        // do not change the playing state. The recording ends before the pause, and at 1X no speed
        // request follows.
        QCOMPARE(rec.calls, (QStringList{"record(0)", "pause"}));
        dlg.SetPlaying(false);
        rec.calls.clear();
        Child(dlg, "btnPause")->click();
        QCOMPARE(rec.calls, (QStringList{"resume"}));
    }

    // Pause, seek, pause, seek (the owner reporting each pause): after every seek the dialog
    // shows that it plays, and the next click pauses.
    void aSeekAfterEveryPausePlaysOn()
    {
        SinglePlayerDlg dlg;
        Recorder rec(&dlg);
        // Plays the owner, who reports back that play has stopped. Without this the dialog would
        // go on believing that it plays.
        connect(&dlg, &SinglePlayerDlg::SignalPause, &dlg, [&dlg] { dlg.SetPlaying(false); });
        QVERIFY(dlg.SetTimeRange(1000, 1100, true));
        dlg.SetPlaying(true);
        // One round would not show a state that sticks after the first seek, so the sequence is
        // repeated with a different target each time.
        for (int round = 0; round < 3; ++round) {
            rec.calls.clear();
            Child(dlg, "btnPause")->click();
            QCOMPARE(rec.calls, (QStringList{"pause"}));
            QVERIFY(!dlg.IsPlaying());
            dlg.OnSeek(10 + round);
            // The seek itself puts the dialog into the playing state; the owner reports nothing
            // here.
            QVERIFY2(dlg.IsPlaying(), qPrintable(QString::number(round)));
            QCOMPARE(Child(dlg, "btnPause")->toolTip(), QString("Pause"));
        }
    }

    void speedPopupWhileRecording()
    {
        SinglePlayerDlg dlg;
        // The popup is asked for isVisible(), which needs a visible dialog if the popup is its
        // child.
        dlg.show();
        Recorder rec(&dlg);
        dlg.SetPlaying(true);
        dlg.SetRecording(true);
        Child(dlg, "btnSpeed")->click();
        QVERIFY(dlg.SpeedPopup()->isVisible());
        QTest::mouseClick(dlg.SpeedPopup()->Button(3), Qt::LeftButton);
        // The recording is stopped before the fast speed is requested.
        QCOMPARE(rec.calls, (QStringList{"record(0)", "speed(16)"}));
        QCOMPARE(dlg.GetPlaySpeed(), 16);
        rec.calls.clear();
        Child(dlg, "btnSpeed")->click();
        QTest::mouseClick(dlg.SpeedPopup()->Button(0), Qt::LeftButton);
        // SetRecording(false) was not called in between. Going back to 1X still sends no record
        // request.
        QCOMPARE(rec.calls, (QStringList{"speed(1)"}));
    }

    void seekingByKeyAndBar()
    {
        SinglePlayerDlg dlg;
        dlg.show();
        Recorder rec(&dlg);
        QVERIFY(dlg.SetTimeRange(1000, 1100, true));
        QVERIFY(dlg.IsTicking());
        dlg.SetCurrentTime(1099);
        // The key goes to the capture button to show that the dialog picks it up from its
        // children. 99 + 5 seconds would pass the end, so the seek goes to 99.
        Key(Child(dlg, "btnCapture"), Qt::Key_Right);
        QCOMPARE(rec.calls, (QStringList{"seek(99)"}));
        Key(Child(dlg, "btnCapture"), Qt::Key_Right);  // within the same two ticks
        QCOMPARE(rec.calls.size(), 1);
        // A key seek blocks further ones until two ticks have passed, which slows down a held key.
        // The ticks are called directly to save the wait.
        dlg.OnTimeOut();
        dlg.OnTimeOut();
        QVERIFY(dlg.SeekKeyPermit());
        // A release at the end of the bar seeks one second before the end.
        rec.calls.clear();
        // The range is 100 seconds long, so an offset of 100 is its very end and is drawn back by
        // one.
        dlg.OnSeek(100);
        QCOMPARE(rec.calls, (QStringList{"seek(99)"}));

        // No seeking while recording, by key or by the bar.
        rec.calls.clear();
        dlg.SetRecording(true);
        // Left would normally step back 5 seconds.
        Key(&dlg, Qt::Key_Left);
        QCOMPARE(rec.calls.size(), 0);
        QVERIFY(!Child<ProgressBar>(dlg, "wgtProgress")->IsSeekEnabled());
        QVERIFY(!dlg.SetTimeRange(5, 5, true));
        // The refused range leaves the earlier one in force.
        QCOMPARE(dlg.GetBeginTime(), 1000);
    }

    void spaceFromAnyWatchedWidgetAndOtherKeysSwallowed()
    {
        SinglePlayerDlg dlg;
        Recorder rec(&dlg);
        for (const char* name : {"wgtVideoWindow", "lblTitle", "wgtOperate", "btnClose"})
            Key(Child<QWidget>(dlg, name), Qt::Key_Space);
        // Nothing reports that play has begun, so each Space asks for resume again. On btnClose
        // the key must not reach the button, which would take Space as a press.
        QCOMPARE(rec.calls, (QStringList{"resume", "resume", "resume", "resume"}));
        Key(Child<QWidget>(dlg, "wgtPlay"), Qt::Key_Tab);
        QCOMPARE(rec.calls.size(), 4);
        Key(&dlg, Qt::Key_Escape);  // outside full screen: nothing
        QVERIFY(!dlg.IsFullScreen());
        QVERIFY(m_main.calls.isEmpty());
    }

    void fullScreenAndBack()
    {
        SinglePlayerDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Both pointers are taken before the switch, so the same two widgets are followed into
        // full screen and back.
        QWidget* play = Child<QWidget>(dlg, "wgtPlay");
        QWidget* operate = Child<QWidget>(dlg, "wgtOperate");
        Child(dlg, "btnFullScreen")->click();
        QVERIFY(dlg.IsFullScreen());
        QVERIFY(play->isWindow());
        QCOMPARE(play->geometry(), QGuiApplication::primaryScreen()->geometry());
        QVERIFY(operate->isWindow());
        QCOMPARE(Child(dlg, "btnFullScreen")->toolTip(), QString("Exit Full Screen"));
        QVERIFY(dlg.FullScreenTip()->isVisible());
        // On entering full screen the main window gives up its topmost state, so that it does not
        // cover the video. It gets the state back on leaving.
        QCOMPARE(m_main.calls, QList<bool>{false});
        // The indicator rides with the video, centred at its top.
        dlg.SetRecording(true);
        // The label is 100 wide: on a play widget of 1920 it would start at (1920 - 100) / 2 =
        // 910.
        QCOMPARE(dlg.RecordLabel()->pos(), QPoint((play->width() - 100) / 2, 10));

        // Sent to the video widget, which in full screen sits in a window of its own and not in
        // the dialog's.
        Key(Child<QWidget>(dlg, "wgtVideoWindow"), Qt::Key_Escape);
        QVERIFY(!dlg.IsFullScreen());
        QVERIFY(!play->isWindow());
        QVERIFY(!operate->isWindow());
        QCOMPARE(m_main.calls, (QList<bool>{false, true}));
        QCOMPARE(Child(dlg, "btnFullScreen")->toolTip(), QString("Full Screen"));
    }

    void captureAndRecordCheckTheFolders()
    {
        // In place before the first click, so that it collects the toasts the dialog raises.
        PromptAnswerer prompts;
        SinglePlayerDlg dlg;
        Recorder rec(&dlg);
        // The record button is enabled only while playing, and click() does nothing on a disabled
        // button.
        dlg.SetPlaying(true);
        Child(dlg, "btnCapture")->click();
        Child(dlg, "btnRecord")->click();
        QCOMPARE(rec.calls, (QStringList{"capture", "record(1)"}));

        // A full disk refuses a new recording and unchecks the button...
        rec.calls.clear();
        // 10 MiB, which is to count as a full disk here.
        m_disk->SetBytes(10 << 20);
        // The earlier record(1) was never confirmed by SetRecording(true), so this click is again
        // a request to start. The dialog goes by the reported state and not by the button's check
        // mark.
        Child(dlg, "btnRecord")->click();
        QVERIFY(rec.calls.isEmpty());
        // The click itself checks a checkable button, so a refusal has to take the mark back.
        QVERIFY(!Child(dlg, "btnRecord")->isChecked());
        // ...but never keeps a running one going.
        dlg.SetRecording(true);
        Child(dlg, "btnRecord")->click();
        QCOMPARE(rec.calls, (QStringList{"record(0)"}));

        // A missing folder gives the toast and no request.
        rec.calls.clear();
        m_disk->SetBytes(qint64(10) << 30);
        // Otherwise the click on record would be taken as a stop, which does not check the folder.
        dlg.SetRecording(false);
        const QString capture = QSystem::Instance()->strCurCapPath;
        QSystem::Instance()->strCurCapPath = m_sandbox->Root() + "/gone";
        QSystem::Instance()->strCurRecPath = m_sandbox->Root() + "/gone";
        Child(dlg, "btnCapture")->click();
        Child(dlg, "btnRecord")->click();
        QVERIFY(rec.calls.isEmpty());
        // One toast from each of the two buttons.
        QCOMPARE(prompts.Toasts().size(), 2);
        QCOMPARE(prompts.Toasts().at(0).text, QString("Storage path is not existed"));
        QCOMPARE(prompts.Toasts().at(0).parent, &dlg);
        QVERIFY(!prompts.Toasts().at(0).success);
        // The paths live in an application-wide object and init() does not reset them, so they are
        // put back for the tests that follow.
        QSystem::Instance()->strCurCapPath = capture;
        QSystem::Instance()->strCurRecPath = m_sandbox->Root() + "/record";
    }

    void arrowsShowOverTheVideoOnly()
    {
        SinglePlayerDlg dlg;
        dlg.move(0, 0);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QWidget* play = Child<QWidget>(dlg, "wgtPlay");
        // The lower part of the video counts; the title band does not.
        QCursor::setPos(play->mapToGlobal(QPoint(play->width() / 2, play->height() - 10)));
        // The tick reads the cursor position and shows or hides the arrows. It is called directly
        // to save waiting for the timer.
        dlg.OnTimeOut();
        QVERIFY(dlg.PrevButton()->isVisible());
        QVERIFY(dlg.NextButton()->isVisible());
        // Inside the dialog, but over the title band.
        QCursor::setPos(dlg.mapToGlobal(QPoint(450, 20)));
        dlg.OnTimeOut();
        QVERIFY(!dlg.PrevButton()->isVisible());
        // Shows the arrows at once, although the cursor is over the title and no tick has run.
        dlg.SetPrevNextVisible(true);
        QVERIFY(dlg.NextButton()->isVisible());
        // Switching the arrows off outweighs the cursor: the next tick finds it in the middle of
        // the video and must still keep them hidden.
        dlg.SetPrevNextVisible(false);
        QCursor::setPos(play->mapToGlobal(play->rect().center()));
        dlg.OnTimeOut();
        QVERIFY(!dlg.PrevButton()->isVisible());
        // Integer division: (607 - 76) / 2 = 531 / 2 = 265. The next arrow is 30 wide and ends at
        // the right edge, so it starts at 870.
        QCOMPARE(dlg.PrevButton()->pos(), QPoint(0, (607 - 76) / 2));
        QCOMPARE(dlg.NextButton()->pos(), QPoint(900 - 30, (607 - 76) / 2));
    }

    void roundedCornersUnlessMaximised()
    {
        SinglePlayerDlg dlg;
        dlg.show();
        // The corner pixel is cut out by the window mask, while the middle belongs to it.
        QVERIFY(!dlg.mask().contains(QPoint(0, 0)));
        QVERIFY(dlg.mask().contains(QPoint(450, 300)));
        dlg.OnBtnMax();
        QVERIFY(dlg.IsMaximizedMark());
        QCOMPARE(Child<QPushButton>(dlg, "btnMax")->text(), QString(QChar(0xE6C1)));
        // Maximised, the mask must cover the full rectangle. Removing it would not pass, as mask()
        // is then an empty region that contains no point.
        QVERIFY(dlg.mask().contains(QPoint(0, 0)));
        // The same call toggles back, and the rounded corners return.
        dlg.OnBtnMax();
        QVERIFY(!dlg.mask().contains(QPoint(0, 0)));
    }

    void videoPixelsAndClose()
    {
        SinglePlayerDlg dlg;
        Recorder rec(&dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.SetTitle("Gate", "2026/1/2 03:04:05");
        dlg.SetTimeRange(1000, 2000, true);
        dlg.SetVideoState(1);
        dlg.SetVideoUpdatesEnabled(false);
        auto* video = Child<SingleVideoWidget>(dlg, "wgtVideoWindow");
        int w = 0, h = 0;
        // The cast is unchecked: the handle has to be the sink that takes the frames.
        auto* sink = static_cast<ZROpenSDK_VideoSink*>(dlg.GetPlayWndHandle());
        // The sink names the size it wants. A frame of just that size needs no scaling, so its
        // colour can be matched exactly.
        sink->GetFrameSize(&w, &h);
        QVERIFY(w > 0 && h > 0);
        QImage frame(w, h, QImage::Format_RGB32);
        frame.fill(QColor(200, 30, 160));
        // The line length is passed along because QImage may pad its rows.
        sink->OnFrame(frame.constBits(), w, h, frame.bytesPerLine());
        const QImage shot = dlg.grab().toImage();
        // The video widget's area in the dialog's coordinates, as the shot is taken of the whole
        // dialog.
        const QRect area(video->mapTo(&dlg, QPoint(0, 0)), video->size());
        // A tenth may differ, which leaves room for anything drawn over the video. The product is
        // formed before the division to keep the integer result exact enough: 800 x 500 gives
        // 360000.
        QVERIFY(CountPixels(shot, area, [](const QColor& c) { return c == QColor(200, 30, 160); }) > w * h * 9 / 10);
        SaveShot(&dlg, "single-player");

        dlg.SetRecording(true);
        dlg.OnClose();
        // A running recording is ended before the stop, so that the owner can finish it while the
        // video is still there.
        QCOMPARE(rec.calls, (QStringList{"record(0)", "stop"}));
        QVERIFY(!dlg.IsTicking());
        QVERIFY(!dlg.isVisible());
        // Closing also clears the title and the video state, so the dialog can be used again for
        // another video.
        QCOMPARE(Child<QLabel>(dlg, "lblTitle")->text(), QString());
        QCOMPARE(dlg.GetVideoState(), 0);
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
    // Owned by the test: created in initTestCase and deleted in cleanupTestCase, after it has been
    // uninstalled.
    desktop::DiskSpaceDouble* m_disk = nullptr;
    // Only kept to be reinstalled; the test never deletes it.
    desktop::DiskSpace* m_previousDisk = nullptr;
    // The application's global pointer refers to it from initTestCase until cleanupTestCase.
    FakeMainWindow m_main;
};

QTEST_MAIN(SinglePlayerDlgTest)
#include "SinglePlayerDlgTest.moc"
