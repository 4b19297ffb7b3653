// The pan-tilt pad: the hit test over the ring (each sector's centre, both sides of each
// boundary, the dead centre and beyond the rim), press / repeat / release on the stepped repeat
// timer, the four-direction mode, a held direction ended by leaving or hiding the pad, the drag
// of the pad and its limit at the screen's edge, the disc mask, and what the pad looks like.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "Monitor/RealMonitor/PTZBtns.h"
#include "Monitor/RealMonitor/PTZPadGeometry.h"

namespace {

// The centre is half of kSide on both axes. At and the mask points below are built on these two
// values, and theArrowSitsInsideTheRing checks them against the pad's own size and Center, so a
// resized pad needs both changed together.
constexpr int kSide = 160;
const QPoint kCentre(80, 80);

// The point `radius` px from the centre at `degrees` clockwise from straight up.
QPoint At(double degrees, double radius)
{
    // Widget y grows downwards, so the cosine is negated, and using the sine for x makes angles
    // run clockwise from up. At(90, 45) gives (125, 80), to the right; At(45, 45) rounds 31.8 to
    // 32 and gives (112, 48).
    const double a = degrees * M_PI / 180.0;
    return kCentre + QPoint(static_cast<int>(std::lround(radius * std::sin(a))),
                            static_cast<int>(std::lround(-radius * std::cos(a))));
}

// Takes the first argument of the recorded signals in the order they were sent. Tests compare the
// whole list, so a missing, extra or misplaced report fails them.
QList<int> Directions(const QSignalSpy& spy)
{
    QList<int> out;
    for (const QList<QVariant>& args : spy)
        out.append(args.at(0).toInt());
    return out;
}

// Steps the repeat timer as its expiry would.
void Tick(PTZBtns& pad)
{
    // Calling timeout by name runs the connected slots at once, without waiting for real time. It
    // works on a stopped timer too, which is how the tests play an expiry that arrives after the
    // hold has ended.
    QVERIFY(QMetaObject::invokeMethod(pad.RepeatTimer(), "timeout"));
}

// Sends the move straight to the widget. `buttons` is what is held during the move: the default,
// none, makes it a hover or, after a press, shows the pad that the release has been missed.
void Move(QWidget* w, const QPoint& pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

}  // namespace

// Input events are sent to a PTZBtns by hand, its repeat timer is stepped by Tick, and the
// SignalDirection reports are compared in order. Directions run clockwise from 0 (up) in steps of
// 45° to 7; 8 reports the stop and -1 means that no sector is hit. BtnState is 0 at rest, 1
// hovered, 2 pressed and 3 disabled. Tests build their own pads, so what they share is the current
// directory.
class PTZPadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests. The "./Skin/theme1/common" paths used further down resolve
    // against this directory; from elsewhere the pictures would load as null images.
    void initTestCase()
    {
        // The pad's pictures are named below the program folder.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    }

    void hitTest_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("direction");
        // These rows pin the ring's radius: 20 px and 70 px from the centre still hit a sector,
        // while 19 px and 71 px give -1.
        QTest::newRow("centre") << kCentre << -1;
        QTest::newRow("10 px above") << kCentre + QPoint(0, -10) << -1;
        QTest::newRow("19 px left") << kCentre + QPoint(-19, 0) << -1;
        QTest::newRow("20 px above") << kCentre + QPoint(0, -20) << 0;
        QTest::newRow("70 px below") << kCentre + QPoint(0, 70) << 4;
        QTest::newRow("71 px below") << kCentre + QPoint(0, 71) << -1;
        QTest::newRow("80 px right") << kCentre + QPoint(80, 0) << -1;
        QTest::newRow("straight above") << kCentre + QPoint(0, -45) << 0;
        QTest::newRow("straight left") << kCentre + QPoint(-45, 0) << 6;
        QTest::newRow("straight right") << kCentre + QPoint(45, 0) << 2;
        QTest::newRow("straight below") << kCentre + QPoint(0, 45) << 4;
        const char* const names[8] = {"up", "up-right", "right", "down-right", "down", "down-left", "left", "up-left"};
        for (int d = 0; d < 8; ++d) {
            // At rounds to whole pixels, which can turn a point 50 px out by up to about 0.8°. The
            // 2° margins used below are wider than that, so rounding cannot carry a row over a
            // sector boundary.
            const double centre = d * 45.0;
            QTest::addRow("%s centre", names[d]) << At(centre, 45) << d;
            // Each sector spans 22.5° either side of its centre: 2° inside and 2° beyond.
            QTest::addRow("%s clockwise edge inside", names[d]) << At(centre + 20.5, 50) << d;
            // The remainder wraps past the last sector: for up-left, d is 7, the point lies at 315
            // + 24.5 = 339.5° and (7 + 1) % 8 expects 0, up.
            QTest::addRow("%s clockwise edge beyond", names[d]) << At(centre + 24.5, 50) << (d + 1) % 8;
            QTest::addRow("%s anticlockwise edge inside", names[d]) << At(centre - 20.5, 50) << d;
            // Adding 7 steps one sector back without a negative remainder: for up, the point at
            // -24.5° expects (0 + 7) % 8 = 7, up-left.
            QTest::addRow("%s anticlockwise edge beyond", names[d]) << At(centre - 24.5, 50) << (d + 7) % 8;
        }
    }

