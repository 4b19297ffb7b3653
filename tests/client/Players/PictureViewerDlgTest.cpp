// The picture viewer dialog: a picture fitted into the view (and its pixels), rotation in
// quarter turns, zoom limits through its buttons, a missing file, the arrows over the picture,
// and closing.
#include <QCursor>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "../VideoWindow/VideoTestSupport.h"
#include "Common/PictureShowScene.h"
#include "Common/PictureShowView.h"
#include "Common/PictureViewerDlg.h"
#include "Common/PixmapButtonEx.h"

using namespace VideoTest;

namespace {

// Finds a button by its object name. findChild gives null for a name the dialog lacks, so the
// names used in these tests must match the dialog's object names.
QPushButton* Btn(const PictureViewerDlg& dlg, const char* name)
{
    return dlg.findChild<QPushButton*>(QString::fromLatin1(name));
}

// A picture whose left half is red and right half blue.
QString WritePicture(const QString& folder, const QString& name, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(220, 0, 0));
    // Columns from width / 2 on turn blue: for 1800 wide, 0 to 899 stay red and 900 to 1799 are
    // blue. The colour border thus runs through the middle, where the tests sample.
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor(0, 0, 220));
    const QString path = folder + "/" + name;
    // PNG is lossless, so the tests can compare the colours exactly after loading.
    image.save(path, "PNG");
    return path;
}

}  // namespace

