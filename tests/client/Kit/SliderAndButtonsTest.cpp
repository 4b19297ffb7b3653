// The zoom slider, the picture buttons and the skinned combo box: levels and positions, what
// each press, move and release reports, which frame each part shows, how pictures follow the
// size, and how the list opens.
#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QMovie>
#include <QSignalSpy>
#include <QTest>

#include "Common/ImageTextButton.h"
#include "Common/MoviePushButton.h"
#include "Common/PixmapButtonEx.h"
#include "Common/QCmbSizeDelegate.h"
#include "Common/QSkinCombox.h"
#include "Common/SliderLabel.h"
#include "KitTestSupport.h"

using kit_test::SkinSandbox;

namespace {

// Sends one synthetic mouse event straight to the widget. sendEvent returns after the widget has
// handled it, so the checks that follow can read the new state at once, without running the event
// loop.
void Mouse(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    // Qt's buttons() holds the state after the event, so a release leaves nothing held while a
    // press or a move reports the button as down. Every move sent through this helper therefore
    // looks like a move with a button held, even where a test means a plain hover.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // For a move, Qt expects button() to be NoButton, since no button changed; the held one
    // travels in buttons().
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// QColor built from a QRgb drops the alpha and comes out opaque, so the result compares equal to
// the opaque constants below when red, green and blue match.
QColor At(const QImage& image, const QPoint& p)
{
    return QColor(image.pixel(p));
}

// One flat colour per frame lets a test tell which frame was painted by reading a single pixel:
// blue for normal, green for hover, mid grey for disabled.
const QColor kNormal(0, 0, 255);
const QColor kHover(0, 255, 0);
const QColor kDisabled(128, 128, 128);

// The level carried by the i-th recorded emission, counted from 0 since the spy was attached.
// There must be more than i emissions.
float Level(const QSignalSpy& spy, int i)
{
    return spy.at(i).first().toFloat();
}

}  // namespace

// Each slot builds its own sandbox and widgets, so no state passes from one test to the next. The
// sandbox comes first in each slot because locals are destroyed in reverse order: the skin folder
// then outlives the widgets that load pictures from it.
class SliderAndButtonsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Positions run against levels: position 0 is the top of the track and means level 1, the far
    // end means level 0. So position = (1 - level) * range, with a default range of 0 to 100.
    void sliderMapsLevelsToPositions()
    {
        SkinSandbox sandbox;
        SliderLabel slider;
        slider.resize(40, 280);
        QCOMPARE(slider.width(), 40);
        slider.SetValue(0.5f);
        QCOMPARE(slider.Position(), 50);
        // With a height of 280 the track runs from y = 40 to y = 240. Position 50 of 100 is half
        // of those 200 pixels, so the centre is at 40 + 100 = 140.
        QCOMPARE(slider.HandleCentreY(), 140);
        QCOMPARE(slider.Level(), 0.5f);
        // Levels outside 0 to 1 are clamped, not refused: 1.7 ends up as 1.0 at the top, and -0.3
        // below as 0.0 at the bottom.
        slider.SetValue(1.7f);
        QCOMPARE(slider.Position(), 0);
        QCOMPARE(slider.Level(), 1.0f);
        slider.SetValue(-0.3f);
        QCOMPARE(slider.Position(), 100);
        QCOMPARE(slider.Level(), 0.0f);
        // A range that would divide by zero is refused.
        QVERIFY(!slider.SetRange(5, 5));
        // A reversed range is refused like an empty one, and the return value is how the caller
        // learns of it.
        QVERIFY(!slider.SetRange(10, 2));
        QVERIFY(slider.SetRange(0, 200));
        // The new range scales the position: (1 - 0.25) * 200 = 150.
        slider.SetValue(0.25f);
        QCOMPARE(slider.Position(), 150);
        slider.SetShowFlag(true);
        QVERIFY(slider.GetShowFlag());
    }

