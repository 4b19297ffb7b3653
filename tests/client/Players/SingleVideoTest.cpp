// The single player's video area: fitting the play window to the video, the states of its mask
// (texts, pictures, animation, the long-play question), the mouse on the status picture, and
// video pixels against the mask when updates are switched.
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "../VideoWindow/VideoTestSupport.h"
#include "Common/SinglePlayerWindow.h"
#include "Common/SingleVideoWidget.h"
#include "KTGui/KTImpPushButton.h"

using namespace VideoTest;

namespace {

// The event goes straight to the widget with sendEvent, so its effect can be checked on the next
// line without running the event loop. A move carries no causing button, while a press or release
// reports the left one. The buttons argument is what is still held down: a press passes
// LeftButton, and a release keeps the default because the button is already up.
void SendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// Draws the widget into an image and reads the one pixel at the middle of r, which is given in the
// widget's own coordinates. The checks compare exact colours, so the test pictures need a plain,
// known colour at that point.
QColor Centre(QWidget* w, const QRect& r)
{
    return w->grab().toImage().pixelColor(r.center());
}

}  // namespace

// Each test builds its own widget, sets a state by number, and checks the result through
// accessors, signal counts and pixels of the drawn widget. StripColour(0), (1) and (2) are the
// status picture at rest, hovered and pressed; LoadingColour counts the animation's frames from 1.
class SingleVideoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_sandbox = MakeSkinSandbox(); }

    void playWindowFitsTheVideo_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QRect>("window");
        // The height limits here: 500 * 1920 / 1080 is 888.9, cut to 888, and the 12 columns left
        // over are split into 6 on each side.
        QTest::newRow("1920x1080 in 900x500") << QSize(900, 500) << QSize(1920, 1080) << QRect(6, 0, 888, 500);
        // The width limits here: 640 * 720 / 1280 is 360, which leaves 60 rows above and 60 below.
        QTest::newRow("1280x720 in 640x480") << QSize(640, 480) << QSize(1280, 720) << QRect(0, 60, 640, 360);
        // With no bands needed, the window keeps one pixel free on every side, so 1280x720 becomes
        // 1278x718 at (1, 1). An unknown video size of 0x0 fills the area in the same way.
        QTest::newRow("exact size") << QSize(1280, 720) << QSize(1280, 720) << QRect(1, 1, 1278, 718);
        QTest::newRow("no video size yet") << QSize(400, 300) << QSize(0, 0) << QRect(1, 1, 398, 298);
    }
    void playWindowFitsTheVideo()
    {
        QFETCH(QSize, area);
        QFETCH(QSize, video);
        QFETCH(QRect, window);
        SingleVideoWidget widget;
        widget.resize(area);
        widget.SetVideoSize(video.width(), video.height());
        QCOMPARE(widget.PlayWindow()->geometry(), window);
        // The sink answers the player with the window's size.
        int w = 0, h = 0;
        // The play handle is the sink itself, and static_cast does not check that, so the handle
        // must really point to this type.
        static_cast<ZROpenSDK_VideoSink*>(widget.GetPlayWndHandle())->GetFrameSize(&w, &h);
        QCOMPARE(QSize(w, h), window.size());
        // The bands around a fitted video are grey.
        if (window.left() > 1) {
            // Only the first row has side bands, from x = 0 to 5, so the pixel at x = 1 is inside
            // one. The geometry above was checked before the widget was shown.
            widget.show();
            QCOMPARE(widget.grab().toImage().pixelColor(1, area.height() / 2), QColor(102, 102, 102));
        }
    }

    void statesSetTextsAndPictures_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("picture");
        QTest::newRow("0") << 0 << "" << "" << false;
        QTest::newRow("1") << 1 << "" << "" << false;
        QTest::newRow("4") << 4 << "" << "Device Offline" << true;
        // Extra text is joined to the state's own text with a colon; when it is empty, as in the
        // row before, no colon is added.
        QTest::newRow("4 with extra text") << 4 << "gone" << "Device Offline:gone" << true;
        QTest::newRow("6") << 6 << "" << "No right to open camera" << false;
        QTest::newRow("12") << 12 << "" << "Disconnected, click refresh" << true;
        QTest::newRow("13") << 13 << "" << "Please input right user-defined password" << true;
        QTest::newRow("14") << 14 << "" << "Please input right device password" << true;
        QTest::newRow("15") << 15 << "" << "Play finished, clicked to replay" << true;
        QTest::newRow("16") << 16 << "" << "Please open camera to play video" << true;
    }
    void statesSetTextsAndPictures()
    {
        QFETCH(int, state);
        QFETCH(QString, extra);
        QFETCH(QString, text);
        QFETCH(bool, picture);
        SinglePlayerWindow window;
        window.resize(400, 300);
        window.show();
        window.SetVideoState(state, extra);
        QCOMPARE(window.GetVideoState(), state);
        QCOMPARE(window.Text(), text);
        QCOMPARE(window.IsPictureShown(), picture);
        const QColor centre = Centre(&window, window.PictureRect());
        // Works both ways: a state with a picture must show its resting colour in the middle, and
        // a state without one must not leave that colour there.
        QCOMPARE(centre == StripColour(0), picture);
        QVERIFY(window.ContinueButton()->isHidden());
    }

    void unhandledStatesKeepTheLastLook()
    {
        SinglePlayerWindow window;
        window.resize(400, 300);
        window.show();
        QSignalSpy replay(&window, &SinglePlayerWindow::SignalReplayVideo);
        window.SetVideoState(15);
        // State 3 keeps the text and picture of state 15 on the screen, but the state number does
        // change, so the click below must not ask for a replay.
        window.SetVideoState(3);
        QCOMPARE(window.Text(), QString("Play finished, clicked to replay"));
        QCOMPARE(Centre(&window, window.PictureRect()), StripColour(0));
        // A click is judged by the current state.
        SendMouse(&window, QEvent::MouseButtonPress, window.PictureRect().center(), Qt::LeftButton);
        SendMouse(&window, QEvent::MouseButtonRelease, window.PictureRect().center());
        QCOMPARE(replay.count(), 0);
    }

    void longPlayQuestionWithItsButton()
    {
        SingleVideoWidget widget;
        widget.resize(402, 302);
        widget.show();
        SinglePlayerWindow* window = widget.PlayWindow();
        QSignalSpy cont(&widget, &SingleVideoWidget::SignalContinueVideo);
        QSignalSpy refresh(&widget, &SingleVideoWidget::SignalRefreshVideo);
        widget.SetVideoState(1);
        widget.SetVideoState(17);
        QCOMPARE(window->Text(), QString("Video has been played in 30 minutes.Are you sure to continue ?"));
        QVERIFY(!window->IsPictureShown());
        QPushButton* button = window->ContinueButton();
        QVERIFY(!button->isHidden());
        // The widget of 402x302 gives a window of 400x300 after its one-pixel border, so the
        // button starts at x = 140. QRect::bottom() is the last row inside the rectangle, so the
        // button's top row lies on the text area's last row.
        QCOMPARE(button->geometry(), QRect((400 - 120) / 2, window->LongPlayTextRect().bottom(), 120, 40));
        button->click();
        QCOMPARE(cont.count(), 1);
        // State 17 shows no picture, so a release where one would be must not count as a click on
        // it.
        SendMouse(window, QEvent::MouseButtonRelease, window->PictureRect().center());
        QCOMPARE(refresh.count(), 0);
        widget.SetVideoState(12);
        QVERIFY(button->isHidden());
    }

    void pictureClicksAndHover_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<bool>("hover");
        QTest::newRow("12 refresh") << 12 << "SignalRefreshVideo" << true;
        QTest::newRow("13 unlock video") << 13 << "SignalUnlockVideo" << true;
        QTest::newRow("14 unlock device") << 14 << "SignalUnlockDevice" << true;
        QTest::newRow("15 replay") << 15 << "SignalReplayVideo" << true;
        QTest::newRow("16 open camera, no hover") << 16 << "SignalOpenCameraAndPlayVideo" << false;
    }
    void pictureClicksAndHover()
    {
        QFETCH(int, state);
        QFETCH(QString, signal);
        QFETCH(bool, hover);
        SingleVideoWidget widget;
        widget.resize(402, 302);
        widget.show();
        SinglePlayerWindow* window = widget.PlayWindow();
        const QStringList names = {"SignalRefreshVideo", "SignalReplayVideo", "SignalUnlockVideo",
                                   "SignalUnlockDevice", "SignalContinueVideo", "SignalOpenCameraAndPlayVideo"};
        QList<std::shared_ptr<QSignalSpy>> spies;
        // The spies are found by name at run time, so the text that the SIGNAL macro would produce
        // is built by hand, for example "2SignalRefreshVideo()". They are held by shared pointer
        // because a QSignalSpy cannot be copied into a list.
        for (const QString& name : names)
            spies << std::make_shared<QSignalSpy>(&widget, ("2" + name + "()").toLatin1().constData());
        widget.SetVideoState(state);
        const QPoint centre = window->PictureRect().center();

        SendMouse(window, QEvent::MouseMove, centre);
        QCOMPARE(window->IsHover(), hover);
        QCOMPARE(Centre(window, window->PictureRect()), StripColour(hover ? 1 : 0));
        SendMouse(window, QEvent::MouseButtonPress, centre, Qt::LeftButton);
        QVERIFY(window->IsPressed());
        // In state 16 the press is recorded, yet the picture keeps its resting look; the other
        // states change to the pressed one.
        QCOMPARE(Centre(window, window->PictureRect()), StripColour(hover ? 2 : 0));
        // A release outside the picture does nothing.
        SendMouse(window, QEvent::MouseButtonRelease, QPoint(2, 2));
        for (const auto& spy : spies)
            QCOMPARE(spy->count(), 0);
        // This release over the picture emits the signal without a second press. It also clears
        // the hover, although the pointer has not left the picture.
        SendMouse(window, QEvent::MouseButtonRelease, centre);
        QVERIFY(!window->IsPressed());
        QVERIFY(!window->IsHover());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(spies[i]->count(), names[i] == signal ? 1 : 0);
        SendMouse(window, QEvent::MouseMove, QPoint(2, 2));
        QVERIFY(!window->IsHover());
    }

    void loadingAnimationRunsOnlyInState2()
    {
        SinglePlayerWindow window;
        window.resize(200, 200);
        window.show();
        window.SetVideoState(2);
        QVERIFY(window.IsAnimating());
        QCOMPARE(Centre(&window, window.rect()), LoadingColour(1));
        // The ticks are made by hand, so the frames do not depend on real time. One tick shows
        // frame 2, 14 more reach frame 16, and the next wraps round to frame 1.
        window.OnTimeOut();
        QCOMPARE(Centre(&window, window.rect()), LoadingColour(2));
        for (int i = 0; i < 14; ++i)
            window.OnTimeOut();
        QCOMPARE(Centre(&window, window.rect()), LoadingColour(16));
        window.OnTimeOut();
        QCOMPARE(Centre(&window, window.rect()), LoadingColour(1));
        window.SetVideoState(2);  // again: back to the first frame
        QCOMPARE(window.FrameCounter(), 0);
        window.OnTimeOut();
        window.SetVideoState(4);
        QVERIFY(!window.IsAnimating());
        // Leaving state 2 stops the animation but keeps the counter at 1; entering state 2 is what
        // sets it back to 0.
        QCOMPARE(window.FrameCounter(), 1);
    }

    void videoOrMaskByTheUpdatesSwitch()
    {
        SingleVideoWidget widget;
        // With the border of one pixel the window is 320x240, the same size as the frame sent
        // below.
        widget.resize(322, 242);
        widget.show();
        widget.SetVideoState(4);
        SinglePlayerWindow* window = widget.PlayWindow();
        auto* sink = static_cast<ZROpenSDK_VideoSink*>(widget.GetPlayWndHandle());
        QImage frame(320, 240, QImage::Format_RGB32);
        frame.fill(QColor(10, 240, 90));
        // A picture that arrives while the mask shows is kept for the switch.
        sink->OnFrame(frame.constBits(), 320, 240, frame.bytesPerLine());
        QCOMPARE(Centre(window, window->PictureRect()), StripColour(0));
        // Here false uncovers the video and true brings the mask back.
        widget.SetVideoUpdatesEnabled(false);
        QCOMPARE(Centre(window, window->PictureRect()), QColor(10, 240, 90));
        // Back to the mask: the old picture is dropped and never comes back.
        widget.SetVideoUpdatesEnabled(true);
        widget.SetVideoUpdatesEnabled(false);
        // Switching to the video with no frame kept still draws the mask, so the picture of state
        // 4 shows again.
        QCOMPARE(Centre(window, window->PictureRect()), StripColour(0));
        QVERIFY(!window->HasFrame());
    }

private:
    // Made once before the first test and held until the test object is destroyed, so all the
    // tests run with the same sandbox.
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

QTEST_MAIN(SingleVideoTest)
#include "SingleVideoTest.moc"
