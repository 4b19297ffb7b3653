// Compositing: the rule over platform names; the live answer on the platform the test runs on
// (offscreen: never; X11 under Xvfb: not until a compositing manager owns the screen's
// _NET_WM_CM_S selection, and again not once it has gone); the double replaces the service.
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QX11Info>

#include "CompositingDouble.h"
#include "desktop/Compositing.h"

#ifdef VESK_TEST_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#endif

// Qt Test runs the private slots in the order declared, with rule() once for each row of
// rule_data(). The last two slots both use the process-wide object behind Compositing::Instance(),
// so a slot that installs a double has to take it out again.
class CompositingTest : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void liveAnswer();
    void doubleReplacesTheService();
};

// The platform name decides, and the flag counts for xcb alone: the Wayland rows expect true with
// the flag off, the stray-flag row expects false with it on.
void CompositingTest::rule_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("x11Compositor");
    QTest::addColumn<bool>("composited");

    QTest::newRow("wayland") << "wayland" << false << true;
    QTest::newRow("wayland-egl") << "wayland-egl" << false << true;
    QTest::newRow("x11 with a compositing manager") << "xcb" << true << true;
    QTest::newRow("x11 without") << "xcb" << false << false;
    QTest::newRow("offscreen") << "offscreen" << false << false;
    QTest::newRow("offscreen, stray flag") << "offscreen" << true << false;
    QTest::newRow("minimal") << "minimal" << false << false;
    QTest::newRow("linux framebuffer") << "linuxfb" << false << false;
    QTest::newRow("no name") << "" << false << false;
}

// QFETCH finds a column by name and type, so these three variables must stay in step with the
// addColumn calls in rule_data().
void CompositingTest::rule()
{
    QFETCH(QString, platform);
    QFETCH(bool, x11Compositor);
    QFETCH(bool, composited);
    QCOMPARE(desktop::Compositing::IsCompositedOn(platform, x11Compositor), composited);
}

void CompositingTest::liveAnswer()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    desktop::Compositing& compositing = desktop::Compositing::Instance();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen")) {
        QVERIFY(!compositing.IsComposited());
        return;
    }
    // Any platform other than offscreen and xcb fails here, so that a run elsewhere cannot pass
    // without having checked anything.
    QCOMPARE(platform, QStringLiteral("xcb"));
    QVERIFY(QX11Info::isPlatformX11());
    // Xvfb runs no compositing manager.
    QVERIFY(!compositing.IsComposited());
#ifdef VESK_TEST_XCB
    // Become the screen's compositing manager from a connection of our own, as one would.
    int screenNumber = 0;
    // A null name means the display in DISPLAY. xcb_connect reports failure through the
    // connection's error state, so that has to be asked for as well.
    xcb_connection_t* manager = xcb_connect(nullptr, &screenNumber);
    QVERIFY(manager && !xcb_connection_has_error(manager));
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(manager));
    // The iterator has no access by index, so it is stepped to the default screen; for screen 0
    // the loop does not run.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t owner = xcb_generate_id(manager);
    // A selection is owned by a window. This one is input-only and never mapped, so nothing
    // appears on the screen; depth and border are 0, as X11 demands for that class.
    xcb_create_window(manager, XCB_COPY_FROM_PARENT, owner, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::string name = "_NET_WM_CM_S" + std::to_string(QX11Info::appScreen());
    // The 0 for only_if_exists makes the server create the atom if no one has used the name yet.
    // The reply is allocated with malloc, hence std::free once the atom has been read.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        manager, xcb_intern_atom(manager, 0, static_cast<uint16_t>(name.size()), name.c_str()),
        nullptr);
    QVERIFY(atom);
    xcb_set_selection_owner(manager, owner, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    // The ownership request may still sit in this connection's output buffer; without the flush
    // the server might not see it while the next line waits.
    xcb_flush(manager);
    // Polled, because the server takes the request on another connection than Qt's.
    QTRY_VERIFY(compositing.IsComposited());

    // The manager goes away with its connection.
    xcb_disconnect(manager);
    // Closing the connection destroys the owner window, and with it the ownership of the
    // selection.
    QTRY_VERIFY(!compositing.IsComposited());
#endif
}

void CompositingTest::doubleReplacesTheService()
{
    desktop::CompositingDouble composited(true);
    // Install() returns the double that was in place before: null here, this one when it is taken
    // out below. The double lives on the stack, so it must be out before the method ends.
    QCOMPARE(desktop::Compositing::Install(&composited), nullptr);
    QVERIFY(desktop::Compositing::Instance().IsComposited());
    composited.SetComposited(false);
    QVERIFY(!desktop::Compositing::Instance().IsComposited());
    // Two IsComposited() calls were made; SetComposited() does not count.
    QCOMPARE(composited.Calls(), 2);
    QCOMPARE(desktop::Compositing::Install(nullptr), &composited);
    QVERIFY(&desktop::Compositing::Instance() != &composited);
    QCOMPARE(composited.Calls(), 2);
}

QTEST_MAIN(CompositingTest)
#include "CompositingTest.moc"