    // A press on an end button changes the level by 0.1 and reports it, and the release reports
    // the same level again, so each click adds two emissions. SetValue adds none. The indices used
    // below follow from this: the second press is emission 2 and the third is emission 4.
    void sliderButtonsStepByATenth()
    {
        SkinSandbox sandbox;
        SliderLabel slider;
        slider.resize(40, 280);
        QSignalSpy levels(&slider, &SliderLabel::SignalPosChanged);
        slider.SetValue(0.5f);
        Mouse(&slider, QEvent::MouseButtonPress, QPoint(20, 10));
        Mouse(&slider, QEvent::MouseButtonRelease, QPoint(20, 10));
        QCOMPARE(levels.count(), 2);
        // Compared with a tolerance because 0.5 + 0.1 in float need not be the exact value of the
        // literal 0.6f.
        QVERIFY(qAbs(Level(levels, 0) - 0.6f) < 1e-6f);
        QCOMPARE(slider.Position(), 40);
        QVERIFY(qAbs(Level(levels, 1) - 0.6f) < 1e-6f);

        // A step past the end stops there: 0.95 + 0.1 gives 1.0, and 0.05 - 0.1 further down gives
        // 0.0. Both ends are compared exactly because clamping yields the exact limit.
        slider.SetValue(0.95f);
        Mouse(&slider, QEvent::MouseButtonPress, QPoint(20, 10));
        QCOMPARE(Level(levels, 2), 1.0f);
        Mouse(&slider, QEvent::MouseButtonRelease, QPoint(20, 10));
        slider.SetValue(0.05f);
        Mouse(&slider, QEvent::MouseButtonPress, QPoint(20, 265));
        QCOMPARE(Level(levels, 4), 0.0f);
        Mouse(&slider, QEvent::MouseButtonRelease, QPoint(20, 265));

        // Away from the handle and the buttons: only the release reports, unchanged.
        slider.SetValue(0.3f);
        // Taken after SetValue, so the checks count just what this press and release add.
        const int before = levels.count();
        Mouse(&slider, QEvent::MouseButtonPress, QPoint(2, 60));
        QCOMPARE(levels.count(), before);
        Mouse(&slider, QEvent::MouseButtonRelease, QPoint(2, 60));
        QCOMPARE(levels.count(), before + 1);
        QCOMPARE(Level(levels, before), slider.Level());
        QVERIFY(qAbs(slider.Level() - 0.3f) < 1e-6f);
    }

    // While the handle is dragged the position follows the pointer, but the level is reported
    // once, at the release. A listener is thus spared the values in between.
    void sliderDragsTheHandle()
    {
        SkinSandbox sandbox;
        SliderLabel slider;
        slider.resize(40, 280);
        QSignalSpy levels(&slider, &SliderLabel::SignalPosChanged);
        slider.SetValue(0.5f);
        Mouse(&slider, QEvent::MouseButtonPress, QPoint(20, 145));  // on the handle: follows the pointer
        // Integer arithmetic: 105 * 100 / 200 is 52, not 52.5. The handle moves from 50 to the
        // pointer already at the press.
        QCOMPARE(slider.Position(), (145 - 40) * 100 / 200);
        // y = 10 lies above the track and would give a negative position, so it is clamped to 0.
        // The pointer is now over the zoom-in button, yet the part reported below stays the
        // handle, because a drag keeps the part it began on.
        Mouse(&slider, QEvent::MouseMove, QPoint(20, 10));
        QCOMPARE(slider.Position(), 0);
        QCOMPARE(levels.count(), 0);
        QCOMPARE(slider.HoveredPart(), int(SliderLabel::kHandlePart));
        Mouse(&slider, QEvent::MouseMove, QPoint(20, 270));
        QCOMPARE(slider.Position(), 100);
        Mouse(&slider, QEvent::MouseButtonRelease, QPoint(20, 270));
        QCOMPARE(levels.count(), 1);
        QCOMPARE(Level(levels, 0), 0.0f);

        // The handle reaches 12 pixels past the track: a press there starts a drag in place.
        slider.SetValue(1.0f);
        // At level 1 the handle's centre is at y = 40 and its top edge at 28, so y = 30 hits the
        // handle although the track starts lower. The pointer formula gives (30 - 40) * 100 / 200
        // = -5, clamped to 0, so nothing jumps.
        Mouse(&slider, QEvent::MouseButtonPress, QPoint(20, 30));
        QCOMPARE(slider.Position(), 0);
        Mouse(&slider, QEvent::MouseMove, QPoint(20, 140));
        QCOMPARE(slider.Position(), 50);
        Mouse(&slider, QEvent::MouseButtonRelease, QPoint(20, 140));

        // Hover without a press.
        Mouse(&slider, QEvent::MouseMove, QPoint(20, 10));
        QCOMPARE(slider.HoveredPart(), int(SliderLabel::kZoomInButton));
        // x = 2 is left of the handle, which covers x = 8 to 31, and outside both buttons, so no
        // part is hovered.
        Mouse(&slider, QEvent::MouseMove, QPoint(2, 200));
        QCOMPARE(slider.HoveredPart(), int(SliderLabel::kNone));
    }

