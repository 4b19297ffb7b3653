// The picture dialog and its crop area: how a picture is fitted and framed, corner drags at
// their limits and outside the picture, moves against the edges, a press beside the frame, the
// chooser cancelled after "Reselection", the one file written on every confirm, and a framed
// part that cannot be written (a message box, no path handed on).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMouseEvent>
#include <QPair>
#include <QPushButton>
#include <QRect>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Common/TranslucentWindow.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "userinfo/ImageSelectArea.h"
#include "userinfo/ModifyUserImageDlg.h"

namespace {

// The size is part of the file name, so a second picture of the same size replaces the first.
// RGB32 and PNG keep the colour exactly, which leaves the saved JPEG as the one lossy step when
// colours are compared.
QString WritePicture(const QTemporaryDir& dir, int w, int h, const QColor& color = QColor(200, 40, 40))
{
    const QString path = dir.filePath(QStringLiteral("pic_%1x%2.png").arg(w).arg(h));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    if (!image.save(path))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A move of the mouse with the left button held (as while dragging).
void Drag(QWidget* widget, const QPoint& pos)
{
    // In a move event no button has changed, so the button itself is NoButton, and the held one
    // stands in the set of pressed buttons. The crop area tells a drag from a hover by that set.
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

QPushButton* Button(QWidget* dlg, const char* name)
{
    return dlg->findChild<QPushButton*>(QString::fromLatin1(name));
}

}  // namespace

// The picture folder lives as long as the class, while the settings and the prompts are new for
// each test and row.
class PictureDlgTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The temporary path points to a folder that the tests do not create, so a confirm has to
    // create it before writing.
    void init()
    {
        m_sandbox = std::make_unique<SettingsSandbox>();
        m_prompts = std::make_unique<PromptAnswerer>();
        QVERIFY(m_dir.isValid());
        QSystem::Instance()->strCurUserTempPath = m_dir.filePath(QStringLiteral("Temp"));
    }
    void cleanup()
    {
        QCOMPARE(m_prompts->Unexpected(), QStringList());
        m_prompts.reset();
        m_sandbox.reset();
    }

    // A picture is scaled to touch the 340x200 area on one side and is centred. 50x50 grows by 4
    // to 200x200 at x = (340 - 200) / 2 = 70. 680x200 shrinks by half to 340x100 at y = 50. The
    // largest side is the shorter side of that area, and the first frame is half of it, centred.
    void loadPictureFitsAndFrames_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<int>("maxSide");
        // One side below 50 is enough for a refusal, and exactly 50 passes. The blank at the end
        // belongs to the message.
        QTest::newRow("49 px wide") << QSize(49, 80) << "The size of the picture is too small! " << QRect() << QRect() << 0;
        QTest::newRow("49 px high") << QSize(80, 49) << "The size of the picture is too small! " << QRect() << QRect() << 0;
        QTest::newRow("50x50") << QSize(50, 50) << "" << QRect(70, 0, 200, 200) << QRect(120, 50, 100, 100) << 200;
        QTest::newRow("100x100") << QSize(100, 100) << "" << QRect(70, 0, 200, 200) << QRect(120, 50, 100, 100) << 200;
        QTest::newRow("680x200") << QSize(680, 200) << "" << QRect(0, 50, 340, 100) << QRect(145, 75, 50, 50) << 100;
        // Halves are rounded down: the area is 50 wide and the frame 25, so the frame starts at
        // 145 + 12 = 157, and at 87 instead of 87.5 from the top.
        QTest::newRow("tall 100x400") << QSize(100, 400) << "" << QRect(145, 0, 50, 200) << QRect(157, 87, 25, 25) << 50;
    }
    void loadPictureFitsAndFrames()
    {
        QFETCH(QSize, picture);
        QFETCH(QString, refusal);
        QFETCH(QRect, area);
        QFETCH(QRect, frame);
        QFETCH(int, maxSide);
        ImageSelectArea select(nullptr);
        // The size comes before the picture, because the fit is worked out from the widget's size.
        select.resize(340, 200);
        select.SetMinSide(50);
        QSignalSpy selected(&select, &ImageSelectArea::SignalPictureSelected);
        // Lined up before LoadPicture, as the box opens inside that call.
        if (!refusal.isEmpty())
            m_prompts->ExpectMsgBox(refusal, ModalPrompts::kAccepted);
        const bool loaded = select.LoadPicture(WritePicture(m_dir, picture.width(), picture.height()));
        QCOMPARE(m_prompts->Pending(), 0);
        QCOMPARE(loaded, refusal.isEmpty());
        QCOMPARE(selected.count(), loaded ? 1 : 0);
        // A refused picture has no area or frame to compare; the empty rectangles in its row are
        // only fillers.
        if (!loaded)
            return;
        QCOMPARE(select.PictureArea(), area);
        QCOMPARE(select.Frame(), frame);
        QCOMPARE(select.MaxSide(), maxSide);
        // The static calculation, given the same sizes, has to agree with what the widget uses.
        const ImageSelectArea::Fit fit = ImageSelectArea::FitPicture(picture, QSize(340, 200), 1.0f);
        QCOMPARE(fit.pictureArea, area);
    }

