// WindowStacking: the stay-on-top band and bringing a window to the front, on real top-level
// windows of the platform the test runs on (offscreen), and through the double that records the
// hand-overs while the checks stay the real ones.
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "WindowStackingDouble.h"
#include "desktop/WindowStacking.h"

using desktop::WindowStacking;
using desktop::WindowStackingDouble;

Q_DECLARE_METATYPE(Qt::WindowStates)

namespace {

enum class Start { Hidden, Normal, Maximized, Minimized, MinimizedFromMaximized, FullScreen };

// A framed top-level window in the given start state, with a flag of its own that must survive.
void Prepare(QWidget& window, Start start)
{
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(100, 80, 400, 300);
    switch (start) {
    case Start::Hidden:
        break;
    case Start::Normal:
        window.show();
        break;
    case Start::Maximized:
        window.showMaximized();
        break;
    case Start::Minimized:
        window.showMinimized();
        break;
    case Start::MinimizedFromMaximized:
        window.showMaximized();
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        break;
    case Start::FullScreen:
        window.showFullScreen();
        break;
    }
    // The platform answers a state change with the new geometry later.
    QCoreApplication::processEvents();
}

}  // namespace

Q_DECLARE_METATYPE(Start)

class WindowStackingTest : public QObject {
    Q_OBJECT

private slots:
    void restoredState_data();
    void restoredState();
    void stayOnTopKeepsTheWindow_data();
    void stayOnTopKeepsTheWindow();
    void stayOnTopOfABareWindow();
    void aWidgetsNativeWindowGoesThroughTheWidget();
    void bringToFront_data();
    void bringToFront();
    void bringToFrontActivates();
    void refusedTargets();
    void doubleRecordsTheMatrix();
    void doubleCanLetCallsThrough();
};

void WindowStackingTest::restoredState_data()
{
    QTest::addColumn<Qt::WindowStates>("current");
    QTest::addColumn<Qt::WindowStates>("restored");
    QTest::newRow("normal") << Qt::WindowStates(Qt::WindowNoState) << Qt::WindowStates(Qt::WindowNoState);
    QTest::newRow("minimised") << Qt::WindowStates(Qt::WindowMinimized) << Qt::WindowStates(Qt::WindowNoState);
    QTest::newRow("minimised from maximised")
        << (Qt::WindowMinimized | Qt::WindowMaximized) << Qt::WindowStates(Qt::WindowMaximized);
    QTest::newRow("minimised from full screen")
        << (Qt::WindowMinimized | Qt::WindowFullScreen) << Qt::WindowStates(Qt::WindowFullScreen);
    QTest::newRow("maximised") << Qt::WindowStates(Qt::WindowMaximized) << Qt::WindowStates(Qt::WindowMaximized);
    QTest::newRow("active kept") << (Qt::WindowMinimized | Qt::WindowActive) << Qt::WindowStates(Qt::WindowActive);
}

void WindowStackingTest::restoredState()
{
    QFETCH(Qt::WindowStates, current);
    QFETCH(Qt::WindowStates, restored);
    QCOMPARE(WindowStacking::RestoredState(current), restored);
}

void WindowStackingTest::stayOnTopKeepsTheWindow_data()
{
    QTest::addColumn<Start>("start");
    QTest::newRow("hidden") << Start::Hidden;
    QTest::newRow("normal") << Start::Normal;
    QTest::newRow("maximised") << Start::Maximized;
    QTest::newRow("minimised") << Start::Minimized;
    QTest::newRow("full screen") << Start::FullScreen;
}

// On, off, on again (and a repeated request): the band follows each request on the widget and
// on its native window, and nothing else about the window changes: not its visibility, state,
// place, size or its other flags.
void WindowStackingTest::stayOnTopKeepsTheWindow()
{
    QFETCH(Start, start);
    QWidget window;
    Prepare(window, start);
    const bool visible = window.isVisible();
    const Qt::WindowStates state = window.windowState();
    const QRect geometry = window.geometry();
    const QWindow* handle = window.windowHandle();
    WindowStacking stacking;

    for (bool on : {true, false, true, true}) {
        QVERIFY(stacking.SetStayOnTop(&window, on));
        QCoreApplication::processEvents();
        QCOMPARE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(window.windowType(), Qt::Window);
        if (window.windowHandle())
            QCOMPARE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), on);
        QCOMPARE(window.isVisible(), visible);
        QCOMPARE(window.windowState(), state);
        QCOMPARE(window.geometry(), geometry);
        // The native window is the same one (not made again).
        QCOMPARE(window.windowHandle(), handle);
    }

    // A window never shown gets its native window with the band already set.
    if (start == Start::Hidden) {
        window.show();
        QVERIFY(window.windowHandle());
        QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    }
}

