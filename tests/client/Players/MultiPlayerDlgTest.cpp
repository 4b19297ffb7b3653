// The multi-player dialog: its first look, how a cell's play record sets the shared buttons and
// picks the selected cell's progress bar, the arrow-key seek with its two-tick permit, the
// speed popup, closing and paging, and the pictures of four playing cells.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "../VideoWindow/VideoTestSupport.h"
#include "Common/MultiPlayerDlg.h"
#include "Common/PixmapButtonEx.h"
#include "Common/PlayBackSpeed.h"
#include "Common/PlaybackWndInfo.h"
#include "Common/ProgressBar.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"
#include "VideoWindow/VideoBar.h"
#include "ZROpenSDK_VideoSink.h"

using namespace VideoTest;

namespace {

// Looks a button up by its object name among all descendants and gives null when none matches, so
// the names used in the tests must match those in the dialog.
QPushButton* Btn(const MultiPlayerDlg& dlg, const char* name)
{
    return dlg.findChild<QPushButton*>(QString::fromLatin1(name));
}

// sendEvent() delivers before it returns, so the result can be checked on the next line. The key
// goes straight to the target whatever has the focus, and no release follows.
void Key(QObject* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

// Builds the play record the owner hands to UpdateStatus(). The defaults are a cloud record with
// sound off and no recording. In these tests state -1 is playing, -2 paused, -4 stopped and 0
// starting.
PlaybackWndInfo_t Record(int state, int speed, const QString& type = "cloud", bool audio = false, bool rec = false)
{
    PlaybackWndInfo_t info;
    info.iPlayState = state;
    info.iSpeed = speed;
    info.strPlayType = type;
    info.bAudioOpen = audio;
    info.bRecording = rec;
    return info;
}

}  // namespace

// Each test builds its own dialog, so no state passes from one to the next. They share only the
// settings sandbox made in initTestCase().
class MultiPlayerDlgTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        FixTimeZone();
        m_sandbox = MakeSkinSandbox();
    }

    void firstLook()
    {
        MultiPlayerDlg dlg;
        QCOMPARE(dlg.size(), QSize(900, 607));
        QCOMPARE(dlg.GetPlaySpeed(), 1);
        QCOMPARE(Btn(dlg, "btnPause")->toolTip(), QString("Pause"));
        QCOMPARE(Btn(dlg, "btnSound")->toolTip(), QString("Open Audio"));
        QCOMPARE(dlg.PrevButton()->toolTip(), QString("Previous"));
        QVERIFY(!dlg.IsTicking());
        // All four cells start in video state 3, the state a cell also returns to when the dialog
        // pages on.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(dlg.VideoWindow()->GetVideoState(i), 3);
        // There are four bars. An index outside 0 to 3, here 7 and -1, gives the last one instead
        // of null, and the key seek for higher cells further down relies on that.
        QCOMPARE(dlg.GetProgressBar(7), dlg.findChild<ProgressBar*>("progress_3"));
        QCOMPARE(dlg.GetProgressBar(-1), dlg.findChild<ProgressBar*>("progress_3"));
        QCOMPARE(dlg.GetProgressBar(1), dlg.findChild<ProgressBar*>("progress_1"));
        QCOMPARE(dlg.StartTimer(), 0);
        // Starting a running timer also returns 0, so callers need not check IsTicking() first.
        QCOMPARE(dlg.StartTimer(), 0);
        QVERIFY(dlg.IsTicking());
    }

    void playRecordSetsTheButtons_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("enabled");  // pause sound capture record speed as 0/1
        QTest::addColumn<bool>("pauseChecked");
        QTest::addColumn<bool>("speedShown");
        // The digits stand for pause, sound, capture, record and speed in that order. At 4X sound
        // and recording are off and the other three stay on; at 1X all five are on.
        QTest::newRow("playing at 4X") << -1 << 4 << "cloud" << "10101" << false << true;
        QTest::newRow("playing at 1X") << -1 << 1 << "cloud" << "11111" << false << true;
        // A paused cell keeps everything except recording.
        QTest::newRow("paused") << -2 << 1 << "cloud" << "11101" << true << true;
        QTest::newRow("stopped") << -4 << 1 << "cloud" << "00000" << false << true;
        // For a device record the speed button is hidden, not just disabled.
        QTest::newRow("starting, device record") << 0 << 1 << "dev-time" << "00000" << false << false;
    }
    void playRecordSetsTheButtons()
    {
        QFETCH(int, state);
        QFETCH(int, speed);
        QFETCH(QString, type);
        QFETCH(QString, enabled);
        QFETCH(bool, pauseChecked);
        QFETCH(bool, speedShown);
        MultiPlayerDlg dlg;
        dlg.UpdateStatus(Record(state, speed, type));
        QString actual;
        // The names follow the order of the digits in the rows, so a mismatch shows at once which
        // button is wrong.
        for (const char* name : {"btnPause", "btnSound", "btnCapture", "btnRecord", "btnSpeed"})
            actual += Btn(dlg, name)->isEnabled() ? '1' : '0';
        QCOMPARE(actual, enabled);
        QCOMPARE(Btn(dlg, "btnPause")->isChecked(), pauseChecked);
        QCOMPARE(Btn(dlg, "btnPause")->toolTip(), QString(pauseChecked ? "Resume" : "Pause"));
        // The dialog is never shown in this test, so isVisible() would be false for every button.
        // isHidden() reports only whether the button itself was hidden.
        QCOMPARE(!Btn(dlg, "btnSpeed")->isHidden(), speedShown);
        QCOMPARE(Btn(dlg, "btnSpeed")->text(), QString("%1X").arg(speed));
        QCOMPARE(dlg.GetPlaySpeed(), speed);
        // The second record has sound and recording on, and both tooltips switch to the action the
        // next click would perform.
        dlg.UpdateStatus(Record(-1, 1, type, true, true));
        QCOMPARE(Btn(dlg, "btnSound")->toolTip(), QString("Close Audio"));
        QCOMPARE(Btn(dlg, "btnRecord")->toolTip(), QString("Stop Record"));
        // Indexes beyond the five controls, on either side, leave the pause button as it was.
        // Index 0 is the pause button.
        dlg.SetControlEnabled(5, false);
        dlg.SetControlEnabled(-1, false);
        QVERIFY(Btn(dlg, "btnPause")->isEnabled());
        dlg.SetControlEnabled(0, false);
        QVERIFY(!Btn(dlg, "btnPause")->isEnabled());
    }

    // The order matters: a cell is selected first, then a record is passed in, and the page is
    // checked after that. The seek permit is spent and regained step by step through the whole
    // test.
    void selectedCellsBarAndKeySeeks()
    {
        MultiPlayerDlg dlg;
        dlg.show();
        QSignalSpy seeks(&dlg, &MultiPlayerDlg::SignalSeek);
        QSignalSpy plays(&dlg, &MultiPlayerDlg::SignalPlay);
        auto* stack = dlg.findChild<QStackedWidget*>("stackedWidget");
        // Every bar runs from 1000 to 2000, so a seek offset is the position minus 1000.
        for (int i = 0; i < 4; ++i)
            dlg.GetProgressBar(i)->SetRange(1000, 2000, true);
        dlg.GetProgressBar(2)->SetPosition(1500);
        dlg.VideoWindow()->SetSelectedWnd(2);
        dlg.UpdateStatus(Record(-1, 1));
        QCOMPARE(stack->currentIndex(), 2);

        // The selected bar stands at 1500. Five seconds ahead is 1505, which goes out as the
        // offset 505.
        Key(dlg.VideoWindow(), Qt::Key_Right);
        QCOMPARE(seeks.count(), 1);
        QCOMPARE(seeks.at(0).at(0).toInt(), 505);  // 5 seconds ahead, as an offset from the begin
        // The first seek used up the permit, so a second press right after it sends nothing.
        Key(dlg.VideoWindow(), Qt::Key_Right);
        QCOMPARE(seeks.count(), 1);
        // The ticks are called by hand, since the timer is not started here. Two of them give the
        // permit back without any waiting.
        dlg.OnTimeOut();
        dlg.OnTimeOut();
        QVERIFY(dlg.SeekPermit());
        // Both keys are sent to the close button, and together they yield exactly one SignalPlay.
        Key(Btn(dlg, "btnClose"), Qt::Key_Space);
        Key(Btn(dlg, "btnClose"), Qt::Key_Tab);
        QCOMPARE(plays.count(), 1);

        // No key seek while recording.
        dlg.UpdateStatus(Record(-1, 1, "cloud", false, true));
        // The permit is available again at this point, so the recording alone is what holds the
        // seek back.
        Key(&dlg, Qt::Key_Left);
        QCOMPARE(seeks.count(), 1);

        // Beyond four cells the page stays and the keys step the fourth bar.
        dlg.UpdateStatus(Record(-1, 1));
        dlg.SetWndNum(9);
        // Cell 5 has no bar of its own, so GetProgressBar() falls back to the fourth. From 1100 a
        // step of five seconds gives the offset 105. The permit is still unspent, because the
        // press during recording did not use it.
        dlg.VideoWindow()->SetSelectedWnd(5);
        dlg.UpdateStatus(Record(-1, 1));
        QCOMPARE(stack->currentIndex(), 2);  // cell 5 has no page: the page stays
        dlg.GetProgressBar(3)->SetPosition(1100);
        Key(dlg.VideoWindow(), Qt::Key_Right);
        QCOMPARE(seeks.count(), 2);
        QCOMPARE(seeks.at(1).at(0).toInt(), 105);
    }

    // The button opens the popup and a second click closes it without sending a speed. Only a
    // choice inside the popup emits SignalSpeed.
    void speedPopupAsksOnly()
    {
        MultiPlayerDlg dlg;
        dlg.show();
        QSignalSpy speeds(&dlg, &MultiPlayerDlg::SignalSpeed);
        Btn(dlg, "btnSpeed")->click();
        QVERIFY(dlg.SpeedPopup()->isVisible());
        Btn(dlg, "btnSpeed")->click();
        QVERIFY(!dlg.SpeedPopup()->isVisible());
        QCOMPARE(speeds.count(), 0);
        Btn(dlg, "btnSpeed")->click();
        // The button at index 2 stands for 8X, and the signal carries the speed itself and not the
        // index.
        QTest::mouseClick(dlg.SpeedPopup()->Button(2), Qt::LeftButton);
        QCOMPARE(speeds.count(), 1);
        QCOMPARE(speeds.at(0).at(0).toInt(), 8);
        QCOMPARE(dlg.GetPlaySpeed(), 1);  // the owner's next record sets the button
    }

    void closingAndPaging()
    {
        MultiPlayerDlg dlg;
        dlg.show();
        QSignalSpy close(&dlg, &MultiPlayerDlg::SignalClose);
        QSignalSpy next(&dlg, &MultiPlayerDlg::SignalNext);
        // The timer, title, cell state and speed are all moved off their defaults first, so the
        // checks after Next show a real reset.
        dlg.StartTimer();
        dlg.SetTitle("Four doors", "2026/1/2");
        dlg.SetVideoState(1, 1);
        dlg.UpdateStatus(Record(-1, 4));
        // Next clears the dialog for other content but keeps it open: cell 1 returns to state 3,
        // the title empties and the speed falls back to 1. Close also stops the timer and hides
        // the dialog.
        dlg.NextButton()->click();
        QCOMPARE(next.count(), 1);
        QCOMPARE(dlg.VideoWindow()->GetVideoState(1), 3);
        QCOMPARE(dlg.findChild<QLabel*>("lblTitle")->text(), QString());
        QCOMPARE(dlg.GetPlaySpeed(), 1);
        QVERIFY(dlg.isVisible());
        Btn(dlg, "btnClose")->click();
        QCOMPARE(close.count(), 1);
        QVERIFY(!dlg.IsTicking());
        QVERIFY(!dlg.isVisible());
    }

    void arrowsFollowTheVideoArea()
    {
        MultiPlayerDlg dlg;
        dlg.move(0, 0);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // (450, 20) is near the top edge of the dialog, outside the video area. The arrows are
        // updated on a tick, so each cursor move is followed by a direct OnTimeOut() instead of a
        // wait.
        QCursor::setPos(dlg.mapToGlobal(QPoint(450, 20)));
        dlg.OnTimeOut();
        QVERIFY(!dlg.PrevButton()->isVisible());
        QCursor::setPos(dlg.VideoWindow()->mapToGlobal(dlg.VideoWindow()->rect().center()));
        dlg.OnTimeOut();
        QVERIFY(dlg.PrevButton()->isVisible());
        // This call takes effect at once, with no tick in between.
        dlg.SetPrevNextVisible(false);
        QVERIFY(!dlg.NextButton()->isVisible());
        dlg.SetPrevNextVisible(true);
        dlg.SetPrevNextVisible(true);  // one connection only
        QVERIFY(dlg.NextButton()->isVisible());
    }

    void fourCellsPlayAndTheBarsShowTheirTitles()
    {
        MultiPlayerDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVideoWindow* grid = dlg.VideoWindow();
        grid->SetOverlayEnable(true);
        const QColor colours[4] = {QColor(250, 0, 0), QColor(0, 250, 0), QColor(0, 0, 250), QColor(250, 250, 0)};
        for (int i = 0; i < 4; ++i) {
            // The cell is put into the playing state before its handle is fetched and a frame is
            // sent to it.
            dlg.SetVideoState(i, 1);
            dlg.SetWndUpdatesEnabled(i, false);
            auto* sink = static_cast<ZROpenSDK_VideoSink*>(dlg.GetWndHandle(i));
            int w = 0, h = 0;
            // The sink states the frame size it wants, and the test picture is made to that size.
            sink->GetFrameSize(&w, &h);
            QImage frame(w, h, QImage::Format_RGB32);
            frame.fill(colours[i]);
            // RGB32 uses four bytes per pixel. The line length is passed separately because the
            // sink gets only a raw pointer. The image lives only for this pass of the loop.
            sink->OnFrame(frame.constBits(), w, h, frame.bytesPerLine());
        }
        dlg.SetWndTitle(0, "Front door", true);
        QCOMPARE(grid->Manager()->Bar(0)->Title(), QString("Front door"));
        QVERIFY(grid->Manager()->Bar(0)->IsEnable());
        // The whole dialog is grabbed, so the cells are checked as they appear inside it with
        // everything drawn on top.
        const QImage shot = dlg.grab().toImage();
        SaveShot(&dlg, "multi-player");
        for (int i = 0; i < 4; ++i) {
            QRect cell;
            QVERIFY(grid->GetWndRect(i, cell));
            // GetWndRect() answers in the grid's coordinates, so the rectangle is moved into those
            // of the dialog, which the grabbed picture uses.
            cell.translate(grid->mapTo(&dlg, QPoint(0, 0)));
            const QColor c = colours[i];
            // More than half of the cell must have exactly the frame's colour. The remainder
            // leaves room for the title bar and other things drawn over the video.
            QVERIFY2(CountPixels(shot, cell, [c](const QColor& p) { return p == c; }) > cell.width() * cell.height() / 2,
                     qPrintable(QString::number(i)));
        }
    }

private:
    // Held for the life of the test object, so the sandbox made in initTestCase() stays in place
    // for every dialog.
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

QTEST_MAIN(MultiPlayerDlgTest)
#include "MultiPlayerDlgTest.moc"