// The sandbox and the two picture files are made once and shared. Each test builds its own dialog,
// so zoom and rotation do not carry over between tests.
class PictureViewerDlgTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The sandbox comes first because both pictures are written below its root.
        m_sandbox = MakeSkinSandbox();
        // The two sizes drive the two fitting cases: the wide picture must shrink to fit, the tiny
        // one would grow beyond the upper zoom limit.
        m_wide = WritePicture(m_sandbox->Root(), "wide.png", QSize(1800, 1200));
        m_tiny = WritePicture(m_sandbox->Root(), "tiny.png", QSize(20, 10));
    }

    void pictureIsFittedAndShown()
    {
        PictureViewerDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.size(), QSize(900, 614));
        dlg.SetTitle("Gate", "2026/1/2 03:04:05");
        dlg.SetPicture(m_wide);
        QVERIFY(dlg.IsTicking());
        PictureShowView* view = dlg.View();
        const double scale = view->Scale();
        // The whole picture fits, touching the view on one side.
        QVERIFY(1800 * scale <= view->width() + 1 && 1200 * scale <= view->height() + 1);
        // Fitting must use up one direction fully. In a view of 880 by 480 the scale 0.4 gives 720
        // by 480, so the height touches and the width has room. One pixel is left for rounding.
        QVERIFY(qAbs(1800 * scale - view->width()) <= 1 || qAbs(1200 * scale - view->height()) <= 1);
        for (const char* name : {"btnZoomIn", "btnRotate", "btnZoomOut"})
            QVERIFY(Btn(dlg, name)->isEnabled());
        const QImage shot = view->grab().toImage();
        const QPoint c(view->width() / 2, view->height() / 2);
        // The samples lie 20 view pixels to either side of the colour border, clear of pixels
        // blended by scaling. At scale 0.4 that is 50 picture pixels.
        QCOMPARE(shot.pixelColor(c - QPoint(20, 0)), QColor(220, 0, 0));
        QCOMPARE(shot.pixelColor(c + QPoint(20, 0)), QColor(0, 0, 220));
        SaveShot(&dlg, "picture-viewer");

        // A second picture in the same dialog is fitted afresh and does not inherit the zoom of
        // the first.
        dlg.SetPicture(m_tiny);
        QCOMPARE(view->Scale(), 3.0);  // 44 and 48 clamped
    }

    void quarterTurns()
    {
        PictureViewerDlg dlg;
        dlg.show();
        dlg.SetPicture(m_wide);
        dlg.OnRotate();
        // A quarter turn swaps the sides of the scene, 1800x1200 to 1200x1800.
        QCOMPARE(dlg.Scene()->sceneRect().size(), QSizeF(1200, 1800));
        // Turned clockwise: the red left half is now on top.
        QImage shot = dlg.View()->grab().toImage();
        QPoint c(dlg.View()->width() / 2, dlg.View()->height() / 2);
        QCOMPARE(shot.pixelColor(c - QPoint(0, 20)), QColor(220, 0, 0));
        QCOMPARE(shot.pixelColor(c + QPoint(0, 20)), QColor(0, 0, 220));
        // Three more turns make four in all. The picture is back where it began, but the angle
        // reads 360: Rotation() adds up and does not wrap.
        for (int i = 0; i < 3; ++i)
            dlg.OnRotate();
        QCOMPARE(dlg.Rotation(), 360);
        QCOMPARE(dlg.Scene()->sceneRect().size(), QSizeF(1800, 1200));
        shot = dlg.View()->grab().toImage();
        QCOMPARE(shot.pixelColor(c - QPoint(20, 0)), QColor(220, 0, 0));
        dlg.OnRotate();
        QCOMPARE(dlg.Rotation(), 450);
        // Setting a picture resets the angle, even when it is the same file.
        dlg.SetPicture(m_wide);
        QCOMPARE(dlg.Rotation(), 0);
    }

    void zoomButtonsKeepTheLimits_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<double>("result");
        // The same limits as in the view, reached here through the dialog's buttons. One step
        // multiplies or divides by about 1.189, and a step beyond 0.14 or 3 leaves the scale
        // untouched.
        QTest::newRow("2.9 in: refused") << 2.9 << true << 2.9;
        QTest::newRow("2.6 in: would be 3.09") << 2.6 << true << 2.6;
        QTest::newRow("2.5 in") << 2.5 << true << 2.5 * std::pow(2.0, 0.25);
        QTest::newRow("0.15 out: refused") << 0.15 << false << 0.15;
        QTest::newRow("1.0 out") << 1.0 << false << std::pow(2.0, -0.25);
    }
    void zoomButtonsKeepTheLimits()
    {
        QFETCH(double, start);
        QFETCH(bool, zoomIn);
        QFETCH(double, result);
        PictureViewerDlg dlg;
        dlg.show();
        dlg.SetPicture(m_wide);
        // Must come after SetPicture, which fits the picture and would replace this scale.
        dlg.View()->setTransform(QTransform::fromScale(start, start));
        // click() does nothing on a disabled button, so this also relies on the loaded picture
        // having enabled the zoom buttons.
        Btn(dlg, zoomIn ? "btnZoomIn" : "btnZoomOut")->click();
        QVERIFY(qAbs(dlg.View()->Scale() - result) < 1e-9);
    }

    void missingFileClearsThePicture()
    {
        PictureViewerDlg dlg;
        dlg.show();
        // A good picture goes in first, so that the empty scene and the disabled buttons below are
        // the effect of the missing file and not the initial state.
        dlg.SetPicture(m_wide);
        dlg.SetPicture(m_sandbox->Root() + "/gone.png");
        QVERIFY(dlg.Scene()->sceneRect().isEmpty());
        for (const char* name : {"btnZoomIn", "btnRotate", "btnZoomOut"})
            QVERIFY(!Btn(dlg, name)->isEnabled());
        QSignalSpy next(&dlg, &PictureViewerDlg::SignalNext);
        // The arrow still works without a picture, so the user can move on past a missing file.
        dlg.NextButton()->click();
        QCOMPARE(next.count(), 1);
    }

    void arrowsAndClose()
    {
        PictureViewerDlg dlg;
        // At the screen's origin, the points the cursor is sent to below lie on the screen.
        dlg.move(0, 0);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.SetPicture(m_wide);
        // The arrow is 76 high and centred in the dialog's height of 614: (614 - 76) / 2 = 269.
        QCOMPARE(dlg.PrevButton()->pos(), QPoint(0, (614 - 76) / 2));
        QCOMPARE(dlg.NextButton()->toolTip(), QString("Next"));
        // The point is inside the dialog but above the view, so the arrows must hide.
        QCursor::setPos(dlg.mapToGlobal(QPoint(450, 10)));
        // The arrows follow the cursor on the dialog's timer tick. Calling the tick directly
        // avoids waiting for the timer.
        dlg.OnTimeOut();
        QVERIFY(!dlg.PrevButton()->isVisible());
        QCursor::setPos(dlg.View()->mapToGlobal(dlg.View()->rect().center()));
        dlg.OnTimeOut();
        QVERIFY(dlg.PrevButton()->isVisible());
        dlg.SetPrevBtnEnabled(false);
        QVERIFY(!dlg.PrevButton()->isEnabled());
        // Gives the dialog an angle other than 0, so that the reset on closing can be seen.
        dlg.OnRotate();
        Btn(dlg, "btnClose")->click();
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.IsTicking());
        QCOMPARE(dlg.Rotation(), 0);
        // Closing resets the rotation but keeps the path of the last picture.
        QCOMPARE(dlg.PicturePath(), m_wide);
    }

private:
    // Made in initTestCase and held for the whole run, as the two paths below point into its root
    // folder.
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QString m_wide;
    QString m_tiny;
};

QTEST_MAIN(PictureViewerDlgTest)
#include "PictureViewerDlgTest.moc"