    void unreadableFileIsRefused()
    {
        // The name says PNG but the content does not, so the refusal must come from failed
        // decoding and not from the file's ending.
        const QString path = m_dir.filePath(QStringLiteral("broken.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        ImageSelectArea select(nullptr);
        select.resize(340, 200);
        m_prompts->ExpectMsgBox(QStringLiteral("The picture is invalid! "), ModalPrompts::kAccepted);
        QVERIFY(!select.LoadPicture(path));
        QCOMPARE(m_prompts->Pending(), 0);
    }

    // The region numbers are 2 top-left, 3 top-right, 4 bottom-left and 5 bottom-right. QRect
    // counts its last pixel in, so the frame's bottom-right corner is at 145 + 50 - 1 = 194 and 75
    // + 50 - 1 = 124.
    void cornerDragsStopAtTheirLimits_data()
    {
        // The 680x200 picture: area (0, 50, 340, 100), frame (145, 75, 50, 50), sides 50..100.
        QTest::addColumn<int>("region");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<QRect>("frame");
        QTest::newRow("bottom-right inward, stops at 50") << 5 << QPoint(194, 124) << QPoint(-30, -30) << QRect(145, 75, 50, 50);
        // The pointer asks for a side of 110. Even at the largest side, 100, the frame would reach
        // 75 + 100 = 175, below the picture's end at 150, so it stays as it was.
        QTest::newRow("bottom-right outward, leaves the picture") << 5 << QPoint(194, 124) << QPoint(60, 60) << QRect(145, 75, 50, 50);
        // A sideways move alone makes both sides 70, since the frame stays square, and the
        // opposite corner keeps its place. In the next row that corner is the bottom-right one:
        // 125 + 70 = 195 and 55 + 70 = 125, just as before.
        QTest::newRow("bottom-right outward within") << 5 << QPoint(194, 124) << QPoint(20, 0) << QRect(145, 75, 70, 70);
        QTest::newRow("top-left outward within") << 2 << QPoint(145, 75) << QPoint(-20, 0) << QRect(125, 55, 70, 70);
        QTest::newRow("top-left inward, stops at 50") << 2 << QPoint(145, 75) << QPoint(40, 0) << QRect(145, 75, 50, 50);
        QTest::newRow("top-right outward within") << 3 << QPoint(194, 75) << QPoint(15, 0) << QRect(145, 60, 65, 65);
        QTest::newRow("bottom-left outward within") << 4 << QPoint(145, 124) << QPoint(-15, 0) << QRect(130, 75, 65, 65);
        // The press lands 10 pixels beyond the corner, and the corner goes to the pointer without
        // any further movement: 204 - 145 + 1 = 60.
        QTest::newRow("grab offset stays") << 5 << QPoint(204, 134) << QPoint(0, 0) << QRect(145, 75, 60, 60);
        QTest::newRow("outside the area on the left") << 2 << QPoint(145, 75) << QPoint(-400, 0) << QRect(145, 75, 50, 50);
    }
    void cornerDragsStopAtTheirLimits()
    {
        QFETCH(int, region);
        QFETCH(QPoint, press);
        QFETCH(QPoint, move);
        QFETCH(QRect, frame);
        ImageSelectArea select(nullptr);
        select.resize(340, 200);
        select.show();
        Choose(select, WritePicture(m_dir, 680, 200));
        QTest::mousePress(&select, Qt::LeftButton, {}, press);
        QCOMPARE(select.GrabbedRegion(), region);
        // Positions are given in widget coordinates, so the offset from the table is added to the
        // press point.
        Drag(&select, press + move);
        QCOMPARE(select.Frame(), frame);
        QTest::mouseRelease(&select, Qt::LeftButton, {}, press + move);
    }

    // From its first place at y = 75 the frame could grow by only 25 before reaching the picture's
    // end at 150. Moved to the top at 50, it has room for the full 100.
    void cornerReachesTheLargestSide()
    {
        ImageSelectArea select(nullptr);
        select.resize(340, 200);
        select.show();
        Choose(select, WritePicture(m_dir, 680, 200));
        // Up against the top edge first, then the bottom-right corner outward as far as it goes.
        QTest::mousePress(&select, Qt::LeftButton, {}, QPoint(170, 100));
        Drag(&select, QPoint(170, 40));
        QTest::mouseRelease(&select, Qt::LeftButton, {}, QPoint(170, 40));
        QCOMPARE(select.Frame(), QRect(145, 50, 50, 50));
        // After the move the corner is at 50 + 50 - 1 = 99. The drag to x = 300 asks for 300 - 145
        // + 1 = 156 and is held at 100, the height of the picture on screen.
        QTest::mousePress(&select, Qt::LeftButton, {}, QPoint(194, 99));
        Drag(&select, QPoint(300, 99));
        QCOMPARE(select.Frame(), QRect(145, 50, 100, 100));
        QCOMPARE(select.Frame().width(), select.MaxSide());
    }

    // A press whose release went elsewhere (a dialog ran in between): the next move without a
    // button leaves the frame where it is, and a new press drags it again.
    void aMoveWithoutAButtonEndsTheDrag()
    {
        ImageSelectArea select(nullptr);
        select.resize(340, 200);
        select.show();
        Choose(select, WritePicture(m_dir, 680, 200));
        const QPoint press(170, 100);
        QTest::mousePress(&select, Qt::LeftButton, {}, press);
        QCOMPARE(select.GrabbedRegion(), int(ImageSelectArea::kInside));
        const QRect frame = select.Frame();
        // Sent with no button held, as a hover is, and without any release before it. This is what
        // the widget sees when another window swallowed the release.
        QMouseEvent hover(QEvent::MouseMove, press + QPoint(20, 10), select.mapToGlobal(press + QPoint(20, 10)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&select, &hover);
        QCOMPARE(select.Frame(), frame);
        QTest::mousePress(&select, Qt::LeftButton, {}, press);
        Drag(&select, press + QPoint(20, 10));
        QCOMPARE(select.Frame(), frame.translated(20, 10));
        QTest::mouseRelease(&select, Qt::LeftButton, {}, press + QPoint(20, 10));
    }

    // Each direction is limited for itself: far left alone moves x to 0 and leaves y at 75. The
    // far ends are 340 - 50 = 290 and 150 - 50 = 100, so the frame keeps its size and stops at the
    // edge, where a corner drag would be dropped.
    void movesStayAgainstTheEdges_data()
    {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<QRect>("frame");
        QTest::newRow("far up-left") << QPoint(-500, -500) << QRect(0, 50, 50, 50);
        QTest::newRow("far down-right") << QPoint(500, 500) << QRect(290, 100, 50, 50);
        QTest::newRow("far left only") << QPoint(-500, 0) << QRect(0, 75, 50, 50);
        QTest::newRow("a little right") << QPoint(10, 5) << QRect(155, 80, 50, 50);
    }
    void movesStayAgainstTheEdges()
    {
        QFETCH(QPoint, move);
        QFETCH(QRect, frame);
        ImageSelectArea select(nullptr);
        select.resize(340, 200);
        select.show();
        Choose(select, WritePicture(m_dir, 680, 200));
        // The middle of the first frame, well away from the corners, so the press takes hold of
        // the whole frame.
        const QPoint press(170, 100);
        QTest::mousePress(&select, Qt::LeftButton, {}, press);
        QCOMPARE(select.GrabbedRegion(), int(ImageSelectArea::kInside));
        Drag(&select, press + move);
        QCOMPARE(select.Frame(), frame);
        QVERIFY(select.PictureArea().contains(select.Frame()));
    }

    void pressBesideTheFrameChangesNothing()
    {
        ImageSelectArea select(nullptr);
        select.resize(340, 200);
        select.show();
        Choose(select, WritePicture(m_dir, 680, 200));
        const QRect before = select.Frame();
        // This point lies on the picture, which starts at y = 50, but left of the frame. What is
        // grabbed is settled at the press, so the move that follows towards the frame has no
        // effect.
        QTest::mousePress(&select, Qt::LeftButton, {}, QPoint(20, 60));
        QCOMPARE(select.GrabbedRegion(), int(ImageSelectArea::kNone));
        Drag(&select, QPoint(200, 120));
        QCOMPARE(select.Frame(), before);
    }

    // The ratio is height divided by width. The side that is too long is cut and the top-left
    // corner stays: 101x50 at 0.5 becomes 50 / 0.5 = 100 wide, and 100x60 becomes 100 * 0.5 = 50
    // high.
    void ratioIsKeptFromTheTopLeft()
    {
        QCOMPARE(ImageSelectArea::KeepRatio(QRect(10, 10, 60, 50), 1.0f), QRect(10, 10, 50, 50));
        QCOMPARE(ImageSelectArea::KeepRatio(QRect(10, 10, 50, 60), 1.0f), QRect(10, 10, 50, 50));
        QCOMPARE(ImageSelectArea::KeepRatio(QRect(0, 0, 101, 50), 0.5f), QRect(0, 0, 100, 50));
        QCOMPARE(ImageSelectArea::KeepRatio(QRect(0, 0, 100, 60), 0.5f), QRect(0, 0, 100, 50));
    }

    void theCardHoldsWhatLiesOnIt()
    {
        // A shadowed card with siblings over it paints over them when one repaints alone (a
        // button's hover): everything the card shows is its child, at the dialog's coordinates.
        ModifyUserImageDlg dlg(nullptr);
        auto* card = dlg.findChild<QWidget*>(QStringLiteral("m_pWgtGB"));
        QVERIFY(card);
        QCOMPARE(card->geometry(), QRect(0, 0, 420, 420));
        // The card's shadow only where something composites it (never under the offscreen platform).
        QCOMPARE(card->graphicsEffect() != nullptr, TranslucentWindow::Composited());
        // The places are in dialog coordinates. A new part on the card belongs in this list, with
        // the card as its direct parent.
        const QList<QPair<const char*, QRect>> parts = {{"m_pLabelTitle", QRect(40, 38, 200, 33)},
                                                        {"ImageSelectArea", QRect(40, 110, 340, 200)},
                                                        {"m_pBtnConfirm", QRect(225, 338, 120, 40)},
                                                        {"m_pBtnReset", QRect(75, 338, 120, 40)},
                                                        {"m_pBtnClose", QRect(363, 45, 20, 20)}};
        for (const auto& part : parts) {
            auto* widget = dlg.findChild<QWidget*>(QLatin1String(part.first));
            QVERIFY2(widget, part.first);
            QCOMPARE(widget->parentWidget(), card);
            // geometry() would be relative to the parent, so the corner is mapped to the dialog
            // first.
            QCOMPARE(QRect(widget->mapTo(&dlg, QPoint(0, 0)), widget->size()), part.second);
        }
    }

    // The first click, beside the square, has no chooser lined up. Were one to open, it would
    // count as unexpected and fail in cleanup().
    void pressInTheChoiceSquareOpensTheChooser()
    {
        ModifyUserImageDlg dlg(nullptr);
        dlg.show();
        ImageSelectArea* select = dlg.SelectArea();
        QCOMPARE(select->geometry(), QRect(40, 110, 340, 200));
        QVERIFY(!Button(&dlg, "m_pBtnConfirm")->isEnabled());
        // Beside the square: nothing.
        QTest::mouseClick(select, Qt::LeftButton, {}, QPoint(30, 100));
        m_prompts->ExpectOpenFile(WritePicture(m_dir, 100, 100));
        QTest::mouseClick(select, Qt::LeftButton, {}, QPoint(170, 100));
        QCOMPARE(m_prompts->Pending(), 0);
        QVERIFY(select->HasPicture());
        QVERIFY(Button(&dlg, "m_pBtnConfirm")->isEnabled());
        QVERIFY(Button(&dlg, "m_pBtnReset")->isEnabled());
    }

    void cancelledChooserAfterReselectionLeavesNothingChosen()
    {
        ModifyUserImageDlg dlg(nullptr);
        dlg.show();
        m_prompts->ExpectOpenFile(WritePicture(m_dir, 100, 100));
        QTest::mouseClick(dlg.SelectArea(), Qt::LeftButton, {}, QPoint(170, 100));
        QVERIFY(Button(&dlg, "m_pBtnReset")->isEnabled());
        // An empty path stands for a cancelled chooser. The old picture is gone by then and does
        // not come back, so both buttons are disabled again.
        m_prompts->ExpectOpenFile(QString());
        QTest::mouseClick(Button(&dlg, "m_pBtnReset"), Qt::LeftButton);
        QCOMPARE(m_prompts->Pending(), 0);
        QVERIFY(!dlg.SelectArea()->HasPicture());
        QVERIFY(!Button(&dlg, "m_pBtnConfirm")->isEnabled());
        QVERIFY(!Button(&dlg, "m_pBtnReset")->isEnabled());
    }

    // One dialog serves both rounds, so the second also shows that it can be used again after a
    // confirm has hidden it.
    void everyConfirmWritesTheSameFile()
    {
        ModifyUserImageDlg dlg(nullptr);
        QSignalSpy avatar(&dlg, &ModifyUserImageDlg::SignalModifyAvatar);
        QStringList written;
        for (const QSize& size : {QSize(100, 100), QSize(680, 200)}) {
            dlg.show();
            m_prompts->ExpectOpenFile(WritePicture(m_dir, size.width(), size.height(), QColor(20, 160, 40)));
            QTest::mouseClick(dlg.SelectArea(), Qt::LeftButton, {}, QPoint(170, 100));
            // Read before the confirm, because hiding drops the picture and its frame.
            const QRect frame = dlg.SelectArea()->Frame();
            QTest::mouseClick(Button(&dlg, "m_pBtnConfirm"), Qt::LeftButton);
            QVERIFY(dlg.isHidden());
            // The path is added to the list only afterwards, so the list still has one entry less
            // than there are signals.
            QCOMPARE(avatar.count(), written.size() + 1);
            const QString path = avatar.last().first().toString();
            written << path;
            const QImage saved(path);
            // The file has the size of the frame on screen, not of the original picture: 100x100
            // in the first round and 50x50 in the second.
            QCOMPARE(saved.size(), frame.size());
            const QColor middle = saved.pixelColor(saved.width() / 2, saved.height() / 2);
            // JPEG changes colours a little, so the middle pixel is compared with some room around
            // the green of 160 and the red of 20.
            QVERIFY(qAbs(middle.green() - 160) < 12 && middle.red() < 40);
        }
        QCOMPARE(written.first(), written.last());
        QCOMPARE(QFileInfo(written.first()).fileName(), QStringLiteral("ImageSelectArea.jpg"));
        QCOMPARE(QFileInfo(written.first()).absolutePath(), QDir(m_dir.filePath(QStringLiteral("Temp"))).absolutePath());
        // The second round's size under the shared path shows that the first file was replaced.
        QCOMPARE(QImage(written.last()).size(), QSize(50, 50));
    }

    void failedSaveShowsAMessageAndHandsNothingOn()
    {
        // The temporary folder's place is taken by a file: nothing can be written there.
        const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Set after init() and before the dialog is built. A file in place of a folder makes the
        // write fail whatever rights the user running the tests has, which a write-protected
        // folder would not.
        QSystem::Instance()->strCurUserTempPath = blocked + QStringLiteral("/Temp");
        ModifyUserImageDlg dlg(nullptr);
        QSignalSpy avatar(&dlg, &ModifyUserImageDlg::SignalModifyAvatar);
        dlg.show();
        m_prompts->ExpectOpenFile(WritePicture(m_dir, 100, 100));
        QTest::mouseClick(dlg.SelectArea(), Qt::LeftButton, {}, QPoint(170, 100));
        m_prompts->ExpectMsgBox(QStringLiteral("Failed to save the picture!"), ModalPrompts::kAccepted);
        QTest::mouseClick(Button(&dlg, "m_pBtnConfirm"), Qt::LeftButton);
        QCOMPARE(m_prompts->Pending(), 0);
        QCOMPARE(avatar.count(), 0);
        // The dialog stays open after the failure, so the picture is still there for another try.
        QVERIFY(dlg.isVisible());
    }

    void hideReturnsToTheCurrentPicture()
    {
        ModifyUserImageDlg dlg(nullptr);
        dlg.show();
        m_prompts->ExpectOpenFile(WritePicture(m_dir, 100, 100));
        QTest::mouseClick(dlg.SelectArea(), Qt::LeftButton, {}, QPoint(170, 100));
        QTest::mouseClick(Button(&dlg, "m_pBtnClose"), Qt::LeftButton);
        QVERIFY(dlg.isHidden());
        QVERIFY(!dlg.SelectArea()->HasPicture());
        QVERIFY(!Button(&dlg, "m_pBtnConfirm")->isEnabled());
        // Without a picture the largest side is back at 50, not the 200 of the picture just
        // dropped.
        QCOMPARE(dlg.SelectArea()->MaxSide(), 50);
        // A current picture is also scaled up to the height of the area: 60x60 is shown as
        // 200x200. The check is repeated for a while, since the picture may not be there at once.
        dlg.SetUserImage(WritePicture(m_dir, 60, 60));
        QTRY_COMPARE(dlg.SelectArea()->ShownPicture().size(), QSize(200, 200));
    }

private:
    // Chooses a file through the chooser, as a press in the choice square does.
    void Choose(ImageSelectArea& select, const QString& path)
    {
        // The file is lined up first because the chooser runs inside SelectPicture(). A failed
        // check here returns from this helper only; the test counts as failed, but the calling
        // function goes on.
        m_prompts->ExpectOpenFile(path);
        select.SelectPicture();
        QVERIFY(select.HasPicture());
    }

    std::unique_ptr<SettingsSandbox> m_sandbox;
    std::unique_ptr<PromptAnswerer> m_prompts;
    // Removed with the test object, together with the pictures and the files written under Temp.
    QTemporaryDir m_dir;
};

QTEST_MAIN(PictureDlgTest)
#include "PictureDlgTest.moc"
