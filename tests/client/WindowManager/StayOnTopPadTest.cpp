// The PTZ pad in stay-on-top mode under a real window manager (openbox on a private X server,
// started by under-window-manager.sh; the xcb platform), read through the X server itself (what
// is mapped, the stacking order, the screen's pixels):
// - another program's window opened over the live view, and given the keyboard, has the pad
//   hidden while the program has no active window; once that window closes the program is
//   active again and the pad shows above the grid;
// - minimised through the window manager and restored (the main window activated or mapped, the
//   grid activated), three times each, the main window and the grid come back and stay, the pad
//   above the grid; the pad is away while they are minimised.
// Pictures of the screen before, during and after stay in the test's folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

#include "Common/MessageTip.h"
#include "LiveViewFrame.h"
#include "LiveViewWorld.h"
#include "Monitor/RealMonitor/PTZBtns.h"
#include "OtherProgramWindow.h"
#include "WindowManagerProbe.h"
#include "XServerView.h"

using namespace live_test;
using wm_test::kWaitMs;

namespace {

const QColor kOtherColour(255, 128, 0);

// The X window of the top-level `widget` (the platform window's: a window made again for new
// window flags keeps its widget's first id in QWidget::winId).
uint32_t XId(const QWidget* widget)
{
    return static_cast<uint32_t>(widget->windowHandle() ? widget->windowHandle()->winId() : widget->winId());
}

// Where `widget`'s window stands in the X server's stacking order (-1: unknown).
int Place(const QWidget* widget)
{
    return xserver::StackingPlace(XId(widget));
}

// Whether the X server has `widget`'s window mapped, with its ancestors.
bool Viewable(const QWidget* widget)
{
    return xserver::Facts(XId(widget)).viewable;
}

// The pad is shown by the program and mapped by the X server, above `lower` (an X window).
bool PadAbove(const PTZBtns* pad, uint32_t lower)
{
    const int place = Place(pad);
    return pad->isVisible() && Viewable(pad) && place >= 0 && place > xserver::StackingPlace(lower);
}

// What PadAbove looked at, for a failure's message.
QByteArray PadFacts(const PTZBtns* pad, uint32_t lower)
{
    return QStringLiteral("the pad shown %1 (minimised %5), mapped %2, at place %3; the window below at %4")
        .arg(pad->isVisible())
        .arg(Viewable(pad))
        .arg(Place(pad))
        .arg(xserver::StackingPlace(lower))
        .arg(pad->isMinimized())
        .toUtf8();
}

// Saves the whole screen as the X server shows it, as `name` in the test's folder.
void Shot(const QString& name)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QImage pixels = xserver::ScreenPixels(screen);
    QVERIFY2(!pixels.isNull(), "the screen's pixels");
    QVERIFY(pixels.save(QDir(QCoreApplication::applicationDirPath()).filePath(name)));
}

// The screen's colour at `point`, as the X server shows it.
QColor ScreenColour(const QPoint& point)
{
    const QImage pixel = xserver::ScreenPixels(QRect(point, QSize(1, 1)));
    return pixel.isNull() ? QColor() : QColor(pixel.pixel(0, 0));
}

// Whether the screen shows `widget`'s own picture at its point `at`: the X server's pixel there
// is the one the widget draws (so nothing covers it and it has been painted).
bool ScreenShows(QWidget* widget, const QPoint& at)
{
    const QImage own = widget->grab(QRect(at, QSize(1, 1))).toImage();
    return !own.isNull() && ScreenColour(widget->mapToGlobal(at)) == QColor(own.pixel(0, 0));
}

// Whether the window manager gives both `main` and `grid` the state `state`.
bool Both(uint32_t main, uint32_t grid, wm_test::WmState state)
{
    return wm_test::StateOf(main) == state && wm_test::StateOf(grid) == state;
}

// The main window's, the grid's and the pad's states, for a failure's message.
QByteArray States(uint32_t main, uint32_t grid, const PTZBtns* pad)
{
    return QStringLiteral("the main window %1, the grid %2; %3")
        .arg(QLatin1String(wm_test::StateName(wm_test::StateOf(main))),
             QLatin1String(wm_test::StateName(wm_test::StateOf(grid))), QString::fromUtf8(PadFacts(pad, grid)))
        .toUtf8();
}

// Lets `count` ticks of the page's bars' timer pass.
void WaitTicks(World& w, int count)
{
    QSignalSpy ticks(w.page->BarTimer(), &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= count, kWaitMs);
}

}  // namespace

class StayOnTopPadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QTRY_VERIFY2_WITH_TIMEOUT(wm_test::WindowManagerRuns(), "a window manager on the display", kWaitMs);
    }

    void init()
    {
        cleanup();
        m_world = std::make_unique<World>();
        // The page made again once the sandbox's program folder (the current folder) holds the
        // built skins: the pad's size is its picture's.
        const QString skins = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Skin"));
        QVERIFY2(QFileInfo(skins).isDir(), qPrintable(skins));
        QVERIFY(QFile::link(skins, QDir(m_world->sandbox.ProgramDir()).filePath(QStringLiteral("Skin"))));
        m_world->page.reset();
        m_world->page = std::make_unique<RealMonitor>();
        m_frame = std::make_unique<LiveViewFrame>(m_world->page.get());
        m_frame->widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_frame->widget, kWaitMs));
        Playing(*m_world, kLobby, 0);
        Call(*m_world, "OnPTZ", Q_ARG(bool, true));
        PTZBtns* pad = m_world->page->PtzPad();
        QVERIFY2(!pad->size().isEmpty(), "the pad's skin");
        m_world->page->SetTopMode(true);
        m_world->page->ModeTip()->hide();
        QVideoWindow* video = m_world->Video();
        QTRY_VERIFY_WITH_TIMEOUT(Viewable(video), kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(PadAbove(pad, XId(video)), PadFacts(pad, XId(video)).constData(), kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(ScreenShows(pad, pad->rect().center()) && ScreenShows(video, QPoint(20, 20)),
                                  "the screen shows the grid and the pad", kWaitMs);
    }

    void cleanup()
    {
        m_frame.reset();  // before the world: it hands the page back
        m_world.reset();
    }

    void thePadHidesWhileAnotherProgramHasTheKeyboard()
    {
        World& w = *m_world;
        PTZBtns* pad = w.page->PtzPad();
        const uint32_t grid = XId(w.Video());
        Shot(QStringLiteral("stay_on_top_pad_before.png"));

        // Another program opens a window over the pad and the grid, and it takes the keyboard.
        const QRect padArea = pad->geometry();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QSize size(600, 400);
        // Round the pad's middle, on the screen with room for a window manager's frame.
        const QRect area(QPoint(qBound(0, padArea.center().x() - size.width() / 2, screen.width() - size.width() - 20),
                                qBound(0, padArea.center().y() - size.height() / 2,
                                       screen.height() - size.height() - 40)),
                         size);
        OtherProgramWindow other(area, kOtherColour, QStringLiteral("Another program"));
        QVERIFY(other.Ok());
        QTRY_VERIFY_WITH_TIMEOUT(xserver::Facts(other.Id()).viewable, kWaitMs);
        QVERIFY(wm_test::XDoTool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                  QString::number(other.Id())}));
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::activeWindow() == nullptr, "the program lost the keyboard",
                                  kWaitMs);
        // The bars' timer takes the pad away while the program has no active window: the pad
        // covers nothing of the program that has the keyboard.
        QTRY_VERIFY2_WITH_TIMEOUT(!pad->isVisible() && !Viewable(pad), PadFacts(pad, other.Id()).constData(),
                                  kWaitMs);
        WaitTicks(w, 4);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!pad->isVisible(), "the pad stays hidden while another program has the keyboard");
        const QRect otherOnScreen = xserver::Facts(other.Id()).geometry;
        QVERIFY(otherOnScreen.contains(padArea.center()));
        QTRY_COMPARE_WITH_TIMEOUT(ScreenColour(padArea.center()), kOtherColour, kWaitMs);
        Shot(QStringLiteral("stay_on_top_pad_under_other_window.png"));

        // The other program quits: the window manager gives the keyboard back to the program,
        // and the pad (PTZ still open) shows above the grid again.
        other.Close();
        QTRY_VERIFY_WITH_TIMEOUT(!xserver::Facts(other.Id()).found, kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::activeWindow() != nullptr, "the program active again", kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(PadAbove(pad, grid), PadFacts(pad, grid).constData(), kWaitMs);
        QVERIFY(w.page->IsTopMode());
        QTRY_VERIFY2_WITH_TIMEOUT(ScreenShows(w.Video(), w.Video()->mapFromGlobal(otherOnScreen.topLeft() +
                                                                                  QPoint(20, 20))) &&
                                      ScreenShows(pad, pad->rect().center()),
                                  "the screen shows the grid where the other window was, and the pad", kWaitMs);
        Shot(QStringLiteral("stay_on_top_pad_after.png"));
    }

    // Minimised through the window manager and restored the ways a person does, three times
    // each: every restore leaves the main window and the grid shown (WM_STATE normal) for good,
    // with the pad above the grid; the pad is away while they are minimised.
    void minimisedAndRestoredTheProgramComesBack_data()
    {
        QTest::addColumn<QString>("restore");
        QTest::newRow("activating the main window") << "activate main";
        QTest::newRow("mapping the main window") << "map main";
        QTest::newRow("activating the grid") << "activate grid";
    }

    void minimisedAndRestoredTheProgramComesBack()
    {
        QFETCH(QString, restore);
        World& w = *m_world;
        PTZBtns* pad = w.page->PtzPad();
        const uint32_t main = XId(&m_frame->widget);
        const uint32_t grid = XId(w.Video());
        for (int round = 1; round <= 3; ++round) {
            const QByteArray where = "round " + QByteArray::number(round) + ": ";
            QVERIFY(wm_test::XDoTool({QStringLiteral("windowminimize"), QString::number(main)}));
            QTRY_VERIFY2_WITH_TIMEOUT(Both(main, grid, wm_test::WmState::Iconic),
                                      (where + States(main, grid, pad)).constData(), kWaitMs);
            QTRY_VERIFY2_WITH_TIMEOUT(!pad->isVisible() && !Viewable(pad),
                                      (where + States(main, grid, pad)).constData(), kWaitMs);

            const bool map = restore == QLatin1String("map main");
            const uint32_t target = restore == QLatin1String("activate grid") ? grid : main;
            QVERIFY(wm_test::XDoTool({map ? QStringLiteral("windowmap") : QStringLiteral("windowactivate"),
                                      QString::number(target)}));
            QTRY_VERIFY2_WITH_TIMEOUT(Both(main, grid, wm_test::WmState::Normal) && Viewable(&m_frame->widget) &&
                                          Viewable(w.Video()),
                                      (where + States(main, grid, pad)).constData(), kWaitMs);
            if (map) {
                // Mapped back, the program may still be without the keyboard: a person clicks it.
                QVERIFY(wm_test::XDoTool({QStringLiteral("windowactivate"), QString::number(grid)}));
            }
            // The window the person restored has the keyboard: until the program hears so, the
            // keyboard is on its way between its windows (for a moment none of them has it).
            const QWidget* restored = target == grid || map ? w.Video()->window() : &m_frame->widget;
            QTRY_VERIFY2_WITH_TIMEOUT(QApplication::activeWindow() == restored,
                                      (where + "the restored window active; " + States(main, grid, pad)).constData(),
                                      kWaitMs);
            // The pad comes back with the program, or the window manager minimises it all again.
            QTRY_VERIFY2_WITH_TIMEOUT(PadAbove(pad, grid) || !Both(main, grid, wm_test::WmState::Normal),
                                      (where + States(main, grid, pad)).constData(), kWaitMs);
            QVERIFY2(Both(main, grid, wm_test::WmState::Normal), (where + States(main, grid, pad)).constData());

            // And it stays so, tick after tick of the bars' timer.
            int away = 0;
            QSignalSpy ticks(w.page->BarTimer(), &QTimer::timeout);
            const QMetaObject::Connection watch = connect(w.page->BarTimer(), &QTimer::timeout, this, [&]() {
                if (!Both(main, grid, wm_test::WmState::Normal) || !PadAbove(pad, grid))
                    ++away;
            });
            QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 20, kWaitMs);
            disconnect(watch);
            QVERIFY2(away == 0,
                     (where + QByteArray::number(away) + " ticks away; " + States(main, grid, pad)).constData());
            QVERIFY(!m_frame->widget.isMinimized() && w.page->IsTopMode());
        }
        QTRY_VERIFY2_WITH_TIMEOUT(ScreenShows(pad, pad->rect().center()) && ScreenShows(w.Video(), QPoint(20, 20)),
                                  "the screen shows the grid and the pad", kWaitMs);
        Shot(QStringLiteral("stay_on_top_pad_restored.png"));
    }

private:
    std::unique_ptr<World> m_world;
    std::unique_ptr<LiveViewFrame> m_frame;
};

QTEST_MAIN(StayOnTopPadTest)
#include "StayOnTopPadTest.moc"
