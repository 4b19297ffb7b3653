// The skinned dialog base on synthetic skins: the shared skin cache (sharing, freeing, retry
// after a failed load), the mask on resize, keys, close requests, placement through
// ModalPrompts, the dimming layer over the main window, dragging, border lines and the title.
#include <QApplication>
#include <QBitmap>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QTest>
#include <memory>

#include "Common/DialogLayer.h"
#include "Common/PixmapButtonEx.h"
#include "Common/QDlgSkin.h"
#include "Common/SkinPixmapCache.h"
#include "KitTestSupport.h"

using kit_test::ScriptedPresenter;
using kit_test::SkinSandbox;

namespace {

// The cache counts its users per skin name, so the RefCount checks must ask under the name a
// default-constructed QDlgSkin loads.
const QString kSkin = QString::fromLatin1(QDlgSkin::kDefaultSkin);

// Delivers the event synchronously through QApplication::sendEvent, so the caller can check its
// effect on the next line. Event filters run, and a press the widget ignores goes on to its
// parent, as with real input. Local and global positions are passed separately, because a drag
// moves the window under the pointer. For a move, the button argument says what is held down:
// Qt::NoButton gives a move with nothing pressed.
void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& local, const QPoint& global,
               Qt::MouseButton button = Qt::LeftButton)
{
    // A release reports no button as still held, because Qt's buttons() leaves out the button that
    // caused the release.
    QMouseEvent event(type, local, global, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Takes every mouse release of the widget it watches, as a title bar's filter does.
class EatRelease : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        ++eaten;
        // Returning true ends delivery here, so neither the watched widget nor its parent gets the
        // release.
        return true;
    }
    // Lets a test prove that the release really came through the filter and was not lost
    // elsewhere.
    int eaten = 0;
};

}  // namespace