void WindowStackingTest::stayOnTopOfABareWindow()
{
    QWindow window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(10, 10, 200, 100);
    window.show();
    WindowStacking stacking;
    for (bool on : {true, false, true}) {
        QVERIFY(stacking.SetStayOnTop(&window, on));
        QCOMPARE(window.flags().testFlag(Qt::WindowStaysOnTopHint), on);
        QVERIFY(window.flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(window.isVisible());
    }
}

// Handing over a widget's native window changes the widget's own flags too, so that Qt does
// not put the old flags back the next time it makes the native window.
void WindowStackingTest::aWidgetsNativeWindowGoesThroughTheWidget()
{
    QWidget window;
    window.show();
    QVERIFY(window.windowHandle());
    WindowStackingDouble recorder;
    QVERIFY(recorder.SetStayOnTop(window.windowHandle(), true));
    QVERIFY(recorder.BringToFront(window.windowHandle()));
    QCOMPARE(recorder.Calls().size(), 2);
    QCOMPARE(recorder.Calls().at(0).window, static_cast<QObject*>(&window));
    QCOMPARE(recorder.Calls().at(1).window, static_cast<QObject*>(&window));

    WindowStacking stacking;
    QVERIFY(stacking.SetStayOnTop(window.windowHandle(), true));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

void WindowStackingTest::bringToFront_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<Qt::WindowStates>("after");
    QTest::newRow("hidden") << Start::Hidden << Qt::WindowStates(Qt::WindowNoState);
    QTest::newRow("normal") << Start::Normal << Qt::WindowStates(Qt::WindowNoState);
    QTest::newRow("maximised") << Start::Maximized << Qt::WindowStates(Qt::WindowMaximized);
    QTest::newRow("minimised") << Start::Minimized << Qt::WindowStates(Qt::WindowNoState);
    QTest::newRow("minimised from maximised") << Start::MinimizedFromMaximized
                                              << Qt::WindowStates(Qt::WindowMaximized);
}

// Whatever state the window is in, afterwards it is shown and not minimised; a window that was
// maximised before it was minimised comes back maximised.
void WindowStackingTest::bringToFront()
{
    QFETCH(Start, start);
    QFETCH(Qt::WindowStates, after);
    QWidget window;
    Prepare(window, start);
    WindowStacking stacking;
    QVERIFY(stacking.BringToFront(&window));
    QCoreApplication::processEvents();
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    QCOMPARE(window.windowState() & ~Qt::WindowStates(Qt::WindowActive), after);
    // The stay-on-top band is not touched by bringing to the front.
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The window brought to the front becomes the active one, taking it from another window; the
// same for a bare native window.
void WindowStackingTest::bringToFrontActivates()
{
    QWidget first;
    first.setGeometry(0, 0, 300, 200);
    QWidget second;
    second.setGeometry(50, 50, 300, 200);
    first.show();
    second.show();
    second.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&second));

    WindowStacking stacking;
    first.showMinimized();
    QVERIFY(stacking.BringToFront(&first));
    QVERIFY(QTest::qWaitForWindowActive(&first));
    QCOMPARE(QApplication::activeWindow(), &first);

    QWindow bare;
    bare.setGeometry(20, 20, 100, 100);
    bare.showMinimized();
    QVERIFY(stacking.BringToFront(&bare));
    QVERIFY(QTest::qWaitForWindowActive(&bare));
    QVERIFY(bare.isVisible());
    QVERIFY(!(bare.windowStates() & Qt::WindowMinimized));
}

// Only top-level windows take part; anything else is refused before the window system is asked.
void WindowStackingTest::refusedTargets()
{
    QWidget window;
    auto* child = new QWidget(&window);
    window.show();
    QWindow parentWindow;
    auto* childWindow = new QWindow(&parentWindow);

    WindowStackingDouble stacking;
    QVERIFY(!stacking.SetStayOnTop(static_cast<QWidget*>(nullptr), true));
    QVERIFY(!stacking.SetStayOnTop(static_cast<QWindow*>(nullptr), true));
    QVERIFY(!stacking.SetStayOnTop(child, true));
    QVERIFY(!stacking.SetStayOnTop(childWindow, true));
    QVERIFY(!stacking.BringToFront(static_cast<QWidget*>(nullptr)));
    QVERIFY(!stacking.BringToFront(static_cast<QWindow*>(nullptr)));
    QVERIFY(!stacking.BringToFront(child));
    QVERIFY(!stacking.BringToFront(childWindow));
    QVERIFY(stacking.Calls().isEmpty());

    WindowStacking real;
    QVERIFY(!real.SetStayOnTop(child, true));
    QVERIFY(!child->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!child->isWindow());
}

// The double as the program's service: each request is recorded in order, per window, and the
// window itself is left as it was.
void WindowStackingTest::doubleRecordsTheMatrix()
{
    WindowStackingDouble stacking;
    WindowStacking* previous = WindowStacking::Install(&stacking);
    QCOMPARE(previous, static_cast<WindowStacking*>(nullptr));
    QCOMPARE(&WindowStacking::Instance(), static_cast<WindowStacking*>(&stacking));

    QWidget main;
    QWidget other;
    main.showMinimized();
    WindowStacking::Instance().SetStayOnTop(&main, true);
    WindowStacking::Instance().SetStayOnTop(&main, false);
    WindowStacking::Instance().SetStayOnTop(&other, true);
    WindowStacking::Instance().SetStayOnTop(&main, true);
    WindowStacking::Instance().BringToFront(&main);

    QCOMPARE(stacking.StayOnTopHistory(&main), (QList<bool>{true, false, true}));
    QCOMPARE(stacking.StayOnTopHistory(&other), (QList<bool>{true}));
    QVERIFY(stacking.StaysOnTop(&main));
    QCOMPARE(stacking.BroughtToFront(&main), 1);
    QCOMPARE(stacking.BroughtToFront(&other), 0);
    QCOMPARE(stacking.Calls().last().state, Qt::WindowStates(Qt::WindowNoState));
    QVERIFY(!main.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(main.isMinimized());

    WindowStacking::Install(nullptr);
    QVERIFY(&WindowStacking::Instance() != static_cast<WindowStacking*>(&stacking));
}

void WindowStackingTest::doubleCanLetCallsThrough()
{
    WindowStackingDouble stacking;
    stacking.SetApplyToWindows(true);
    QWidget window;
    window.showMinimized();
    QVERIFY(stacking.SetStayOnTop(&window, true));
    QVERIFY(stacking.BringToFront(&window));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    QCOMPARE(stacking.Calls().size(), 2);
}

QTEST_MAIN(WindowStackingTest)
#include "WindowStackingTest.moc"