    // A press on the handle whose release went elsewhere (a dialog ran in between) ends at the
    // next move without a button, as its release does: the level is told once and the handle no
    // longer follows the pointer.
    void sliderPressEndsWhenTheButtonIsNoLongerHeld()
    {
        SkinSandbox sandbox;
        SliderLabel slider;
        slider.resize(40, 280);
        QSignalSpy levels(&slider, &SliderLabel::SignalPosChanged);
        slider.SetValue(0.5f);
        Mouse(&slider, QEvent::MouseButtonPress, QPoint(20, 145));
        // The press at y = 145 has already moved the handle to 52. Keeping that value shows
        // whether the later move drags it: y = 200 would give 80.
        const int pressed = slider.Position();
        // Built by hand because Mouse() would put the left button into buttons(). An empty
        // buttons() is what tells the slider that the press is over.
        QMouseEvent hover(QEvent::MouseMove, QPoint(2, 200), slider.mapToGlobal(QPoint(2, 200)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &hover);
        QCOMPARE(slider.Position(), pressed);
        QCOMPARE(levels.count(), 1);
        QCOMPARE(Level(levels, 0), slider.Level());
        // The same move a second time: the press has already ended, so it counts as a hover and
        // reports nothing more.
        QApplication::sendEvent(&slider, &hover);
        QCOMPARE(slider.Position(), pressed);
        QCOMPARE(levels.count(), 1);
        QCOMPARE(slider.HoveredPart(), int(SliderLabel::kNone));
    }

    void sliderDrawsDisabledEndFrames()
    {
        SkinSandbox sandbox;
        SliderLabel slider;
        slider.resize(40, 280);
        const QPoint zoomIn = SliderLabel::ZoomInRect().center();
        const QPoint zoomOut = SliderLabel::ZoomOutRect(280).center();
        // At the top of the range zooming in can go no further, so that button shows its disabled
        // frame while the other stays normal. The bottom, tested next, is the mirror case.
        slider.SetValue(1.7f);
        QImage image = kit_test::Shot(&slider, "SliderLabel-top");
        QCOMPARE(At(image, zoomIn), kDisabled);
        QCOMPARE(At(image, zoomOut), kNormal);
        QCOMPARE(At(image, slider.HandleRect().center()), kNormal);
        // The 24-pixel handle is centred in the width, (40 - 24) / 2 = 8, and around the track's
        // start, 40 - 12 = 28.
        QCOMPARE(slider.HandleRect(), QRect(8, 28, 24, 24));
        slider.SetValue(-0.3f);
        image = slider.grab().toImage();
        QCOMPARE(At(image, zoomIn), kNormal);
        QCOMPARE(At(image, zoomOut), kDisabled);
        // Hovering the zoom-in button shows its hover frame.
        Mouse(&slider, QEvent::MouseMove, zoomIn);
        image = slider.grab().toImage();
        QCOMPARE(At(image, zoomIn), kHover);
        // The track: grey above the handle, orange below it.
        slider.SetValue(0.5f);
        // Moves the pointer off the zoom-in button first, so no hover frame is left in the picture
        // taken next.
        Mouse(&slider, QEvent::MouseMove, QPoint(2, 200));
        image = kit_test::Shot(&slider, "SliderLabel-middle");
        // At level 0.5 the handle covers y = 128 to 151, so y = 60 samples the track above it and
        // y = 220 the track below.
        QCOMPARE(At(image, QPoint(19, 60)), QColor(188, 188, 188));
        QCOMPARE(At(image, QPoint(19, 220)), QColor(249, 142, 10));
        // The strip: the middle slice stretched, the background behind everything.
        QCOMPARE(At(image, QPoint(2, 140)), QColor(30, 30, 30));
        // Low sliders draw no track and no handle, yet a press there still drags.
        slider.resize(40, 100);
        image = slider.grab().toImage();
        QCOMPARE(At(image, QPoint(19, 50)), QColor(30, 30, 30));
        QSignalSpy levels(&slider, &SliderLabel::SignalPosChanged);
        // HandleRect still gives the place of a handle that isn't painted. The drag to y = 0 runs
        // past the start of the track and is clamped, so the release reports level 1.
        Mouse(&slider, QEvent::MouseButtonPress, slider.HandleRect().center());
        Mouse(&slider, QEvent::MouseMove, QPoint(20, 0));
        Mouse(&slider, QEvent::MouseButtonRelease, QPoint(20, 0));
        QCOMPARE(Level(levels, 0), 1.0f);
    }

    // The state numbers seen here are 0 normal, 1 hover, 2 pressed, 3 disabled and 4 selected. The
    // strip has four frames, so the selected state borrows the third one, the pressed frame.
    void imageTextButtonFollowsItsState()
    {
        SkinSandbox sandbox;
        // Written before SetTextAndImage is called, so the path already leads to this strip.
        // Yellow marks the pressed frame.
        sandbox.Write("Skin/theme1/main/buyStorage.png", kit_test::Strip(QSize(24, 24), {kNormal, kHover, QColor(255, 255, 0), kDisabled}));
        ImageTextButton button;
        button.SetTextAndImage(QStringLiteral("Cloud Storage Service"), QStringLiteral("./Skin/theme1/main/buyStorage.png"));
        button.SetNormalTextColor(QColor(238, 238, 238));
        button.SetHoverTextColor(Qt::white);
        const QSize text = button.fontMetrics().size(Qt::TextSingleLine, QStringLiteral("Cloud Storage Service"));
        // The width is the text plus the 24-pixel picture plus 4 pixels of spacing, and the height
        // is the taller of picture and text. The indent adds 8 pixels of width and goes away again
        // when switched off.
        QCOMPARE(button.sizeHint(), QSize(text.width() + 24 + 4, qMax(24, text.height())));
        button.SetTextIndentEnabled(true);
        QCOMPARE(button.sizeHint().width(), text.width() + 24 + 4 + 8);
        button.SetTextIndentEnabled(false);
        button.resize(200, 40);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QImage image = kit_test::Shot(&button, "ImageTextButton");
        QCOMPARE(At(image, QPoint(2 + 12, 8 + 12)), kNormal);  // at (2, (40 - 24) / 2)
        QCOMPARE(At(image, QPoint(1, 20)) == kNormal, false);

        QEvent hover(QEvent::HoverMove);
        QApplication::sendEvent(&button, &hover);
        QCOMPARE(button.GetState(), 1);
        QCOMPARE(At(button.grab().toImage(), QPoint(14, 20)), kHover);
        Mouse(&button, QEvent::MouseButtonPress, QPoint(100, 20));
        QCOMPARE(button.GetState(), 2);
        // A release leads to the normal state, not back to hover, even though the pointer is still
        // inside. The next hover event brings the hover frame back.
        Mouse(&button, QEvent::MouseButtonRelease, QPoint(100, 20));
        QCOMPARE(button.GetState(), 0);

        button.SetSelected(true);
        QCOMPARE(button.GetState(), 4);
        QCOMPARE(At(button.grab().toImage(), QPoint(14, 20)), QColor(255, 255, 0));  // the pressed frame
        // Deselecting alone leaves the state at 4; it takes the next hover event to change it.
        // Code that reads GetState right after SetSelected(false) has to allow for that.
        button.SetSelected(false);
        QCOMPARE(button.GetState(), 4);
        QApplication::sendEvent(&button, &hover);
        QCOMPARE(button.GetState(), 1);

        button.SetEnabled(false);
        QCOMPARE(button.GetState(), 3);
        QCOMPARE(At(button.grab().toImage(), QPoint(14, 20)), kDisabled);
        // Hover events are ignored while disabled, so the state stays 3.
        QApplication::sendEvent(&button, &hover);
        QCOMPARE(button.GetState(), 3);
        // The text is drawn in the state's colour: #cccccc when disabled.
        image = button.grab().toImage();
        // Counts pixels right of the picture, which ends before x = 28, that match the text colour
        // exactly. Smoothed glyph edges have blended colours, so the check asks for a handful and
        // not for a fixed number.
        int grey = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 28; x < 200; ++x)
                grey += QColor(image.pixel(x, y)) == QColor(QStringLiteral("#cccccc")) ? 1 : 0;
        QVERIFY(grey > 5);
    }

