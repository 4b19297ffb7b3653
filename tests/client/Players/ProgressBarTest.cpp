// The player dialogs' time bar: texts, fill, seeking by mouse and by keyboard steps, the drag
// lock and the relative mode. Local times are taken at UTC+8.
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "../VideoWindow/VideoTestSupport.h"
#include "Common/ProgressBar.h"

using namespace VideoTest;

namespace {

// An exact match, so pixels blended at the edges of the fill do not count. The tests therefore
// compare counts with each other or with 0 and not with a computed area.
bool IsGreen(const QColor& c)
{
    return c == QColor(37, 239, 170);
}

// grab() renders the bar even though the tests never show it.
int GreenInTrack(ProgressBar& bar)
{
    return CountPixels(bar.grab().toImage(), bar.TrackRect(), IsGreen);
}

// The default y of 20 is the middle of the 40 high bar, inside the area where a press starts a
// drag.
void Press(ProgressBar& bar, int x, int y = 20)
{
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(x, y));
}

void Move(ProgressBar& bar, int x, int y = 20)
{
    // Built by hand so that it looks like a move in a drag: no button causes the event, but the
    // left one is held.
    QMouseEvent move(QEvent::MouseMove, QPoint(x, y), bar.mapToGlobal(QPoint(x, y)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &move);
}

void Release(ProgressBar& bar, int x, int y = 20)
{
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(x, y));
}

// Each entry of the spy is the argument list of one emission. The seek signal has one argument, so
// the first is taken, in the order of emission.
QList<int> Values(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& args : spy)
        values << args.at(0).toInt();
    return values;
}

}  // namespace

