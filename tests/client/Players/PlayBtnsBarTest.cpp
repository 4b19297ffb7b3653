// The play buttons bar: its first look, what each button asks for and in which order, the
// speed popup, the enabling rules at normal and fast speed, and its place over the parent.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "../VideoWindow/VideoTestSupport.h"
#include "Common/PlayBackSpeed.h"
#include "Common/PlayBtnsBar.h"

using namespace VideoTest;

namespace {

// Finds a button by object name. The result is null for an unknown name, so the names in the tests
// must match those the bar gives its buttons.
QPushButton* Btn(const PlayBtnsBar& bar, const char* name)
{
    return bar.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Every signal of the bar, recorded in order as "name" or "name(arg)".
class Recorder : public QObject {
public:
    // The recorder is the context object of its connections, so they end with it. It needs no
    // Q_OBJECT, as it has no signals or slots of its own, just lambdas.
    explicit Recorder(PlayBtnsBar* bar)
    {
        // A generic lambda, so that one helper takes any of the bar's signals without arguments.
        // The name is captured as a pointer, which is fine for the string literals passed in.
        auto add = [this, bar](auto signal, const char* name) {
            connect(bar, signal, this, [this, name] { calls << QString::fromLatin1(name); });
        };
        add(&PlayBtnsBar::SignalSetPlay, "play");
        add(&PlayBtnsBar::SignalSetPause, "pause");
        add(&PlayBtnsBar::SignalSetSoundOn, "soundOn");
        add(&PlayBtnsBar::SignalSetSoundOff, "soundOff");
        add(&PlayBtnsBar::SignalSetCapture, "capture");
        add(&PlayBtnsBar::SignalSetRecord, "record");
        add(&PlayBtnsBar::SignalSetRecordStop, "recordStop");
        add(&PlayBtnsBar::SignalSetFullScreen, "fullScreen");
        add(&PlayBtnsBar::SignalSetFullScreenExit, "fullScreenExit");
        // The speed signal carries a value, so it is connected on its own and recorded as, say,
        // speed(16).
        connect(bar, &PlayBtnsBar::SignalSetPlaySpeed, this,
                [this](int speed) { calls << QStringLiteral("speed(%1)").arg(speed); });
    }
    // Tests clear this list between steps, so that a comparison covers just the latest action.
    QStringList calls;
};

// Picks a speed as a user would, through the speed button and the popup. The index is the place in
// the popup: 0 is 1X and 3 is 16X. The popup must be closed beforehand, because the button toggles
// it and would otherwise close it.
void ChooseSpeed(PlayBtnsBar& bar, int index)
{
    Btn(bar, "btn3Speed")->click();
    QVERIFY(bar.SpeedPopup()->isVisible());
    QTest::mouseClick(bar.SpeedPopup()->Button(index), Qt::LeftButton);
}

}  // namespace

// The tests play the bar's owner: setters tell the bar the state of play, clicks make it ask for
// something, and a Recorder notes the requests in order. Each test has its own bar.
class PlayBtnsBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_sandbox = MakeSkinSandbox(); }

    void firstLook()
    {
        QWidget parent;
        // The parent is declared first, so the bar is destroyed before it and leaves its child
        // list. The other way round the parent would delete a bar that lives on the stack.
        PlayBtnsBar bar(&parent, 3);
        QCOMPARE(bar.Index(), 3);
        QCOMPARE(Btn(bar, "btn3Speed")->text(), QString("1X"));
        // isHidden() is asked and not isVisible(): the parent is never shown, so isVisible() would
        // be false for every button.
        QVERIFY(!Btn(bar, "btn1Play")->isHidden());
        QVERIFY(!Btn(bar, "btn1Play")->isEnabled());
        QVERIFY(Btn(bar, "btn1Pause")->isHidden());
        QVERIFY(!Btn(bar, "btn2Sound")->isEnabled());
        QVERIFY(Btn(bar, "btn2SoundOff")->isHidden());
        QVERIFY(!Btn(bar, "btn6FullScreen")->isHidden());
        QVERIFY(Btn(bar, "btn6FullScreenExit")->isHidden());
        QVERIFY(Btn(bar, "btn5Record")->isCheckable());
        QVERIFY(!bar.isWindow());
    }

    void enablingFollowsPlayingSpeedAndTheBar()
    {
        QWidget parent;
        PlayBtnsBar bar(&parent, 0);
        // Playing and enabling are separate conditions, and capture needs both. Playing comes
        // first here to show that it is not enough alone.
        bar.SetPlaying(true);
        QVERIFY(!Btn(bar, "btn4Capture")->isEnabled());  // the bar is not enabled yet
        bar.SetEnable(true);
        QVERIFY(Btn(bar, "btn4Capture")->isEnabled());
        QVERIFY(Btn(bar, "btn5Record")->isEnabled());
        QVERIFY(Btn(bar, "btn2Sound")->isEnabled());
        QVERIFY(!Btn(bar, "btn1Pause")->isHidden());
        QVERIFY(Btn(bar, "btn1Play")->isHidden());
        // Sound is off limits above normal speed, so its button is disabled at 4X although the bar
        // is enabled and playing.
        bar.SetSpeed(4);
        QCOMPARE(Btn(bar, "btn3Speed")->text(), QString("4X"));
        QVERIFY(!Btn(bar, "btn2Sound")->isEnabled());
        // The same speed again still re-evaluates the sound buttons.
        Btn(bar, "btn2Sound")->setEnabled(true);
        // The button was enabled behind the bar's back. An early return for an unchanged speed
        // would leave it so.
        bar.SetSpeed(4);
        QVERIFY(!Btn(bar, "btn2Sound")->isEnabled());
        bar.SetPlaying(false);
        QVERIFY(!Btn(bar, "btn4Capture")->isEnabled());
        QVERIFY(!Btn(bar, "btn5Record")->isEnabled());
    }

    void pausingWhileRecordingFast()
    {
        QWidget parent;
        PlayBtnsBar bar(&parent, 0);
        Recorder recorder(&bar);
        // click() has no effect on a disabled button, so the bar and its play controls are enabled
        // before the pause click.
        bar.SetEnable(true);
        bar.SetPlayBtnEnable(true);
        bar.SetPlaying(true);
        bar.SetRecording(true);
        QVERIFY(Btn(bar, "btn5Record")->isChecked());
        bar.SetSpeed(8);
        Btn(bar, "btn1Pause")->click();
        // One click makes three requests in a fixed order: the recording ends first, then play
        // pauses, then the speed drops to 1X. The setters called before leave no entry, so they
        // change the look without asking the owner for anything.
        QCOMPARE(recorder.calls, (QStringList{"recordStop", "pause", "speed(1)"}));
        QCOMPARE(Btn(bar, "btn3Speed")->text(), QString("1X"));
    }

    void choosingSpeedsFromThePopup()
    {
        QWidget parent;
        parent.resize(800, 600);
        // A child counts as visible only when its parent is shown, and this test asks the popup
        // for isVisible().
        parent.show();
        PlayBtnsBar bar(&parent, 0);
        bar.SetFullScreen(false);
        bar.show();
        Recorder recorder(&bar);
        bar.SetEnable(true);
        bar.SetPlaying(true);
        bar.SetRecording(true);

        ChooseSpeed(bar, 3);  // 16X
        // Fast play and recording exclude each other, so the recording is stopped before the new
        // speed is asked for.
        QCOMPARE(recorder.calls, (QStringList{"recordStop", "speed(16)"}));
        QCOMPARE(bar.GetSpeed(), 16);
        QVERIFY(!bar.SpeedPopup()->isVisible());
        QVERIFY(!Btn(bar, "btn5Record")->isEnabled());
        QVERIFY(!Btn(bar, "btn2Sound")->isEnabled());

        recorder.calls.clear();
        // No SetRecording(false) was given, so the bar still takes itself to be recording. Going
        // to 1X needs no stop, and speed(1) is the sole request.
        ChooseSpeed(bar, 0);  // 1X while still recording does not stop it
        QCOMPARE(recorder.calls, (QStringList{"speed(1)"}));
        QVERIFY(Btn(bar, "btn5Record")->isEnabled());

        // The speed button opens and closes the popup.
        Btn(bar, "btn3Speed")->click();
        QVERIFY(bar.SpeedPopup()->isVisible());
        // No step here puts the cursor over the bar. An open popup is to count as the mouse being
        // on it.
        QVERIFY(bar.IsUnderMouse());
        Btn(bar, "btn3Speed")->click();
        QVERIFY(!bar.SpeedPopup()->isVisible());
    }

    void buttonsAskAndSettersShow()
    {
        QWidget parent;
        // The size is the base for the bar's geometry below. The parent need not be shown for
        // that.
        parent.resize(800, 600);
        PlayBtnsBar bar(&parent, 0);
        Recorder recorder(&bar);
        bar.SetEnable(true);
        bar.SetPlaying(true);
        Btn(bar, "btn2Sound")->click();
        // The bar switches its sound state itself on the click, without waiting for a setter.
        QVERIFY(!bar.IsSoundOn());
        QVERIFY(Btn(bar, "btn2Sound")->isHidden());
        Btn(bar, "btn2SoundOff")->click();
        Btn(bar, "btn4Capture")->click();
        Btn(bar, "btn5Record")->click();
        // Unlike sound, the recording state comes from the owner. This call stands for the owner's
        // report, and it makes the next click ask for recordStop and not for record again.
        bar.SetRecording(true);
        Btn(bar, "btn5Record")->click();
        Btn(bar, "btn6FullScreen")->click();
        // In full screen the bar starts 130 above the parent's bottom; being 70 high, it leaves a
        // gap of 60 below. Back in the normal view it starts 70 above the bottom and so sits flush
        // with it.
        QCOMPARE(bar.geometry(), QRect(0, 600 - 130, 800, 70));
        QVERIFY(!Btn(bar, "btn6FullScreenExit")->isHidden());
        Btn(bar, "btn6FullScreenExit")->click();
        QCOMPARE(bar.geometry(), QRect(0, 600 - 70, 800, 70));
        // SetRecording(true) adds nothing here, so every entry comes from a click.
        QCOMPARE(recorder.calls, (QStringList{"soundOff", "soundOn", "capture", "record", "recordStop", "fullScreen",
                                              "fullScreenExit"}));
        bar.SetSpareFlag(true);
        QVERIFY(bar.GetSpareFlag());
    }

private:
    // Made once in initTestCase and kept until the last bar is gone.
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

QTEST_MAIN(PlayBtnsBarTest)
#include "PlayBtnsBarTest.moc"