    // A picture taller than its source is built from three bands: the upper half unscaled, one row
    // repeated, the lower half unscaled. Each pixel's colour encodes its origin: red is 40 times
    // the frame, green tells the upper half (50) from the lower (150), and blue is 6 times the
    // source row.
    void pixmapButtonStretchesAndCropsFromItsPictures()
    {
        SkinSandbox sandbox;
        // Five frames of 30 x 40, each with distinct top, middle and bottom rows.
        QImage strip(150, 40, QImage::Format_ARGB32);
        for (int f = 0; f < 5; ++f)
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 30; ++x)
                    strip.setPixelColor(f * 30 + x, y, QColor(40 * f, y < 20 ? 50 : 150, 6 * y));
        sandbox.Write("Skin/theme1/localresource/next.png", strip);
        PixmapButtonEx button(QStringLiteral("./Skin/theme1/localresource/next.png"), QString(), nullptr);
        QCOMPARE(button.FittedPixmap(PixmapButtonEx::kNormal).size(), QSize(30, 40));
        // 76 rows are 36 more than the source has. Rows 0 to 19 are the upper half, 20 to 55
        // repeat source row 19, and 56 to 75 are the lower half.
        button.setFixedSize(30, 76);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QImage tall = button.FittedPixmap(PixmapButtonEx::kNormal).toImage();
        QCOMPARE(tall.size(), QSize(30, 76));
        // The top and bottom 20 rows unscaled, the rows between repeat row 19.
        QCOMPARE(QColor(tall.pixel(5, 0)), QColor(0, 50, 0));
        // Source row 19 has blue 6 * 19 = 114. Row 40 of the result lies in the repeated band and
        // shows the same value.
        QCOMPARE(QColor(tall.pixel(5, 19)), QColor(0, 50, 114));
        QCOMPARE(QColor(tall.pixel(5, 40)), QColor(0, 50, 114));
        // Row 56 is source row 20, blue 120, and row 75 is source row 39, blue 234.
        QCOMPARE(QColor(tall.pixel(5, 56)), QColor(0, 150, 120));
        QCOMPARE(QColor(tall.pixel(5, 75)), QColor(0, 150, 234));
        const QImage before = kit_test::Shot(&button, "PixmapButtonEx");

