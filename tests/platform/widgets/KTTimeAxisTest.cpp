// KTTimeAxis and its arithmetic: pixels to times and back, local days of 23, 24 and 25 hours
// (the test runs in a zone with daylight saving time), the levels' translucent colours as they
// come out of grab(), exactly one signal per indicator drag and none for programmatic moves,
// double clicks and wheel zooming.
#include <QDateTime>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "KTGui/KTTimeAxis.h"
#include "KTGui/KTTimeAxisScale.h"

using KTGUI::Interval;
using KTGUI::KTTimeAxis;
namespace Scale = KTGUI::TimeAxisScale;

namespace {

// The LL suffix makes the product 64-bit, which matters once it is multiplied: 24 * kHour is
// 86,400,000 ms and the 48-hour pans still stay in qint64.
const qint64 kHour = 3600LL * 1000;

// The arguments are a wall-clock time in the process's zone, so the result follows that zone's
// daylight saving rules. In Berlin, midnight on 1 June 2026 becomes 22:00 UTC of the day before.
qint64 LocalMs(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch();
}

// The event goes straight to the widget and is handled before the call returns, so the widget need
// not be shown and results can be checked on the next line. The button argument is the one that
// caused the event, while buttons are those held after it: a move passes NoButton with LeftButton
// held, and a release passes the released button with none held.
void SendMouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF pos(x, w->height() / 2);
    QMouseEvent event(type, pos, w->mapToGlobal(pos.toPoint()), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// The delta is an angle in eighths of a degree, so 120 is one notch of an ordinary wheel, positive
// being away from the user. The pixel delta stays empty, as a plain mouse sends it.
void SendWheel(QWidget* w, int x, int delta)
{
    const QPointF pos(x, w->height() / 2);
    QWheelEvent event(pos, w->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &event);
}

// One colour composed over another, as a painter does with source-over.
QColor Over(const QColor& top, const QColor& below)
{
    // The lower colour is taken as opaque, and so is the result. With a top alpha of 102 the
    // weight is 0.4, so a red of 0 over a strip with red 200 gives 0 * 0.4 + 200 * 0.6 = 120.
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

// Alpha is not compared. The small tolerance absorbs the rounding to 8-bit channels, which the
// painter and Over may do differently.
bool Near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

namespace QTest {
// QCOMPARE calls this to print both intervals when they differ. The text must come from qstrdup,
// because the test library releases it with delete[].
template <>
char* toString(const Interval& v)
{
    return qstrdup(QByteArray::number(v.begin) + " .. " + QByteArray::number(v.end));
}
}  // namespace QTest

class KTTimeAxisTest : public QObject {
    Q_OBJECT

private slots:
    void pixelToTimeAndBack_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("begin");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<double>("x");
        QTest::addColumn<qint64>("time");
        // 1 June has no clock change, so the day is exactly 24 hours and the expected values below
        // are plain multiples.
        const qint64 day = LocalMs(2026, 6, 1, 0);
        QTest::newRow("left edge") << 960 << day << day + 24 * kHour << 0.0 << day;
        QTest::newRow("right edge") << 960 << day << day + 24 * kHour << 960.0 << day + 24 * kHour;
        QTest::newRow("noon") << 960 << day << day + 24 * kHour << 480.0 << day + 12 * kHour;
        // 86,400 s spread over 960 pixels is 90 s for each pixel.
        QTest::newRow("one pixel is 90 s") << 960 << day << day + 24 * kHour << 1.0 << day + 90 * 1000;
        // One hour over 600 pixels is 6 s a pixel, so pixel 150 lies 900 s, or 15 minutes, after
        // the view's begin.
        QTest::newRow("zoomed hour") << 600 << day + 10 * kHour << day + 11 * kHour << 150.0
                                     << day + 10 * kHour + 15 * 60 * 1000;
        // Pixels outside the widget are extrapolated, not clamped: -40 pixels at 90 s each is one
        // hour before the day begins. Callers that need a time inside the day have to bound it
        // themselves.
        QTest::newRow("left of the strip") << 960 << day << day + 24 * kHour << -40.0 << day - kHour;
        // The scale is no whole number of milliseconds here: 333/777 of a day is 37,028,571.43 ms,
        // so the row expects rounding to the nearest millisecond, 37,028,571.
        QTest::newRow("odd width") << 777 << day << day + 24 * kHour << 333.0
                                   << day + qRound64(333.0 * 24 * kHour / 777);
    }
    void pixelToTimeAndBack()
    {
        QFETCH(int, width);
        QFETCH(qint64, begin);
        QFETCH(qint64, end);
        QFETCH(double, x);
        QFETCH(qint64, time);
        const Interval view{begin, end};
        QCOMPARE(Scale::TimeAtPixel(x, width, view), time);
        // The time was rounded to whole milliseconds, so the way back can miss by up to half of
        // one. At 6,000 ms a pixel that is below 0.0001 pixel, well within the limit.
        QVERIFY(std::abs(Scale::PixelOfTime(time, width, view) - x) < 1e-3);
        // Every whole pixel survives the trip to a time and back.
        for (int px = 0; px <= width; px += 37)
            QCOMPARE(qRound(Scale::PixelOfTime(Scale::TimeAtPixel(px, width, view), width, view)), px);
    }

    void localDayLength_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("hours");
        QTest::newRow("summer") << QDate(2026, 6, 1) << 24;
        QTest::newRow("clocks forward") << QDate(2026, 3, 29) << 23;
        QTest::newRow("clocks back") << QDate(2026, 10, 25) << 25;
        QTest::newRow("new year") << QDate(2027, 1, 1) << 24;
    }
    void localDayLength()
    {
        QFETCH(QDate, day);
        QFETCH(int, hours);
        // The test does not set the zone itself. It has to come from the environment, and checking
        // it first tells a wrong set-up apart from wrong arithmetic, as the 23 and 25 hour rows
        // hold only where the clocks change on those dates.
        QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Berlin"));
        const Interval span = Scale::LocalDay(day);
        // The span is measured in elapsed time, not in clock labels, so adding a fixed 24 hours to
        // midnight would fail on both clock-change rows.
        QCOMPARE(span.end - span.begin, hours * kHour);
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(span.begin).time(), QTime(0, 0));
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(span.end).date(), day.addDays(1));

