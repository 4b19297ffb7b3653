// Full screen under a real window manager (openbox on a private X server, started by
// under-window-manager.sh; the xcb platform): entered with the live view's full-screen button,
// clicked through the X server as a person clicks it, the full-screen window takes the keyboard
// at once, so an Escape typed through the X server (xdotool, nothing clicked first) leaves full
// screen; the window the live view lives in has the keyboard back afterwards. The same for the
// single player dialog's full screen.
#include <xcb/xcb.h>
#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "Common/SinglePlayerDlg.h"
#include "LiveViewWorld.h"
#include "MainFrame/IMainWindow.h"
#include "Monitor/RealMonitor/RealBottomBar.h"

using namespace live_test;

namespace {

constexpr int kWaitMs = 60000;  // generous: the machine may be busy

// Whether a window manager has taken the default screen (owns its WM_S<n> selection).
bool WindowManagerRuns() {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    bool owned = false;
    if (!xcb_connection_has_error(c)) {
        const QByteArray name = "WM_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_NONE;
            free(owner);
            free(atom);
        }
    }
    xcb_disconnect(c);
    return owned;
}

// Runs xdotool with `arguments` on the test's display; whether it succeeded.
bool XDoTool(const QStringList& arguments) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(kWaitMs) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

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

// The main window as the live view sees it, holding the page under a search box (where the
// keyboard is before full screen).
class Frame : public IMainWindow {
public:
    explicit Frame(RealMonitor* page) : m_page(page) {
        auto* layout = new QVBoxLayout(&widget);
        search = new QLineEdit(&widget);
        search->setObjectName(QStringLiteral("search"));
        layout->addWidget(search);
        layout->addWidget(page);
        widget.resize(1280, 860);
        theClientApp.m_pMainFrame = this;
    }
    ~Frame() override {
        theClientApp.m_pMainFrame = nullptr;
        m_page->setParent(nullptr);  // the world deletes the page
    }
    QWidget* Widget() override { return &widget; }
    void OnLogout() override {}
    void OnQuit() override {}
    ILiveView* GetRealMonitor() override { return m_page; }
    bool IsTitleBarEnabled() const override { return true; }
    void SetTitleBarEnabled(bool) override {}
    void SetTopMost(bool) override {}

    QWidget widget;
    QLineEdit* search = nullptr;

private:
    RealMonitor* m_page;
};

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
        Frame frame(w.page.get());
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