        // Shrunk, then grown back: painted as before.
        button.setFixedSize(20, 30);
        // Lets events queued by the resize run before the picture is read.
        QTest::qWait(0);
        QCOMPARE(button.FittedPixmap(PixmapButtonEx::kNormal).size(), QSize(20, 30));
        button.setFixedSize(30, 76);
        QTest::qWait(0);
        // Equality with the earlier shot holds only if each size is fitted from the source
        // pictures. Fitting from the 20 x 30 result would have lost the cropped pixels.
        QCOMPARE(button.grab().toImage(), before);
    }

    void pixmapButtonStatesAndSignals()
    {
        SkinSandbox sandbox;
        QPixmap hover(20, 20);
        hover.fill(kHover);
        QPixmap normal(20, 20);
        normal.fill(kNormal);
        QPixmap pressed(20, 20);
        pressed.fill(Qt::yellow);
        QPixmap disabled(20, 20);
        disabled.fill(kDisabled);
        QPixmap checked(20, 20);
        checked.fill(Qt::red);
        PixmapButtonEx button;
        // The order of the arguments is normal, hover, pressed, disabled, checked. A colour per
        // state shows which picture is painted.
        QVERIFY(button.SetPixmaps(normal, hover, pressed, disabled, checked));
        button.resize(20, 20);
        QSignalSpy enter(&button, &PixmapButtonEx::sgnEnter);
        QSignalSpy leave(&button, &PixmapButtonEx::sgnLeave);
        QSignalSpy left(&button, &PixmapButtonEx::sgnLeftClicked);
        QSignalSpy right(&button, &PixmapButtonEx::sgnRightClicked);
        QSignalSpy released(&button, &PixmapButtonEx::sgnReleased);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QCOMPARE(At(button.grab().toImage(), QPoint(10, 10)), kNormal);
        // Enter and leave are sent by hand, so the test doesn't depend on where the real mouse
        // pointer is.
        QEvent enterEvent(QEvent::Enter);
        QApplication::sendEvent(&button, &enterEvent);
        QCOMPARE(enter.count(), 1);
        QCOMPARE(At(button.grab().toImage(), QPoint(10, 10)), kHover);
        Mouse(&button, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton);
        // The right button is reported at the press, before its release, and it shows the pressed
        // picture as the left one does.
        QCOMPARE(right.count(), 1);
        QCOMPARE(left.count(), 0);
        QCOMPARE(At(button.grab().toImage(), QPoint(10, 10)), QColor(Qt::yellow));
        Mouse(&button, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton);
        Mouse(&button, QEvent::MouseButtonPress, QPoint(10, 10));
        Mouse(&button, QEvent::MouseButtonRelease, QPoint(10, 10));
        QCOMPARE(left.count(), 1);
        // sgnReleased counts both buttons, while clicked from QPushButton comes for the left one
        // alone: two releases, one click.
        QCOMPARE(released.count(), 2);
        QCOMPARE(clicked.count(), 1);
        QEvent leaveEvent(QEvent::Leave);
        QApplication::sendEvent(&button, &leaveEvent);
        QCOMPARE(leave.count(), 1);
        QCOMPARE(button.GetState(), int(PixmapButtonEx::kNormal));

        // Checked, keeping its look: entering shows no hover and says nothing.
        button.SetChecked(true);
        QCOMPARE(At(button.grab().toImage(), QPoint(10, 10)), QColor(Qt::red));
        QApplication::sendEvent(&button, &enterEvent);
        QCOMPARE(enter.count(), 1);
        QCOMPARE(At(button.grab().toImage(), QPoint(10, 10)), QColor(Qt::red));
        button.setEnabled(false);
        // Disabled wins over checked when both apply.
        QCOMPARE(At(button.grab().toImage(), QPoint(10, 10)), kDisabled);
        // No second picture set: the switch is refused.
        QVERIFY(!button.SetUseSecondPixmaps(true));
        QVERIFY(!button.IsUsingSecondPixmaps());

        // Without pictures: the plain push-button look.
        PixmapButtonEx plain(QStringLiteral("Plain"), nullptr);
        // A real QPushButton of the same text and size gives the expected pixels, so the
        // comparison holds under whatever style the test runs.
        QPushButton reference(QStringLiteral("Plain"));
        plain.resize(80, 30);
        reference.resize(80, 30);
        QCOMPARE(plain.grab().toImage(), reference.grab().toImage());
        // Neither a file that doesn't exist nor this picture with a count of 3 changes the look.
        // With a count of 4 it is accepted, and the checked state then shows the hover colour.
        plain.SetPixmaps(QStringLiteral("./missing.png"), 5);
        plain.SetPixmaps(QStringLiteral("./Skin/theme1/realplay/zoomUp.png"), 3);
        QCOMPARE(plain.grab().toImage(), reference.grab().toImage());
        plain.SetPixmaps(QStringLiteral("./Skin/theme1/realplay/zoomUp.png"), 4);
        QCOMPARE(plain.FittedPixmap(PixmapButtonEx::kChecked).toImage().pixelColor(5, 5), kHover);
    }

    void movieButtonShowsItsFrame()
    {
        SkinSandbox sandbox;
        MoviePushButton button;
        button.resize(40, 40);
        QVERIFY(button.Movie());
        // The movie is a child of the button, so Qt deletes it together with the button.
        QCOMPARE(button.Movie()->parent(), &button);
        button.SetFileName(QStringLiteral("./Skin/theme1/common/ring.png"));
        button.Start();
        // The icon is awaited with the event loop running, not expected right after Start().
        QTRY_VERIFY(!button.icon().isNull());
        QCOMPARE(button.iconSize(), QSize(40, 40));
        button.Stop();
        QCOMPARE(button.Movie()->state(), QMovie::NotRunning);
    }

    // State 2 stands for the open list, 0 for normal and 1 for the pointer being over the box. The
    // list is widened to its longest entry: text width plus 10, or plus 20 when there are more
    // entries than visible rows.
    void comboOpensAListWideEnough()
    {
        SkinSandbox sandbox;
        QSkinCombox combo;
        QVERIFY(qobject_cast<QCmbSizeDelegate*>(combo.itemDelegate()));
        combo.resize(100, 24);
        const QString longest = QStringLiteral("A rather long entry of the list");
        combo.addItems({QStringLiteral("One"), longest});
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        combo.showPopup();
        QCOMPARE(combo.GetState(), 2);
        const int textWidth = combo.fontMetrics().horizontalAdvance(longest);
        QCOMPARE(combo.view()->width(), textWidth + 10);
        // Leaving while the list is open keeps the pressed state and still reports the leave.
        QSignalSpy left(&combo, &QSkinCombox::sgnMouseLeave);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&combo, &leave);
        QCOMPARE(combo.GetState(), 2);
        QCOMPARE(left.count(), 1);
        combo.hidePopup();
        QCOMPARE(combo.GetState(), 0);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&combo, &enter);
        QCOMPARE(combo.GetState(), 1);

        // More entries than fit: room for the scroll bar.
        QSkinCombox many;
        many.resize(100, 24);
        many.setMaxVisibleItems(3);
        for (int i = 0; i < 5; ++i)
            many.addItem(longest);
        // Five entries against three visible rows make the list scroll; the policy keeps the bar
        // shown.
        many.view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        many.show();
        many.showPopup();
        QCOMPARE(many.view()->width(), textWidth + 20);
        many.hidePopup();

        // Entries that fit: the list keeps its own width.
        QSkinCombox narrow;
        narrow.resize(300, 24);
        narrow.addItems({QStringLiteral("a"), QStringLiteral("b")});
        // The entries are far narrower than the 300-pixel box, so opening must leave this width of
        // 123 untouched.
        narrow.view()->setFixedWidth(123);
        narrow.show();
        narrow.showPopup();
        QCOMPARE(narrow.view()->width(), 123);
        narrow.hidePopup();
        QStyleOptionViewItem option;
        // The delegate fixes the row height at 20, even for a default option with no style details
        // filled in.
        QCOMPARE(narrow.itemDelegate()->sizeHint(option, narrow.model()->index(0, 0)).height(), 20);
    }

    void comboPaintsItsPictures()
    {
        SkinSandbox sandbox;
        QSkinCombox combo;
        combo.addItem(QStringLiteral("Main stream"));
        combo.resize(120, 24);
        QComboBox reference;
        reference.addItem(QStringLiteral("Main stream"));
        reference.resize(120, 24);
        // Until pictures are set, the box paints pixel for pixel like a plain QComboBox of the
        // same size and text.
        QCOMPARE(combo.grab().toImage(), reference.grab().toImage());
        combo.SetArrowPixmaps(QPixmap());  // empty: changes nothing
        QCOMPARE(combo.grab().toImage(), reference.grab().toImage());
        combo.SetArrowPixmaps(QPixmap::fromImage(kit_test::Strip(QSize(20, 24), {kNormal, kHover, Qt::yellow, kDisabled, Qt::red})));
        QPixmap body(10, 10);
        body.fill(Qt::white);
        combo.SetBackgroundPixmap(body);
        QImage image = kit_test::Shot(&combo, "QSkinCombox");
        // The 20-pixel arrow frame sits at the right edge of the 120-pixel box, x = 100 to 119, so
        // x = 110 is inside it. The point (2, 2) shows the background picture.
        QCOMPARE(At(image, QPoint(110, 12)), kNormal);
        QCOMPARE(At(image, QPoint(2, 2)), QColor(Qt::white));
        combo.setEnabled(false);
        QCOMPARE(At(combo.grab().toImage(), QPoint(110, 12)), kDisabled);
    }
};

QTEST_MAIN(SliderAndButtonsTest)
#include "SliderAndButtonsTest.moc"