        // The axis takes the whole day: the last hour ends at the right edge.
        KTTimeAxis axis;
        // The width grows with the day, 920, 960 or 1000 pixels, so an hour is 40 pixels in each
        // row and the same offsets can be checked.
        axis.resize(hours * 40, 50);
        axis.Init(span.begin, span.end, true);
        QCOMPARE(axis.TimeAtPixel(axis.width()), span.end);
        QCOMPARE(axis.TimeAtPixel(axis.width() - 40), span.end - kHour);
        // 23:00 local stands one hour (40 px) from the right edge whatever the day's length.
        QCOMPARE(qRound(axis.PixelOfTime(LocalMs(day.year(), day.month(), day.day(), 23))), axis.width() - 40);
    }

    void levelColoursInGrab()
    {
        KTTimeAxis axis;
        axis.resize(960, 50);
        const Interval day = Scale::LocalDay(QDate(2026, 6, 1));
        axis.Init(day.begin, day.end, true);
        // An alpha of 102 is 40 % cover and 114 is about 45 %, so both bars must mix visibly with
        // what lies below them.
        const QColor blue(0, 102, 245, 102);
        const QColor orange(229, 124, 0, 114);
        axis.InsertLevelColor(0, blue);
        axis.InsertLevelColor(1, orange);
        axis.InsertTimeList(0, {{day.begin + 2 * kHour, day.begin + 4 * kHour}});
        axis.InsertTimeList(1, {{day.begin + 6 * kHour, day.begin + 8 * kHour},
                                {day.begin + 10 * kHour, day.begin + 12 * kHour}});
        // The indicator is parked at 23:00 so that it does not cover the points sampled at 3, 5, 7
        // and 11 hours.
        axis.UpdatePlayIndicator(day.begin + 23 * kHour);
        const QImage shot = axis.grab().toImage();
        const int y = axis.BarRect().center().y();
        // Five o'clock lies in the gap between the level 0 block (2 to 4) and the first level 1
        // block (6 to 8), so this is the bare strip that the expected mixes are computed from.
        const QColor strip = shot.pixelColor(qRound(axis.PixelOfTime(day.begin + 5 * kHour)), y);
        // The lambda reads the picture taken above and does not follow later changes to the axis,
        // which is why the checks after clearing grab again.
        const auto at = [&](qint64 ms) { return shot.pixelColor(qRound(axis.PixelOfTime(ms)), y); };
        QVERIFY2(Near(at(day.begin + 3 * kHour), Over(blue, strip)), qPrintable(at(day.begin + 3 * kHour).name()));
        QVERIFY(Near(at(day.begin + 7 * kHour), Over(orange, strip)));
        QVERIFY(Near(at(day.begin + 11 * kHour), Over(orange, strip)));
        // Translucent: the strip shows through, so the bar is not the level's colour itself.
        QVERIFY(!Near(at(day.begin + 3 * kHour), QColor(0, 102, 245), 20));

        // Clearing one level leaves the other; -1 clears all.
        axis.ClearTimeList(0);
        QVERIFY(Near(axis.grab().toImage().pixelColor(qRound(axis.PixelOfTime(day.begin + 3 * kHour)), y), strip));
        QCOMPARE(axis.TimeList(1).size(), 2);
        // Inserting adds to the level's list instead of replacing it: two intervals plus one make
        // three.
        axis.InsertTimeList(1, {{day.begin + 14 * kHour, day.begin + 15 * kHour}});
        QCOMPARE(axis.TimeList(1).size(), 3);
        axis.ClearTimeList(-1);
        QVERIFY(axis.TimeList(1).isEmpty());
        QVERIFY(Near(axis.grab().toImage().pixelColor(qRound(axis.PixelOfTime(day.begin + 7 * kHour)), y), strip));
    }

    // The steps build on each other: each starts with the indicator and the signal count the one
    // before left, so they cannot be reordered freely.
    void oneSignalPerDrag()
    {
        KTTimeAxis axis;
        axis.resize(960, 50);
        const Interval day = Scale::LocalDay(QDate(2026, 6, 1));
        axis.Init(day.begin, day.end, true);
        // The spies must be connected before the first programmatic move, or its silence would
        // prove nothing.
        QSignalSpy moved(&axis, &KTTimeAxis::sgnPlayIndicatorValueChanged);
        QSignalSpy doubled(&axis, &KTTimeAxis::sgnTimeDbClicked);

        axis.UpdatePlayIndicator(day.begin + 6 * kHour);  // pixel 240
        QCOMPARE(axis.GetPlayIndicatorTime(), day.begin + 6 * kHour);
        QCOMPARE(moved.count(), 0);

        // The press lands two pixels beside the indicator at 240 and still takes hold of it. That
        // offset is not kept: at pixel 480 the indicator reads 12 hours exactly, not 11:57.
        SendMouse(&axis, QEvent::MouseButtonPress, 242, Qt::LeftButton);
        for (int x = 250; x <= 480; x += 10)
            SendMouse(&axis, QEvent::MouseMove, x, Qt::LeftButton, Qt::NoButton);
        QVERIFY(axis.IsDragging());
        QCOMPARE(moved.count(), 0);
        // The player's reports do not pull the indicator away from the user's hand.
        axis.UpdatePlayIndicator(day.begin + kHour);
        // The indicator already follows the pointer during the drag although no signal has gone
        // out; only the release reports the time.
        QCOMPARE(axis.GetPlayIndicatorTime(), day.begin + 12 * kHour);
        SendMouse(&axis, QEvent::MouseButtonRelease, 480, Qt::NoButton);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toLongLong(), day.begin + 12 * kHour);
        QCOMPARE(axis.GetPlayIndicatorTime(), day.begin + 12 * kHour);

        // A press and release on the indicator without a move says nothing.
        SendMouse(&axis, QEvent::MouseButtonPress, 482, Qt::LeftButton);
        // The indicator stays at pixel 480. If the press alone moved it to the pointer, it would
        // read 12:03.
        SendMouse(&axis, QEvent::MouseButtonRelease, 482, Qt::NoButton);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(axis.GetPlayIndicatorTime(), day.begin + 12 * kHour);

        // Dragged past the end, it stops at the end of the day.
        SendMouse(&axis, QEvent::MouseButtonPress, 480, Qt::LeftButton);
        // Pixel 2000 extrapolates to 50 hours, so the drag has to clamp the time to the range,
        // both for the indicator and for the value it reports.
        SendMouse(&axis, QEvent::MouseMove, 2000, Qt::LeftButton, Qt::NoButton);
        SendMouse(&axis, QEvent::MouseButtonRelease, 2000, Qt::NoButton);
        QCOMPARE(moved.count(), 2);
        QCOMPARE(moved.at(1).at(0).toLongLong(), day.end);

        // A drag away from the indicator does not move it; a right button does nothing.
        SendMouse(&axis, QEvent::MouseButtonPress, 100, Qt::LeftButton);
        SendMouse(&axis, QEvent::MouseMove, 300, Qt::LeftButton, Qt::NoButton);
        SendMouse(&axis, QEvent::MouseButtonRelease, 300, Qt::NoButton);
        // Pixel 959 is one pixel from the indicator, now at 960, so a left press there would be
        // close enough to take hold; only the button makes the difference.
        SendMouse(&axis, QEvent::MouseButtonPress, 959, Qt::RightButton, Qt::RightButton);
        SendMouse(&axis, QEvent::MouseButtonRelease, 600, Qt::NoButton, Qt::RightButton);
        QCOMPARE(moved.count(), 2);
        QCOMPARE(axis.GetPlayIndicatorTime(), day.end);

        // At 40 pixels an hour, pixel 360 is 9:00. The double click carries its time in its own
        // signal and does not count as an indicator move.
        SendMouse(&axis, QEvent::MouseButtonDblClick, 360, Qt::LeftButton);
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.at(0).at(0).toLongLong(), day.begin + 9 * kHour);
        QCOMPARE(moved.count(), 2);
    }

    void wheelZoomsAroundThePointer()
    {
        KTTimeAxis axis;
        axis.resize(960, 50);
        const Interval day = Scale::LocalDay(QDate(2026, 6, 1));
        axis.Init(day.begin, day.end, true);
        const qint64 anchor = axis.TimeAtPixel(720);
        SendWheel(&axis, 720, 120);
        const Interval zoomed = axis.View();
        QVERIFY(zoomed.end - zoomed.begin < day.end - day.begin);
        // The time under the pointer may shift by one pixel of the unzoomed view at most, which is
        // 90 s.
        QVERIFY(std::abs(axis.TimeAtPixel(720) - anchor) <= 90 * 1000);
        // Many notches stop at ten minutes across; as many back show the whole day again.
        for (int i = 0; i < 40; ++i)
            SendWheel(&axis, 720, 120);
        // Exact equality shows that the span is clamped to the floor, not just left at the last
        // step above it.
        QCOMPARE(axis.View().end - axis.View().begin, Scale::kMinViewSpanMs);
        QVERIFY(axis.View().begin >= day.begin && axis.View().end <= day.end);
        // The pointer is now at another pixel, so the view widens around a different time;
        // clamping to the range still has to bring back exactly the whole day.
        for (int i = 0; i < 40; ++i)
            SendWheel(&axis, 100, -120);
        QCOMPARE(axis.View(), day);
        // Init with a new day keeps the zoom only when asked to.
        SendWheel(&axis, 480, 240);
        const qint64 span = axis.View().end - axis.View().begin;
        const Interval next = Scale::LocalDay(QDate(2026, 6, 2));
        // Without the reset the span is kept and the view is moved into the new day, since the old
        // position lies outside the new range.
        axis.Init(next.begin, next.end, false);
        QCOMPARE(axis.View().end - axis.View().begin, span);
        QVERIFY(axis.View().begin >= next.begin);
        axis.Init(next.begin, next.end, true);
        QCOMPARE(axis.View(), next);
    }

    void zoomAndPanStayInsideTheRange_data()
    {
        QTest::addColumn<qint64>("viewBegin");
        QTest::addColumn<qint64>("viewEnd");
        QTest::addColumn<qint64>("anchor");
        QTest::addColumn<double>("factor");
        QTest::addColumn<qint64>("wantBegin");
        QTest::addColumn<qint64>("wantEnd");
        // Range: 0 .. 24 h.
        QTest::newRow("halve around noon") << 0LL << 24 * kHour << 12 * kHour << 0.5 << 6 * kHour << 18 * kHour;
        // The anchor keeps its relative place in the view. At the left edge that place is 0, so
        // only the end moves in.
        QTest::newRow("halve at the left edge") << 0LL << 24 * kHour << 0LL << 0.5 << 0LL << 12 * kHour;
        // Four times 12 hours would be 48, more than the range holds, so the result is the whole
        // range.
        QTest::newRow("widen past the range") << 6 * kHour << 18 * kHour << 17 * kHour << 4.0 << 0LL << 24 * kHour;
        // The anchor is the view's end, so the 4 hours double to 8 by moving the begin from 20
        // back to 16.
        QTest::newRow("widen near the end") << 20 * kHour << 24 * kHour << 24 * kHour << 2.0 << 16 * kHour
                                            << 24 * kHour;
        // A hundredth of an hour is 36 s, below the smallest span, which is used instead.
        QTest::newRow("narrow below the floor") << 0LL << kHour << 0LL << 0.01 << 0LL << Scale::kMinViewSpanMs;
        // A factor that is not positive has no meaning as a scale, so the view comes back
        // unchanged.
        QTest::newRow("nonsense factor") << 0LL << kHour << 0LL << -1.0 << 0LL << kHour;
    }
    void zoomAndPanStayInsideTheRange()
    {
        QFETCH(qint64, viewBegin);
        QFETCH(qint64, viewEnd);
        QFETCH(qint64, anchor);
        QFETCH(double, factor);
        QFETCH(qint64, wantBegin);
        QFETCH(qint64, wantEnd);
        const Interval range{0, 24 * kHour};
        const Interval got = Scale::Zoom({viewBegin, viewEnd}, range, anchor, factor);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(got, (Interval{wantBegin, wantEnd}));
        // Each shift is twice the range, so it has to stop at the edge. Where the view already
        // fills the range, it cannot move at all.
        QCOMPARE(Scale::Pan(got, range, -48 * kHour).begin, 0LL);
        QCOMPARE(Scale::Pan(got, range, 48 * kHour).end, range.end);
    }
};

// The macro creates the QApplication the widgets need. The moc file is included below it because
// the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(KTTimeAxisTest)
#include "KTTimeAxisTest.moc"
