// Full screen under a real window manager (openbox on a private X server, started by
// under-window-manager.sh; the xcb platform): entered with the live view's full-screen button,
// clicked through the X server as a person clicks it, the full-screen window takes the keyboard
// at once, so an Escape typed through the X server (xdotool, nothing clicked first) leaves full
// screen; the window the live view lives in has the keyboard back afterwards. The same for the
// single player dialog's full screen.
#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "Common/SinglePlayerDlg.h"
#include "LiveViewFrame.h"
#include "LiveViewWorld.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "WindowManagerProbe.h"

using namespace live_test;

namespace {

using wm_test::kWaitMs;
using wm_test::WindowManagerRuns;
using wm_test::XDoTool;

// The X server's keyboard focus window (xdotool getwindowfocus); 0 when unknown.
WId XFocus() {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    if (!tool.waitForFinished(kWaitMs) || tool.exitCode() != 0)
        return 0;
    return tool.readAllStandardOutput().trimmed().toULongLong();
}

// Whether `window` has the keyboard: the X server sends it the keys and the program takes them
// in it.
bool HasKeyboard(QWidget* window) {
    return window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle() &&
           XFocus() == window->winId();
}

// Clicks the middle of `widget` through the X server.
bool Click(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return XDoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

}  // namespace

class FullScreenKeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QTRY_VERIFY2_WITH_TIMEOUT(WindowManagerRuns(), "a window manager on the display", kWaitMs);
    }

    void escapeLeavesTheLiveViewsFullScreenWithoutAClick() {
        World w;
        LiveViewFrame frame(w.page.get());
        frame.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame.widget, kWaitMs));
        frame.search->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(HasKeyboard(&frame.widget), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(frame.search), kWaitMs);

        auto* fullButton = w.page->BottomBar()->findChild<QPushButton*>(QStringLiteral("btnFullScreen"));
        QVERIFY(fullButton && fullButton->isVisible());
        QVERIFY(Click(fullButton));
        QTRY_VERIFY_WITH_TIMEOUT(w.page->IsFullScreen(), kWaitMs);
        QVideoWindow* video = w.Video();
        QVERIFY(video->isWindow());
        QTRY_VERIFY_WITH_TIMEOUT(video->windowHandle() && video->windowHandle()->isExposed(), kWaitMs);
        // The full-screen window has the keyboard, without a click.
        QTRY_VERIFY2_WITH_TIMEOUT(HasKeyboard(video), "the full-screen window has the keyboard", kWaitMs);

        QVERIFY(XDoTool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY2_WITH_TIMEOUT(!w.page->IsFullScreen(), "Escape left full screen", kWaitMs);
        QVERIFY(!video->isWindow());
        // The keyboard is back where it was.
        QTRY_VERIFY2_WITH_TIMEOUT(HasKeyboard(&frame.widget), "the main window has the keyboard", kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(frame.search), kWaitMs);
    }

    void escapeLeavesThePlayerDialogsFullScreenWithoutAClick() {
        SinglePlayerDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg, kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(HasKeyboard(&dlg), kWaitMs);

        auto* fullButton = dlg.findChild<QAbstractButton*>(QStringLiteral("btnFullScreen"));
        QVERIFY(fullButton && fullButton->isVisible() && fullButton->isEnabled());
        fullButton->click();  // the click through the X server is the live view's case
        QTRY_VERIFY_WITH_TIMEOUT(dlg.IsFullScreen(), kWaitMs);
        auto* play = dlg.findChild<QWidget*>(QStringLiteral("wgtPlay"));
        QVERIFY(play && play->isWindow());
        QTRY_VERIFY2_WITH_TIMEOUT(HasKeyboard(play), "the full-screen window has the keyboard", kWaitMs);

        QVERIFY(XDoTool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY2_WITH_TIMEOUT(!dlg.IsFullScreen(), "Escape left full screen", kWaitMs);
        QVERIFY(!play->isWindow());
        QTRY_VERIFY2_WITH_TIMEOUT(HasKeyboard(&dlg), "the dialog has the keyboard", kWaitMs);
    }
};

QTEST_MAIN(FullScreenKeyboardTest)
#include "FullScreenKeyboardTest.moc"