    void hitTest()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, direction);
        const PTZPadGeometry::Tangents tangents = PTZPadGeometry::SectorTangents();
        QCOMPARE(PTZPadGeometry::HitTest(pos, kCentre, tangents), direction);
    }

    void namesAndBlocking()
    {
        const QStringList names = {"toUp",   "toRightUp",  "toRight", "toRightDown",
                                   "toDown", "toLeftDown", "toLeft",  "toLeftUp"};
        for (int d = 0; d < 8; ++d) {
            QCOMPARE(PTZBtns::GetDirectionName(d), names.at(d));
            // Odd numbers are the diagonals, so four-direction mode blocks 1, 3, 5 and 7 and
            // leaves 0, 2, 4 and 6.
            QCOMPARE(PTZPadGeometry::IsBlocked(d, true), d % 2 == 1);
            QVERIFY(!PTZPadGeometry::IsBlocked(d, false));
        }
        // Numbers outside 0 to 7 fall back to "toUp", including 8, which SignalDirection uses for
        // the stop. A caller must therefore tell a stop by its number, not by its name.
        for (int outside : {-1, 8, 100})
            QCOMPARE(PTZBtns::GetDirectionName(outside), QStringLiteral("toUp"));
    }

    void theArrowSitsInsideTheRing()
    {
        PTZBtns pad(nullptr, false);
        QCOMPARE(pad.size(), QSize(kSide, kSide));
        QCOMPARE(pad.Center(), kCentre);
        const QImage arrow(QStringLiteral("./Skin/theme1/common/PTZ_normal.png"));
        QCOMPARE(arrow.size(), QSize(24, 90));
        // Rows of the arrow picture that hold ink.
        int first = -1;
        // `first` is set once and `last` moves on with each inked row. A picture without ink
        // leaves `first` at -1, which fails the check below.
        int last = -1;
        for (int y = 0; y < arrow.height(); ++y) {
            for (int x = 0; x < arrow.width(); ++x) {
                if (qAlpha(arrow.pixel(x, y)) > 0) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        }
        QVERIFY(first >= 46);
        QVERIFY(last <= 76);
        const QRect r = PTZPadGeometry::ArrowRect(kSide, arrow.size());
        // The rectangle is relative to the pad's centre, for an arrow pointing up: half the width,
        // 12, to the left, and the top 106 px above. Picture row 46 thus lies 60 px from the
        // centre and row 76 lies 30 px from it.
        QCOMPARE(r, QRect(-12, -106, 24, 90));
        // Drawn upwards from the centre: the head lies 30 to 60 px from it, inside the ring.
        QVERIFY(-(r.top() + first) <= 60);
        QVERIFY(-(r.top() + last) >= 30);
    }

    void pressRepeatsUntilRelease_data()
    {
        QTest::addColumn<bool>("fourDirection");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QList<int>>("expected");
        // Seven reports: one at the press itself, five from the timer steps and the closing 8 from
        // the release.
        QTest::newRow("up") << false << At(0, 45) << QList<int>{0, 0, 0, 0, 0, 0, 8};
        QTest::newRow("up-right") << false << At(45, 45) << QList<int>{1, 1, 1, 1, 1, 1, 8};
        QTest::newRow("four: left works") << true << At(270, 45) << QList<int>{6, 6, 6, 6, 6, 6, 8};
        // 135° is direction 3, a blocked diagonal. The press still counts as held, with the timer
        // running and state 2, but neither the direction nor a closing 8 is reported.
        QTest::newRow("four: a diagonal is silent") << true << At(135, 45) << QList<int>{};
    }

    void pressRepeatsUntilRelease()
    {
        QFETCH(bool, fourDirection);
        QFETCH(QPoint, pos);
        QFETCH(QList<int>, expected);
        PTZBtns pad(nullptr, fourDirection);
        QSignalSpy spy(&pad, &PTZBtns::SignalDirection);
        QTest::mousePress(&pad, Qt::LeftButton, Qt::NoModifier, pos);
        QVERIFY(pad.RepeatTimer()->isActive());
        QCOMPARE(pad.RepeatTimer()->interval(), PTZBtns::kRepeatMs);
        QCOMPARE(pad.BtnState(), 2);
        QVERIFY(pad.IsPressed());
        // Held for a second: five more reports, one per 200 ms; moving meanwhile changes nothing.
        for (int i = 0; i < 5; ++i) {
            Tick(pad);
            // The pointer goes to direction 4 with the button down, yet the reports must keep the
            // direction that was pressed.
            Move(&pad, At(180, 45), Qt::LeftButton);
        }
        QTest::mouseRelease(&pad, Qt::LeftButton, Qt::NoModifier, pos);
        QVERIFY(!pad.RepeatTimer()->isActive());
        QCOMPARE(pad.BtnState(), 0);
        Tick(pad);  // a late expiry after the release reports nothing
        QCOMPARE(Directions(spy), expected);
    }

    void aHeldDirectionEndsWithOneStop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("pointer leaves") << "leave";
        QTest::newRow("pad hidden") << "hide";
        QTest::newRow("ended by its owner") << "end";
    }

    void aHeldDirectionEndsWithOneStop()
    {
        QFETCH(QString, how);
        PTZBtns pad(nullptr, false);
        pad.ShowPad(true);
        QSignalSpy spy(&pad, &PTZBtns::SignalDirection);
        // Direction 2. The press and the one timer step account for the two leading 2s in the
        // expected list.
        QTest::mousePress(&pad, Qt::LeftButton, Qt::NoModifier, At(90, 45));
        Tick(pad);
        if (how == QLatin1String("leave")) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&pad, &leave);
        } else if (how == QLatin1String("hide")) {
            pad.ShowPad(false);
        } else {
            pad.EndHold();
        }
        QVERIFY(!pad.RepeatTimer()->isActive());
        // The hold has ended by now. A late expiry, a second EndHold, hiding the pad and the real
        // release must each add nothing, or the list would hold a second 8 or another 2.
        Tick(pad);
        pad.EndHold();  // nothing is held any more
        pad.ShowPad(false);
        QTest::mouseRelease(&pad, Qt::LeftButton, Qt::NoModifier, At(90, 45));
        QCOMPARE(Directions(spy), (QList<int>{2, 2, 8}));
    }

    // A press whose release went elsewhere (a dialog ran in between) ends at the next move without
    // a button, as its release ends it: a held direction with one stop, a drag of the pad without
    // moving it.
    void aPressWhoseReleaseWentElsewhereEndsAtTheNextMove_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("a held direction") << At(90, 45) << QList<int>{2, 8};
        // 10 px from the centre is inside the dead centre, so this press starts a drag, which
        // reports no direction and so needs no stop.
        QTest::newRow("a drag of the pad") << kCentre + QPoint(10, 0) << QList<int>{};
    }
    void aPressWhoseReleaseWentElsewhereEndsAtTheNextMove()
    {
        QFETCH(QPoint, press);
        QFETCH(QList<int>, expected);
        PTZBtns pad(nullptr, false);
        pad.move(100, 100);
        pad.ShowPad(true);
        QSignalSpy spy(&pad, &PTZBtns::SignalDirection);
        QTest::mousePress(&pad, Qt::LeftButton, Qt::NoModifier, press);
        // Where the press lands decides which one is set: on the ring it is a hold, off the ring a
        // drag.
        QVERIFY(pad.IsPressed() || pad.IsMoving());
        const QPoint at = pad.pos();
        // No button is passed, and that ends the press. The position must stay as it was: this
        // move closes a drag instead of carrying it on.
        Move(&pad, press + QPoint(30, 20));
        QVERIFY(!pad.IsPressed());
        QVERIFY(!pad.IsMoving());
        QVERIFY(!pad.RepeatTimer()->isActive());
        QCOMPARE(pad.pos(), at);
        // A second move shows that no drag state was left behind, since a pad still dragging would
        // follow it.
        Move(&pad, press + QPoint(-20, 10));
        QCOMPARE(pad.pos(), at);
        Tick(pad);
        QCOMPARE(Directions(spy), expected);
    }

    void aPadMinimisedWithItsWindowShowsAgainNotMinimised()
    {
        // A window manager minimises the pad with the window it floats over; hidden meanwhile,
        // it shows again as a normal window (shown minimised it would minimise that window).
        PTZBtns pad(nullptr, false);
        pad.ShowPad(true);
        // Stands in for the window manager. The state survives hiding, as the check after
        // ShowPad(false) confirms, so it is the next ShowPad(true) that has to clear it.
        pad.setWindowState(Qt::WindowMinimized);
        pad.ShowPad(false);
        QVERIFY(pad.isMinimized());
        pad.ShowPad(true);
        QVERIFY(pad.isVisible());
        QVERIFY(!pad.isMinimized());
        // The native window keeps its own state beside the widget's, so both are checked.
        QVERIFY(!pad.windowHandle()->windowStates().testFlag(Qt::WindowMinimized));
    }

    void hoverHighlightsAndDisabledIgnores()
    {
        PTZBtns pad(nullptr, true);
        QSignalSpy spy(&pad, &PTZBtns::SignalDirection);
        Move(&pad, At(180, 45));
        QCOMPARE(pad.BtnState(), 1);
        QCOMPARE(pad.Direction(), 4);
        // The dead centre belongs to no sector, so moving there drops the highlight and sets the
        // direction back to -1.
        Move(&pad, kCentre);
        QCOMPARE(pad.BtnState(), 0);
        QCOMPARE(pad.Direction(), -1);
        // Disabled is state 3, and it must hold through a press, moves and a release until
        // SetEnable(true) brings back 0.
        pad.SetEnable(false);
        QCOMPARE(pad.BtnState(), 3);
        QTest::mousePress(&pad, Qt::LeftButton, Qt::NoModifier, At(0, 45));
        Move(&pad, At(0, 45));
        QCOMPARE(pad.BtnState(), 3);
        QVERIFY(!pad.IsPressed());
        QTest::mouseRelease(&pad, Qt::LeftButton, Qt::NoModifier, At(0, 45));
        QCOMPARE(pad.BtnState(), 3);  // still not enabled after a click
        Move(&pad, At(0, 45));
        QCOMPARE(pad.BtnState(), 3);
        pad.SetEnable(true);
        QCOMPARE(pad.BtnState(), 0);
        pad.SetFourDirection(false);
        QTest::mouseClick(&pad, Qt::LeftButton, Qt::NoModifier, At(135, 45));
        // The spy has listened since the start, so this also proves that hovering and the click on
        // the disabled pad reported nothing. The 3 is the diagonal, allowed again once
        // four-direction mode is off.
        QCOMPARE(Directions(spy), (QList<int>{3, 8}));
    }

    void aPressOffTheRingDragsThePad_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::newRow("dead centre") << kCentre + QPoint(10, 0);
        // 78 px is past the ring's 70 px limit but still within the pad, whose half side is 80 px.
        QTest::newRow("beyond the ring") << kCentre + QPoint(0, 78);
    }

    void aPressOffTheRingDragsThePad()
    {
        QFETCH(QPoint, press);
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        PTZBtns pad(nullptr, false);
        pad.move(100, 100);
        pad.ShowPad(true);
        QSignalSpy spy(&pad, &PTZBtns::SignalDirection);
        // The events are built by hand to set the global position apart from the local one. The
        // local point stays at `press` throughout, so the pad has to follow the global movement.
        QMouseEvent down(QEvent::MouseButtonPress, press, QPoint(500, 500), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&pad, &down);
        QVERIFY(pad.IsMoving());
        QMouseEvent step(QEvent::MouseMove, press, QPoint(530, 490), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&pad, &step);
        // The pointer went from (500, 500) to (530, 490), by +30 and -10, so the pad goes from
        // (100, 100) to (130, 90).
        QCOMPARE(pad.pos(), QPoint(130, 90));
        // Far past the right and bottom edges: one pixel short of the available size.
        QMouseEvent far(QEvent::MouseMove, press, QPoint(530 + 5000, 490 + 5000), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(&pad, &far);
        QCOMPARE(pad.pos(), QPoint(available.width() - kSide - 1, available.height() - kSide - 1));
        // And past the left and top edges: zero.
        QMouseEvent back(QEvent::MouseMove, press, QPoint(-9000, -9000), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&pad, &back);
        QCOMPARE(pad.pos(), QPoint(0, 0));
        QMouseEvent up(QEvent::MouseButtonRelease, press, QPoint(-9000, -9000), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(&pad, &up);
        QVERIFY(!pad.IsMoving());
        // A drag reports nothing from press to release, not even the stop.
        QCOMPARE(spy.count(), 0);
    }

    void clampDrag_data()
    {
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("inside") << QPoint(10, 20) << QPoint(10, 20);
        QTest::newRow("negative") << QPoint(-5, -1) << QPoint(0, 0);
        // The largest x is 1000 - 160 - 1 = 839 and the largest y is 600 - 160 - 1 = 439. So 839
        // is kept, 840 is pulled back by one, and 700 downwards becomes 439.
        QTest::newRow("one short of the right edge") << QPoint(839, 0) << QPoint(839, 0);
        QTest::newRow("at the right edge") << QPoint(840, 0) << QPoint(839, 0);
        QTest::newRow("beyond the bottom edge") << QPoint(0, 700) << QPoint(0, 439);
    }

    void clampDrag()
    {
        QFETCH(QPoint, wanted);
        QFETCH(QPoint, placed);
        QCOMPARE(PTZPadGeometry::ClampDrag(wanted, QSize(160, 160), QSize(1000, 600)), placed);
    }

    void roundByItsMaskAndRaisedWhenShown()
    {
        PTZBtns pad(nullptr, false);
        QVERIFY(pad.windowFlags().testFlag(Qt::Tool));
        QVERIFY(pad.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(pad.hasMouseTracking());
        const QRegion mask = pad.mask();
        for (const QPoint& in : {kCentre, QPoint(80, 2), QPoint(2, 80), QPoint(157, 80), At(45, 75)})
            QVERIFY2(mask.contains(in), qPrintable(QStringLiteral("(%1, %2)").arg(in.x()).arg(in.y())));
        // The four corners, and a point about 85 px out on the diagonal, beyond the disc's radius
        // although inside the square widget.
        for (const QPoint& out : {QPoint(0, 0), QPoint(159, 0), QPoint(0, 159), QPoint(159, 159), At(45, 85)})
            QVERIFY2(!mask.contains(out), qPrintable(QStringLiteral("(%1, %2)").arg(out.x()).arg(out.y())));
        QVERIFY(PTZBtns::DiscRegion(QSize()).isEmpty());
        // What reaches the screen: the pad painted through its mask leaves the corners alone.
        QImage shown(pad.size(), QImage::Format_ARGB32);
        // A new QImage has undefined pixels. The corner checks below rely on this fill, because
        // render leaves what is outside the mask untouched.
        shown.fill(Qt::transparent);
        pad.render(&shown, QPoint(), mask);
        for (const QPoint& in : {kCentre, QPoint(80, 3), At(200, 75)})
            QCOMPARE(qAlpha(shown.pixel(in)), 255);
        for (const QPoint& out : {QPoint(0, 0), QPoint(159, 0), QPoint(0, 159), QPoint(159, 159), At(45, 86)})
            QCOMPARE(qAlpha(shown.pixel(out)), 0);

        // Floating over another window: a tool window of that window, on top or not; a visible
        // pad stays visible where it was.
        QWidget grid;
        pad.FloatOver(&grid, true);
        QCOMPARE(pad.parentWidget(), &grid);
        QVERIFY(pad.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(pad.windowFlags().testFlag(Qt::Tool) && pad.isWindow());
        pad.move(40, 30);
        pad.ShowPad(true);
        QVERIFY(pad.isVisible());
        // Detaching also matters for lifetime: `grid` is destroyed before `pad`, and a QWidget
        // deletes its children, which must not happen to a pad on the stack.
        pad.FloatOver(nullptr, false);
        QCOMPARE(pad.parentWidget(), nullptr);
        QVERIFY(!pad.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(pad.windowFlags().testFlag(Qt::Tool) && pad.isWindow());
        // Changing a QWidget's parent hides it, so FloatOver has to show a visible pad again and
        // keep its place.
        QVERIFY(pad.isVisible());
        QCOMPARE(pad.pos(), QPoint(40, 30));
        pad.ShowPad(false);
        QVERIFY(!pad.isVisible());
    }

    void whatThePadShows()
    {
        PTZBtns pad(nullptr, false);
        Move(&pad, At(90, 45));  // hover over "right"
        const QImage idle = pad.grab().toImage();
        QCOMPARE(idle.size(), QSize(kSide, kSide));
        // With VESK_SHOTS set to a folder, the grabbed pictures are also saved there for viewing;
        // the checks do not depend on it.
        const QString shots = qEnvironmentVariable("VESK_SHOTS");
        if (!shots.isEmpty())
            idle.save(shots + QStringLiteral("/ptz-pad-hover.png"));
        const QImage normal(QStringLiteral("./Skin/theme1/common/PTZ_normal.png"));
        const QImage hover(QStringLiteral("./Skin/theme1/common/PTZ_hover.png"));
        // Column 12 is the middle of the 24 px wide arrow, and row 61 lies 106 - 61 = 45 px from
        // the centre. The same ink should therefore show at At(angle, 45) once the arrow is turned
        // to that angle.
        const QRgb normalInk = normal.pixel(12, 61);
        const QRgb hoverInk = hover.pixel(12, 61);
        // The arrow heads lie 45 px from the centre: plain above, highlighted on the right.
        QCOMPARE(idle.pixel(At(0, 45)), normalInk);
        QCOMPARE(idle.pixel(At(90, 45)), hoverInk);
        QCOMPARE(idle.pixel(At(270, 45)), normalInk);
        // Between two arrows and in the middle: the disc.
        const QRgb disc = idle.pixel(At(22, 45));
        // 22° is almost on the 22.5° boundary, midway between the up and up-right arrows, so the
        // sample must match neither ink.
        QVERIFY(disc != normalInk && disc != hoverInk);
        QCOMPARE(qAlpha(disc), 255);

        QTest::mousePress(&pad, Qt::LeftButton, Qt::NoModifier, At(180, 45));
        const QImage pressed = pad.grab().toImage();
        if (!shots.isEmpty())
            pressed.save(shots + QStringLiteral("/ptz-pad-pressed.png"));
        const QImage pressedArrow(QStringLiteral("./Skin/theme1/common/PTZ_pressed.png"));
        QCOMPARE(pressed.pixel(At(180, 45)), pressedArrow.pixel(12, 61));
        // Right was highlighted by the earlier hover; with down pressed it must be plain again.
        QCOMPARE(pressed.pixel(At(90, 45)), normalInk);
        QTest::mouseRelease(&pad, Qt::LeftButton, Qt::NoModifier, At(180, 45));

        pad.SetEnable(false);
        const QImage disabled = pad.grab().toImage();
        const QImage disableArrow(QStringLiteral("./Skin/theme1/common/PTZ_disable.png"));
        // Up was neither hovered nor pressed here, so its changed ink comes from disabling the pad
        // alone.
        QCOMPARE(disabled.pixel(At(0, 45)), disableArrow.pixel(12, 61));
    }
};

// The class is declared in a .cpp file, so the code moc generates for it has to be pulled in by
// the include below; without it the test would not link.
QTEST_MAIN(PTZPadTest)
#include "PTZPadTest.moc"