// Most tests use a bar 560 wide. Its track runs from x = 80 to x = 480, so with the range 1000 to
// 1100 four pixels are one second: x = 280 is 200 / 400 of the way, position 1050.
class ProgressBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The absolute texts are local clock times, so the zone has to be fixed before they are
        // compared.
        FixTimeZone();
        m_sandbox = MakeSkinSandbox();
    }

    void freshBarShowsNoTime()
    {
        ProgressBar bar;
        bar.resize(560, 40);
        QVERIFY(!bar.IsValid());
        QCOMPARE(bar.LeftText(), QStringLiteral("--:--:--"));
        QCOMPARE(bar.RightText(), QStringLiteral("--:--:--"));
        QCOMPARE(GreenInTrack(bar), 0);
        // With no range set the track shows its plain background, here near its middle.
        QCOMPARE(bar.grab().toImage().pixelColor(300, 20), QColor(214, 214, 214));
    }

    void absoluteTextsAndFill()
    {
        ProgressBar bar;
        bar.resize(560, 40);
        bar.SetRange(1000, 1100, true);
        bar.SetPosition(1050);
        // Position 1050 is 00:17:30 UTC and reads 08:17:30 at UTC+8.
        QCOMPARE(bar.LeftText(), QStringLiteral("08:17:30"));
        QCOMPARE(bar.RightText(), QStringLiteral("08:18:20"));
        // (1050 - 1000) / 100 of 400 pixels is 200.
        QCOMPARE(ProgressBar::FillWidth(1000, 1100, 1050, 400), 200);
        const int half = GreenInTrack(bar);
        QVERIFY(half > 0);
        // Beyond the end: a full track, and the left text shows the position's own time.
        bar.SetPosition(1200);
        QCOMPARE(bar.LeftText(), QStringLiteral("08:20:00"));
        QVERIFY(GreenInTrack(bar) > half);
        // The position may lie beyond the end, but the fill is held to the width of the track.
        QCOMPARE(ProgressBar::FillWidth(1000, 1100, 1200, 400), 400);
        bar.Reset();
        QCOMPARE(bar.LeftText(), QStringLiteral("--:--:--"));
        QCOMPARE(GreenInTrack(bar), 0);
        // Reset() blanks texts and fill but leaves the position alone.
        QCOMPARE(bar.GetPosition(), 1200);
    }

    void releaseSeeks_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("releaseX");
        QTest::addColumn<int>("newPosition");
        QTest::addColumn<QList<int>>("seeks");
        // In absolute mode the signal carries the offset from the begin and not the position: 1050
        // is sent as 50.
        QTest::newRow("on the track") << 1020 << 280 << 1050 << QList<int>{50};
        // A release off the track leaves the position and seeks to where it already is, 1020 -
        // 1000 = 20.
        QTest::newRow("left of the track") << 1020 << 30 << 1020 << QList<int>{20};
        // The offset would be 900 - 1000 = -100, and no seek is sent for a negative one.
        QTest::newRow("position below begin") << 900 << 30 << 900 << QList<int>{};
        // 399 / 400 of 100 seconds is 99.75, cut down to 99.
        QTest::newRow("right end") << 1020 << 479 << 1099 << QList<int>{99};
    }
    void releaseSeeks()
    {
        QFETCH(int, position);
        QFETCH(int, releaseX);
        QFETCH(int, newPosition);
        QFETCH(QList<int>, seeks);
        ProgressBar bar;
        bar.resize(560, 40);
        bar.SetRange(1000, 1100, true);
        bar.SetPosition(position);
        QSignalSpy spy(&bar, &ProgressBar::SignalSeek);
        // No press comes before it: a release alone is enough to seek.
        Release(bar, releaseX);
        QCOMPARE(bar.GetPosition(), newPosition);
        QCOMPARE(Values(spy), seeks);
    }

    void dragLocksOutTheOwner()
    {
        ProgressBar bar;
        bar.resize(560, 40);
        bar.SetRange(1000, 1100, true);
        QSignalSpy spy(&bar, &ProgressBar::SignalSeek);
        Press(bar, 100);
        QVERIFY(bar.IsDragging());
        Move(bar, 180);
        // (180 - 80) / 400 of 100 seconds is 25.
        QCOMPARE(bar.GetPosition(), 1025);
        QVERIFY(spy.isEmpty());  // absolute mode seeks on release only
        // The owner keeps reporting the play time during a drag. Taking it would pull the handle
        // away from the pointer.
        bar.SetPosition(1003);
        QCOMPARE(bar.GetPosition(), 1025);
        Move(bar, 10);
        // A drag beyond either end stops at that end, here the begin. This differs from a release
        // off the track, which leaves the position as it is.
        QCOMPARE(bar.GetPosition(), 1000);
        Move(bar, 555);
        QCOMPARE(bar.GetPosition(), 1100);
        bar.SetPosition(1003);  // also while the pointer is outside the bar
        QCOMPARE(bar.GetPosition(), 1100);
        Release(bar, 280);
        QVERIFY(!bar.IsDragging());
        QCOMPARE(Values(spy), QList<int>{50});
        bar.SetPosition(1003);
        QCOMPARE(bar.GetPosition(), 1003);
    }

    void aPressOutsideThePressAreaDoesNotDrag()
    {
        ProgressBar bar;
        bar.resize(560, 40);
        bar.SetRange(1000, 1100, true);
        // y = 5 is too far above the middle of the bar; the second press has the right height but
        // is left of the track, which begins at 80.
        Press(bar, 280, 5);
        QVERIFY(!bar.IsDragging());
        Press(bar, 50, 20);
        QVERIFY(!bar.IsDragging());
    }

    void seekingDisabled()
    {
        ProgressBar bar;
        bar.resize(560, 40);
        bar.SetRange(1000, 1100, true);
        QSignalSpy spy(&bar, &ProgressBar::SignalSeek);
        Press(bar, 200);
        QVERIFY(bar.IsDragging());
        // Seeking is switched off in the middle of a drag, so the move and the release that follow
        // are ignored.
        bar.SetSeekEnabled(false);
        Move(bar, 300);
        Release(bar, 300);
        QVERIFY(spy.isEmpty());
        // The running drag keeps its lock until a release with seeking enabled.
        QVERIFY(bar.IsDragging());
        bar.SetPosition(1090);
        // Still the begin: neither the press, the ignored move nor the owner's 1090 has changed
        // the position.
        QCOMPARE(bar.GetPosition(), 1000);
        Press(bar, 280);
        bar.SetSeekEnabled(true);
        Release(bar, 280);
        QVERIFY(!bar.IsDragging());
        QCOMPARE(Values(spy), QList<int>{50});
    }

    void keyboardSteps_data()
    {
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("forward");
        QTest::addColumn<int>("backward");
        // A step is 5 seconds. 98 + 5 would pass the end, so forward stops one second short of it
        // at 99; backward gives 98 - 5 = 93.
        QTest::newRow("absolute near the end") << true << 1098 << 99 << 93;
        // 3 - 5 would be negative, so the step back stops at 0.
        QTest::newRow("absolute near the begin") << true << 1003 << 8 << 0;
        QTest::newRow("absolute middle") << true << 1050 << 55 << 45;
    }
    void keyboardSteps()
    {
        QFETCH(bool, absolute);
        QFETCH(int, position);
        QFETCH(int, forward);
        QFETCH(int, backward);
        ProgressBar bar;
        bar.SetRange(1000, 1100, absolute);
        bar.SetPosition(position);
        QSignalSpy spy(&bar, &ProgressBar::SignalSeek);
        bar.StepForward();
        bar.StepBackward();
        QCOMPARE(Values(spy), (QList<int>{forward, backward}));
        // Steps only send the request and leave the position to the owner. That is why both steps
        // count from the same place, giving 55 and 45 and not 55 and 50.
        QCOMPARE(bar.GetPosition(), position);
    }

    void relativeMode()
    {
        ProgressBar bar;
        bar.resize(560, 40);
        bar.SetRange(0, 3600, false);
        // In relative mode the position is given in parts of 100000: 50000 of them are half of
        // 3600 seconds, 1800.
        bar.SetPosition(50000);
        QCOMPARE(bar.GetPosition(), 1800);
        QCOMPARE(bar.LeftText(), QStringLiteral("00:30:00"));
        QCOMPARE(bar.RightText(), QStringLiteral("01:00:00"));
        bar.SetRange(0, 360000, false);
        // Relative texts are durations and not clock times, so the hours run on past 24 and past
        // two digits.
        QCOMPARE(bar.RightText(), QStringLiteral("100:00:00"));

        bar.SetRange(100, 3700, false);
        bar.SetPosition(102777);  // 3699 of 3600 seconds after 100
        QSignalSpy spy(&bar, &ProgressBar::SignalSeek);
        // Relative seeks carry the position with the begin included. Forward stops one second
        // before the end, 3700 - 1 = 3699, and backward from the start stops at the begin, 100.
        bar.StepForward();
        bar.SetPosition(0);
        bar.StepBackward();
        // Every move seeks, and so does the release.
        Press(bar, 80);
        Move(bar, 280);
        Move(bar, 380);
        Release(bar, 380);
        // x = 280 is half of the track, 100 + 1800 = 1900, and x = 380 is three quarters, 100 +
        // 2700 = 2800. The last value appears twice, from the move and from the release.
        QCOMPARE(Values(spy), (QList<int>{3699, 100, 1900, 2800, 2800}));
    }

    void rangeOfLengthZero()
    {
        ProgressBar bar;
        bar.resize(560, 40);
        // Begin and end are equal, so a share of the range cannot be worked out by division. The
        // texts still show, the fill is empty and a release seeks to offset 0.
        bar.SetRange(1000, 1000, true);
        QCOMPARE(bar.LeftText(), QStringLiteral("08:16:40"));
        QCOMPARE(GreenInTrack(bar), 0);
        QSignalSpy spy(&bar, &ProgressBar::SignalSeek);
        Release(bar, 300);
        QCOMPARE(bar.GetPosition(), 1000);
        QCOMPARE(Values(spy), QList<int>{0});
    }

    void narrowBarHasNoTrackPositions()
    {
        ProgressBar bar;
        // With 80 pixels kept free on both sides, a bar 160 wide has no track left. A release
        // cannot be turned into a position, so it seeks to the present one, 1040 - 1000 = 40.
        bar.resize(160, 40);
        bar.SetRange(1000, 1100, true);
        bar.SetPosition(1040);
        QSignalSpy spy(&bar, &ProgressBar::SignalSeek);
        Release(bar, 80);
        QCOMPARE(bar.GetPosition(), 1040);
        QCOMPARE(Values(spy), QList<int>{40});
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

QTEST_MAIN(ProgressBarTest)
#include "ProgressBarTest.moc"