// Every test creates its own SkinSandbox first, so the sandbox outlives the test's dialogs, which
// are destroyed in reverse order. The skin cache is shared by the whole process, and the exact
// counts checked here hold only if no dialog survives from an earlier test. Where a
// ScriptedPresenter exists, each ExecOnScreen runs the function queued with Then instead of an
// event loop, and the function's return value becomes the result of the run.
class QDlgSkinTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sharesOneSkinAndFreesItWithTheLastDialog()
    {
        SkinSandbox sandbox;
        // Held by unique_ptr so that the test decides when each dialog dies and can read the count
        // in between: 2, then 1, then no entry at all.
        auto first = std::make_unique<QDlgSkin>();
        auto second = std::make_unique<QDlgSkin>();
        QVERIFY(first->SkinPixmap());
        // Compares the pointers, not the pictures: two equal copies would fail here.
        QCOMPARE(first->SkinPixmap(), second->SkinPixmap());
        QCOMPARE(SkinPixmapCache::RefCount(kSkin), 2);
        first.reset();
        QCOMPARE(SkinPixmapCache::RefCount(kSkin), 1);
        second.reset();
        QCOMPARE(SkinPixmapCache::EntryCount(), 0);
        // A third dialog loads the file again.
        sandbox.Write("Skin/theme1/main/maindlg.png", kit_test::Strip(QSize(30, 30), {Qt::black}));
        QDlgSkin third;
        // The new file has a different size from the sandbox's first skin, so 30 x 30 can only
        // come from a fresh load, not from a kept entry.
        QCOMPARE(third.SkinPixmap()->size(), QSize(30, 30));
        QCOMPARE(SkinPixmapCache::RefCount(kSkin), 1);
    }

    void retriesAFailedSkinWithTheNextDialog()
    {
        SkinSandbox sandbox;
        // The file must be gone before the dialog is constructed, because the skin is already
        // expected right after construction.
        sandbox.Remove("Skin/theme1/main/maindlg.png");
        {
            // The inner scope ends this dialog before the file comes back, so the count of 1 below
            // belongs to the second dialog alone.
            QDlgSkin without;
            QVERIFY(!without.SkinPixmap());
            // A failed load must leave no entry behind. A remembered failure would keep later
            // dialogs without a skin even once the file exists.
            QCOMPARE(SkinPixmapCache::EntryCount(), 0);
            // Without a skin a resize sets no mask and the dialog still works.
            without.resize(100, 80);
            QTest::qWait(0);
            QVERIFY(without.mask().isEmpty());
        }
        sandbox.Write("Skin/theme1/main/maindlg.png", kit_test::Strip(QSize(40, 40), {Qt::gray}));
        QDlgSkin with;
        QVERIFY(with.SkinPixmap());
        QCOMPARE(SkinPixmapCache::RefCount(kSkin), 1);
    }

    void fitsTheSkinAndMasksTheWindowOnResize()
    {
        SkinSandbox sandbox;
        QDlgSkin dialog;
        dialog.resize(300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.ComposedPixmap().size(), QSize(300, 200));
        // The mask must come from the very picture that is painted, otherwise the window edge and
        // the skin's transparent corners would drift apart.
        QCOMPARE(QRegion(QBitmap::fromImage(dialog.ComposedPixmap().toImage().createAlphaMask())), dialog.mask());
        QRegion mask = dialog.mask();
        QVERIFY(!mask.contains(QPoint(0, 0)));
        // The skin's cut corners are 3 pixels wide and keep that size when stretched. In a 300 x
        // 200 window the bottom right one starts at 300 - 3 = 297 and 200 - 3 = 197, so (297, 197)
        // is out while (296, 199), one column to the left, is in. At the top left, (3, 0) is the
        // first kept pixel of row 0.
        QVERIFY(!mask.contains(QPoint(297, 197)));
        QVERIFY(mask.contains(QPoint(3, 0)));
        QVERIFY(mask.contains(QPoint(150, 100)));
        QVERIFY(mask.contains(QPoint(296, 199)));

        // Wider but shorter: the whole skin, whose mask cuts away the rest of the window.
        dialog.resize(80, 30);
        // Gives the event loop a turn before the new picture and mask are read.
        QTest::qWait(0);
        QCOMPARE(dialog.ComposedPixmap().size(), QSize(40, 40));
        mask = dialog.mask();
        QVERIFY(mask.contains(QPoint(20, 20)));
        // The window is 80 wide but the skin only 40, so x = 60 is inside the window and outside
        // the mask.
        QVERIFY(!mask.contains(QPoint(60, 10)));
    }

    void swallowsKeysAndHidesOnCloseWithoutReject()
    {
        SkinSandbox sandbox;
        QDlgSkin dialog;
        dialog.resize(200, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A plain QDialog rejects itself on Escape and hides. Still being visible after both keys
        // shows that neither reached that handling.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(dialog.isVisible());

        ScriptedPresenter prompts;
        dialog.hide();
        // A stale result from an earlier run. If it leaked into the next one, ExecOnScreen would
        // return 7 instead of 0.
        dialog.setResult(7);
        prompts.Then([](QDialog* d) {
            d->close();
            // The -1 marks a dialog that close() failed to hide, which no real result here could
            // be mistaken for.
            return d->isVisible() ? -1 : d->result();
        });
        QCOMPARE(dialog.ExecOnScreen(-1), 0);
        QCOMPARE(prompts.runs, 1);
    }

    void runsForRealAndEndsOnClose()
    {
        SkinSandbox sandbox;
        QDlgSkin dialog;
        dialog.resize(200, 100);
        // There is no ScriptedPresenter in this test, so ExecOnScreen spins a real event loop. The
        // timer is queued before the call and fires once that loop runs; if closing did not end
        // the loop, the call would not return.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.close(); });
        QCOMPARE(dialog.ExecOnScreen(-1), 0);
        QVERIFY(!dialog.isVisible());
    }

    void placesOnTheChosenScreen()
    {
        SkinSandbox sandbox;
        ScriptedPresenter prompts;
        QDlgSkin dialog;
        // Odd sizes pin the rounding: the halves are cut down to 210 and 135 before they are
        // subtracted. On an area of 1920 x 1080 at (0, 0) the dialog lands at (960 - 210, 540 -
        // 135) = (750, 405).
        dialog.resize(421, 271);
        QPoint placed;
        prompts.Then([&placed](QDialog* d) {
            // Read inside the run, so it is the position the dialog has at the moment it is
            // presented.
            placed = d->pos();
            return 0;
        });
        dialog.ExecOnScreen(-1);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(placed, QPoint(area.left() + area.width() / 2 - 210, area.top() + area.height() / 2 - 135));
        // An index beyond the last screen falls back to the primary screen, while 0 means the
        // first in Qt's list.
        QCOMPARE(QDlgSkin::ScreenAvailableGeometry(99), area);
        QCOMPARE(QDlgSkin::ScreenAvailableGeometry(0), QGuiApplication::screens().first()->availableGeometry());

        // Screen 0: left where it is (Qt's own placement applies when shown).
        dialog.move(13, 17);
        prompts.Then([&placed](QDialog* d) {
            placed = d->pos();
            return 0;
        });
        dialog.ExecOnScreen(0);
        QCOMPARE(placed, QPoint(13, 17));
    }

    void laysTheLayerOverTheMainWindowAndFollowsIt()
    {
        SkinSandbox sandbox;
        kit_test::KitMainWindow main;
        QWidget& mainWindow = *main.Widget();
        mainWindow.setGeometry(100, 100, 800, 500);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        ScriptedPresenter prompts;
        QDlgSkin dialog;
        DialogLayer* seen = nullptr;
        // The checks sit inside the run because the layer is up only while the dialog is. Each
        // failure returns its own negative number, so the QCOMPARE below shows which step went
        // wrong.
        prompts.Then([&seen, &mainWindow](QDialog* d) {
            seen = static_cast<QDlgSkin*>(d)->Layer();
            if (!seen || !seen->isVisible() || seen->parentWidget() != &mainWindow || seen->geometry() != mainWindow.rect())
                return -1;
            mainWindow.resize(900, 650);
            // Lets pending resize and move events be handled before the layer's geometry is read.
            QApplication::processEvents();
            // Child geometry is relative to the parent, so a layer that covers the window starts
            // at (0, 0) wherever the window stands.
            if (seen->geometry() != QRect(0, 0, 900, 650))
                return -2;
            mainWindow.move(300, 200);
            QApplication::processEvents();
            return seen->mapToGlobal(QPoint(0, 0)) == mainWindow.mapToGlobal(QPoint(0, 0)) ? 0 : -3;
        });
        QCOMPARE(dialog.ExecOnScreen(-1), 0);
        QVERIFY(seen);
        // Shown again over the main window at every run; hidden whenever the dialog hides.
        dialog.show();
        dialog.hide();
        QVERIFY(!seen->isVisible());
        // The layer paints black at alpha 30 over the main window.
        seen->Cover();
        const QImage veil = mainWindow.grab().toImage();
        const QColor under = QColor(mainWindow.palette().color(QPalette::Window));
        // Alpha 30 leaves 225/255 of the colour below, rounded to nearest by the 127. A red of 240
        // gives (54000 + 127) / 255 = 212.
        QCOMPARE(QColor(veil.pixel(400, 300)).red(), (under.red() * 225 + 127) / 255);

        // Switched off: no layer.
        QDlgSkin plain;
        plain.SetShowDialogLayer(false);
        prompts.Then([](QDialog*) { return 0; });
        plain.ExecOnScreen(-1);
        QVERIFY(!plain.Layer());
    }

    void survivesTheMainWindowGoingFirst()
    {
        SkinSandbox sandbox;
        ScriptedPresenter prompts;
        // Held by unique_ptr so the main window can be destroyed while the dialog is still alive.
        auto mainWindow = std::make_unique<kit_test::KitMainWindow>();
        QDlgSkin dialog;
        prompts.Then([](QDialog*) { return 0; });
        dialog.ExecOnScreen(-1);
        QVERIFY(dialog.Layer());
        mainWindow.reset();
        // The layer is a child of the main window and dies with it. The dialog must then report
        // null, since a kept pointer would dangle when the dialog is next hidden or destroyed.
        QVERIFY(!dialog.Layer());
    }

    void dragsOnlyFromInsideAndInSteps()
    {
        SkinSandbox sandbox;
        QDlgSkin dialog;
        dialog.setGeometry(100, 100, 200, 120);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Read back after showing, since the platform may place the window elsewhere than asked.
        // The global positions below are built from it.
        const QPoint origin = dialog.pos();

        // Not movable until SetMoveTarget.
        SendMouse(&dialog, QEvent::MouseButtonPress, QPoint(10, 10), origin + QPoint(10, 10));
        SendMouse(&dialog, QEvent::MouseMove, QPoint(50, 50), origin + QPoint(50, 50));
        SendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(50, 50), origin + QPoint(50, 50));
        QCOMPARE(dialog.pos(), origin);

        dialog.SetMoveTarget(&dialog, true);
        // A press at x = 3 starts nothing.
        SendMouse(&dialog, QEvent::MouseButtonPress, QPoint(3, 10), origin + QPoint(3, 10));
        SendMouse(&dialog, QEvent::MouseMove, QPoint(60, 60), origin + QPoint(60, 60));
        // Each case closes with a release, so no armed drag can carry over into the next one.
        SendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(60, 60), origin + QPoint(60, 60));
        QCOMPARE(dialog.pos(), origin);

        // A right press starts nothing either.
        SendMouse(&dialog, QEvent::MouseButtonPress, QPoint(10, 10), origin + QPoint(10, 10), Qt::RightButton);
        SendMouse(&dialog, QEvent::MouseMove, QPoint(60, 60), origin + QPoint(60, 60));
        SendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(60, 60), origin + QPoint(60, 60), Qt::RightButton);
        QCOMPARE(dialog.pos(), origin);

        // From (4, 4): 5 pixels do not move the window, 6 do.
        SendMouse(&dialog, QEvent::MouseButtonPress, QPoint(4, 4), origin + QPoint(4, 4));
        // This is 5 pixels on both axes, 10 when added up, and still no move: the threshold
        // applies to each axis by itself. The next move is 6 on x alone and shifts the window by
        // the full 6, not just by the excess.
        SendMouse(&dialog, QEvent::MouseMove, QPoint(9, 9), origin + QPoint(9, 9));
        QCOMPARE(dialog.pos(), origin);
        SendMouse(&dialog, QEvent::MouseMove, QPoint(10, 4), origin + QPoint(10, 4));
        QCOMPARE(dialog.pos(), origin + QPoint(6, 0));
        SendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(10, 4), origin + QPoint(10, 4));
        // After the release, moves do nothing.
        SendMouse(&dialog, QEvent::MouseMove, QPoint(90, 90), origin + QPoint(90, 90));
        QCOMPARE(dialog.pos(), origin + QPoint(6, 0));

        // The drag area height: a press at y = 55 starts nothing, at y = 54 it does.
        dialog.SetDragAreaHeight(55);
        // Taken afresh because the drag above left the window 6 pixels to the right of origin.
        const QPoint at = dialog.pos();
        SendMouse(&dialog, QEvent::MouseButtonPress, QPoint(20, 55), at + QPoint(20, 55));
        SendMouse(&dialog, QEvent::MouseMove, QPoint(60, 90), at + QPoint(60, 90));
        SendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(60, 90), at + QPoint(60, 90));
        QCOMPARE(dialog.pos(), at);
        SendMouse(&dialog, QEvent::MouseButtonPress, QPoint(20, 54), at + QPoint(20, 54));
        // Only the press has to lie in the drag area; the pointer may leave it afterwards. The
        // shift is (60 - 20, 90 - 54) = (40, 36).
        SendMouse(&dialog, QEvent::MouseMove, QPoint(60, 90), at + QPoint(60, 90));
        SendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(60, 90), at + QPoint(60, 90));
        QCOMPARE(dialog.pos(), at + QPoint(40, 36));
    }

    // A drag ends with the press that armed it, wherever that press's release went: a dialog run
    // between press and release, a filter that took the release, the window hidden or no longer
    // the active one, or a later press outside the drag area. The next move leaves the window
    // where it is; a new press in the drag area drags again.
    void dragEndsWithThePressThatArmedIt_data()
    {
        // Picks the branch in the test body. The last row is handled by the final else, so a new
        // value needs a branch of its own or it runs as a press outside.
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("held");  // whether the move still has the left button down
        QTest::newRow("a dialog answered") << "dialog" << false;
        QTest::newRow("the release taken by a filter") << "filter" << false;
        // With the button still reported as held, the move itself gives no hint that the drag is
        // over; hiding, deactivation or the second press must have ended it. In the two rows
        // above, the move arrives with no button down.
        QTest::newRow("hidden and shown again") << "hidden" << true;
        QTest::newRow("another window made active") << "deactivated" << true;
        QTest::newRow("a press outside the drag area") << "press outside" << true;
    }
    void dragEndsWithThePressThatArmedIt()
    {
        QFETCH(QString, between);
        QFETCH(bool, held);
        SkinSandbox sandbox;
        QDlgSkin dialog;
        dialog.setGeometry(100, 100, 200, 120);
        // Owned by the dialog through its parent, so the test does not delete it.
        auto* child = new QWidget(&dialog);
        child->setGeometry(20, 20, 60, 40);
        EatRelease eater;
        child->installEventFilter(&eater);
        dialog.SetMoveTarget(&dialog, true);
        // Moves without a button reach it, as they reach the main window.
        dialog.setMouseTracking(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint origin = dialog.pos();

        // The press lands on the child, which leaves it to the dialog: the drag is armed.
        SendMouse(child, QEvent::MouseButtonPress, QPoint(5, 5), origin + QPoint(25, 25));
        // Declared outside the branches so that it is still there, and still the active window,
        // when the move is sent.
        QWidget other;
        if (between == "dialog") {
            QDialog question(&dialog);
            QTimer::singleShot(0, &question, &QDialog::accept);
            QCOMPARE(question.exec(), int(QDialog::Accepted));
        } else if (between == "filter") {
            SendMouse(child, QEvent::MouseButtonRelease, QPoint(5, 5), origin + QPoint(25, 25));
            // Confirms that the filter took the release, so the dialog never saw it.
            QCOMPARE(eater.eaten, 1);
        } else if (between == "hidden") {
            dialog.hide();
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        } else if (between == "deactivated") {
            // The dialog must be the active window first, otherwise showing the other one would
            // take nothing away from it.
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            other.setGeometry(400, 400, 50, 50);
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else {
            SendMouse(&dialog, QEvent::MouseButtonPress, QPoint(3, 60), origin + QPoint(3, 60));
        }
        // Far beyond the 6 pixel threshold: a drag still armed at (25, 25) would shift the window
        // by (125, 65).
        SendMouse(&dialog, QEvent::MouseMove, QPoint(150, 90), origin + QPoint(150, 90),
                  held ? Qt::LeftButton : Qt::NoButton);
        QCOMPARE(dialog.pos(), origin);

        // A new press in the drag area drags again.
        SendMouse(&dialog, QEvent::MouseButtonPress, QPoint(10, 10), origin + QPoint(10, 10));
        SendMouse(&dialog, QEvent::MouseMove, QPoint(40, 30), origin + QPoint(40, 30));
        SendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(40, 30), origin + QPoint(40, 30));
        // Counted from the new press at (10, 10). A leftover start at (25, 25) would give (15, 5)
        // instead.
        QCOMPARE(dialog.pos(), origin + QPoint(30, 20));
    }

    void drawsTheBorderLines()
    {
        SkinSandbox sandbox;
        QDlgSkin dialog;
        dialog.resize(120, 80);
        // An empty region takes any mask off the window, as clearMask() does.
        dialog.setMask(QRegion());
        const QImage bordered = kit_test::Shot(&dialog, "QDlgSkin-border");
        QCOMPARE(QColor(bordered.pixel(0, 40)), QColor(221, 221, 221));
        QCOMPARE(QColor(bordered.pixel(60, 0)), QColor(221, 221, 221));
        // The probes sit in the middle of each edge, away from the corners. At 120 x 80 the last
        // column is 119 and the last row 79.
        QCOMPARE(QColor(bordered.pixel(119, 40)), QColor(238, 238, 238));
        QCOMPARE(QColor(bordered.pixel(60, 79)), QColor(238, 238, 238));
        dialog.SetDrawBorder(false);
        const QImage plain = dialog.grab().toImage();
        // With no line drawn, the edge pixel has the same colour as one from the middle of its
        // row.
        QCOMPARE(QColor(plain.pixel(0, 40)), QColor(plain.pixel(60, 40)));
    }

    void centresItsTitle()
    {
        SkinSandbox sandbox;
        QDlgSkin dialog;
        dialog.resize(400, 300);
        dialog.SetTitle(QStringLiteral("Settings"));
        // Found by object name, which is case sensitive, so this spelling must match the dialog's
        // exactly.
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("DlgTiTle"));
        QVERIFY(label);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        const QFontMetrics metrics = label->fontMetrics();
        const int textWidth = metrics.horizontalAdvance(QStringLiteral("Settings"));
        // The text is measured with the label's own font, because its width depends on the
        // platform. The centring uses the text size plus 1, the label itself the text size plus 2.
        // For a text 50 wide and 16 high this gives x = (400 - 51) / 2 = 174, y = (30 - 17) / 2 =
        // 6 and a size of 52 x 18.
        QCOMPARE(label->geometry(), QRect((400 - (textWidth + 1)) / 2, (30 - (metrics.height() + 1)) / 2,
                                          textWidth + 2, metrics.height() + 2));
        dialog.resize(600, 300);
        QTest::qWait(0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The title must be centred again for the new width: the same 50 pixel text would move
        // from 174 to 274.
        QCOMPARE(label->x(), (600 - (textWidth + 1)) / 2);
    }

    void recordsTheNormalGeometry()
    {
        SkinSandbox sandbox;
        QDlgSkin dialog;
        // INT_MAX in both coordinates means that no normal position has been recorded yet.
        QCOMPARE(dialog.NormalPos(), QPoint(INT_MAX, INT_MAX));
        dialog.SetNormalGeometry(QRect(10, 20, 300, 200));
        QCOMPARE(dialog.NormalPos(), QPoint(10, 20));
        QCOMPARE(dialog.NormalSize(), QSize(300, 200));
        QVERIFY(!dialog.IsMaximized());
        dialog.SwitchSize();
        QVERIFY(dialog.IsMaximized());
        // Both calls toggle the same state, so the second undoes the first.
        dialog.OnSwitchSize();
        QVERIFY(!dialog.IsMaximized());
        // The test never calls show(), so it is the switching that made the dialog visible.
        QVERIFY(dialog.isVisible());

        QDlgSkin sized;
        sized.SetSizeLimits(QStringLiteral("300,200"), QString());
        // The text is read as width, then height, and is applied at once as both the current and
        // the normal size.
        QCOMPARE(sized.size(), QSize(300, 200));
        QCOMPARE(sized.NormalSize(), QSize(300, 200));
        QCOMPARE(sized.AdjustSizeToScreen(), QSize(300, 200));
    }

    void makesPictureButtons()
    {
        SkinSandbox sandbox;
        // Room for five cells of 20 x 20. The third cell, at x = 40, gets no rectangle below.
        QPixmap strip(100, 20);
        strip.fill(Qt::red);
        PixmapButtonEx* button = QDlgSkin::CreatePixmapButton(QStringLiteral("Next"), nullptr, strip, QRect(0, 0, 20, 20),
                                                              QRect(20, 0, 20, 20), QRect(), QRect(60, 0, 20, 20),
                                                              QRect(80, 0, 20, 20));
        // Takes ownership before the first check, because a failing QCOMPARE returns from the test
        // early and would otherwise leak the button.
        std::unique_ptr<PixmapButtonEx> owner(button);
        QCOMPARE(button->text(), QStringLiteral("Next"));
        QCOMPARE(button->FittedPixmap(PixmapButtonEx::kNormal).size(), QSize(20, 20));
        // The pressed state was given the empty rectangle, which stands for the whole strip, hence
        // 100 x 20 rather than one cell.
        QCOMPARE(button->FittedPixmap(PixmapButtonEx::kPressed).size(), QSize(100, 20));
    }
};

// Creates the QApplication that widgets need before any test runs. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(QDlgSkinTest)
#include "QDlgSkinTest.moc"
