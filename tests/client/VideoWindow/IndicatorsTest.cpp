// A cell's title bar and indicators: bit rate, marquee, buttons and mouse of the bar; the
// record/talk label with its maximum length; the floating bit-rate label; the limited-time
// badge; the PTZ-limit flash and the alarm frame.
#include <QCoreApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "VideoTestSupport.h"
#include "VideoWindow/RecordStatusLabel.h"
#include "VideoWindow/VideoBar.h"
#include "VideoWindow/VideoBitrateLabel.h"
#include "VideoWindow/VideoLimitedLabel.h"
#include "VideoWindow/VideoPtzLimit.h"
#include "VideoWindow/VideoRedAlarm.h"
#include "VideoWindow/VideoStatusLabel.h"

using namespace VideoTest;

namespace {

QImage Shot(QWidget* widget)
{
    // grab() renders the widget and its children into a pixmap even if the widget was never shown,
    // so many tests here read pixels without opening a window.
    return widget->grab().toImage();
}

// A mouse move without buttons, as mouse tracking delivers it.
void MoveOver(QWidget* widget, const QPoint& pos)
{
    // Sent straight to the widget and handled before sendEvent returns, so the caller can check
    // the hover state on the next line.
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

}  // namespace

class IndicatorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        FixTimeZone();
        // Kept in a member so that the sandbox lasts for all tests; a local one would be destroyed
        // when this function returns.
        m_sandbox = MakeSkinSandbox();
    }
    void init()
    {
        // QSystem is one object shared by all tests, and some of them change these three values
        // without putting them back. init() runs before each test function and each data row, so
        // none inherits another's settings.
        QSystem::Instance()->MaxRecordTime = 0;
        QSystem::Instance()->TestVersion = false;
        QSystem::Instance()->LanguageCode = QStringLiteral("zh_CN");
    }

    // ---- Title bar ----

    void barRateNeedsData_data()
    {
        QTest::addColumn<QList<int>>("seconds");
        QTest::addColumn<int>("rate");
        QTest::newRow("8 KiB a second") << QList<int>{8192, 8192, 8192, 8192} << 8;
        // The average runs over all four seconds: (0 + 0 + 0 + 4096) / 4 / 1024 = 1.
        QTest::newRow("latest second alone") << QList<int>{0, 0, 0, 4096} << 1;
        // The plain average would be 2700000 / 4 / 1024, about 659, but an empty latest second
        // overrides it.
        QTest::newRow("quiet second shows 0") << QList<int>{900000, 900000, 900000, 0} << 0;
    }
    void barRateNeedsData()
    {
        QFETCH(QList<int>, seconds);
        QFETCH(int, rate);
        VideoBar bar(nullptr, 3);
        bar.SetEnable(true);
        for (int bytes : seconds) {
            bar.AddReceivedBytes(bytes);
            // Calling the timer slot directly ends one second without waiting. The bytes have to
            // be added first, as the tick closes the second they belong to.
            bar.OnTimeOut();
        }
        QCOMPARE(bar.Rate(), rate);
    }

    void barShowsTheRateTextFrom320Pixels()
    {
        // These widths lie on the two sides of the limit: the rate is drawn as text from 320
        // pixels, and below that the button stands in for it.
        for (int width : {319, 320}) {
            // The same bar with and without a rate: only the text may differ.
            auto whiteInRateArea = [width](int bytes) {
                // A new bar for each call keeps samples of the first measurement out of the
                // second.
                VideoBar bar(nullptr, 0);
                bar.resize(width, 90);
                bar.show();
                bar.SetEnable(true);
                bar.SetPlaying(true);
                bar.AddReceivedBytes(bytes);
                bar.OnTimeOut();
                const bool buttonShown = !bar.findChild<QPushButton*>(QStringLiteral("m_pBtnBitrate"))->isHidden();
                // The counted area is placed from the right edge, so it moves with the width.
                // Other white pixels in it are the same in both shots and cancel out in the
                // comparison.
                return qMakePair(CountPixels(Shot(&bar), QRect(width - 130, 5, 78, 85), IsWhitish), buttonShown);
            };
            const auto withRate = whiteInRateArea(40960);
            const auto withoutRate = whiteInRateArea(0);
            if (width < 320) {
                // Equal counts mean that no text was drawn, although the bar did receive data.
                QCOMPARE(withRate.first, withoutRate.first);
                QVERIFY(withRate.second);
            } else {
                QVERIFY(withRate.first > withoutRate.first);
                QVERIFY(!withRate.second);
            }
        }
    }

    void barPaintsOnlyItsSkinWhileOff()
    {
        VideoBar bar(nullptr, 0);
        bar.resize(400, 90);
        bar.SetTitle(QStringLiteral("Lobby"));
        // This point is the middle of the bar, clear of the title area that is counted on the next
        // line.
        QCOMPARE(Shot(&bar).pixelColor(200, 45), BigBarColour());
        QCOMPARE(CountPixels(Shot(&bar), QRect(10, 5, 133, 30), IsWhitish), 0);
        bar.SetEnable(true);
        // A title set while the bar is off is kept and appears once it is enabled. Disabling
        // clears it, so an owner has to set the title again after the next enable.
        QCOMPARE(bar.Title(), QStringLiteral("Lobby"));
        QVERIFY(CountPixels(Shot(&bar), QRect(10, 5, 133, 30), IsWhitish) > 0);
        bar.SetEnable(false);
        QCOMPARE(bar.Title(), QString());
        bar.SetBigSkin(false);
        // The skin can be changed while the bar is off; the background follows at the next paint.
        QCOMPARE(Shot(&bar).pixelColor(200, 45), SmallBarColour());
    }

    void barExtraTextOnlyInTestBuilds()
    {
        VideoBar bar(nullptr, 0);
        bar.resize(400, 50);
        bar.SetEnable(true);
        bar.SetExtraText(QStringLiteral("P"));
        // The mark occupies the last 15 pixels at the right of the 400 pixel bar.
        const QRect mark(385, 8, 15, 18);
        QCOMPARE(CountPixels(Shot(&bar), mark, IsReddish), 0);
        QSystem::Instance()->TestVersion = true;
        // No setter is called on the bar between the two shots, so the flag has to be read while
        // painting.
        QVERIFY(CountPixels(Shot(&bar), mark, IsReddish) > 0);
    }

    void barTitleScrollsOnlyWhileAsked()
    {
        VideoBar bar(nullptr, 0);
        bar.SetTitleScroll(true);
        QVERIFY(bar.IsTitleScrolling());
        bar.OnTitleTimeOut();
        bar.OnTitleTimeOut();
        // One tick moves the offset by one character, so two ticks give 2.
        QCOMPARE(bar.ScrollOffset(), 2);
        // Stopping returns the title to its start.
        bar.SetTitleScroll(false);
        QVERIFY(!bar.IsTitleScrolling());
        QCOMPARE(bar.ScrollOffset(), 0);
    }

    void barMouse()
    {
        VideoBar bar(nullptr, 7);
        bar.resize(400, 90);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QSignalSpy pressed(&bar, &VideoBar::SignalMousePressed);
        QSignalSpy right(&bar, &VideoBar::SignalRightClicked);
        QSignalSpy dbl(&bar, &VideoBar::SignalDoubleClicked);
        QTest::mousePress(&bar, Qt::RightButton, {}, QPoint(50, 30));
        // A press is reported with the bar's index wherever it lands, but a right click counts
        // only below y = 30: this one at 30 raises nothing more, the next at 31 does.
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed.at(0).at(0).toInt(), 7);
        QCOMPARE(right.count(), 0);
        QTest::mousePress(&bar, Qt::RightButton, {}, QPoint(50, 31));
        QCOMPARE(pressed.count(), 2);
        QCOMPARE(right.count(), 1);
        // The signal carries x and y as two separate ints, in the coordinates of the bar's parent.
        QCOMPARE(QPoint(right.at(0).at(0).toInt(), right.at(0).at(1).toInt()), bar.mapToParent(QPoint(50, 31)));
        QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(dbl.count(), 1);
        // Hovering covers only the upper part of the bar: y = 10 is inside, y = 40 is below it,
        // and the topmost row y = 0 already counts as outside.
        MoveOver(&bar, QPoint(60, 10));
        QVERIFY(bar.IsHovered());
        MoveOver(&bar, QPoint(60, 40));
        QVERIFY(!bar.IsHovered());
        MoveOver(&bar, QPoint(60, 0));
        QVERIFY(!bar.IsHovered());
    }

    void barCloseFollowsThePlayType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("closeVideo");
        QTest::addColumn<int>("closeRecord");
        QTest::addColumn<bool>("gotoVisible");
        QTest::newRow("live") << 0 << 1 << 0 << true;
        QTest::newRow("record 1") << 1 << 0 << 1 << false;
        QTest::newRow("record 2") << 2 << 0 << 1 << false;
        // A type that is neither live nor record closes nothing, yet keeps the goto button as live
        // does.
        QTest::newRow("unknown") << 5 << 0 << 0 << true;
    }
    void barCloseFollowsThePlayType()
    {
        QFETCH(int, type);
        QFETCH(int, closeVideo);
        QFETCH(int, closeRecord);
        QFETCH(bool, gotoVisible);
        VideoBar bar(nullptr, 4);
        bar.SetPlayType(type);
        QSignalSpy video(&bar, &VideoBar::SignalCloseVideo);
        QSignalSpy record(&bar, &VideoBar::SignalCloseRecord);
        // The buttons are looked up by object name, so renaming one in the bar makes findChild
        // return null here.
        bar.findChild<QPushButton*>(QStringLiteral("m_pBtnClose"))->click();
        QCOMPARE(video.count(), closeVideo);
        QCOMPARE(record.count(), closeRecord);
        // Without a signal the spy is empty and at(0) would be out of range.
        if (closeVideo)
            QCOMPARE(video.at(0).at(0).toInt(), 4);
        QCOMPARE(!bar.findChild<QPushButton*>(QStringLiteral("m_pBtnGotoRecord"))->isHidden(), gotoVisible);
    }

    void barButtonsHiddenByTheOwnerStayHidden()
    {
        VideoBar bar(nullptr, 0);
        // Hidden before the resize and the show, so that neither the layout nor showing the bar
        // may bring the buttons back.
        bar.SetButtonsVisible(false);
        bar.resize(200, 50);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        for (const char* name : {"m_pBtnClose", "m_pBtnGotoRecord", "m_pBtnBitrate"})
            QVERIFY(bar.findChild<QPushButton*>(QLatin1String(name))->isHidden());
        // A hidden button is still laid out: 18 pixels wide, ending 15 pixels from the right edge
        // (200 - 15 - 18 = 167).
        QCOMPARE(bar.findChild<QPushButton*>(QStringLiteral("m_pBtnClose"))->geometry(), QRect(167, 8, 18, 18));
    }

    // ---- Record / talk label ----

    void recordingBlinksTheDot()
    {
        VideoStatusLabel label(nullptr, 2);
        label.SetRecording(true);
        QVERIFY(label.IsTicking());
        // Pixel (10, 10) lies inside the dot, so its colour tells whether the dot is drawn.
        auto dotShown = [&] { return Shot(&label).pixelColor(10, 10) == RedDotColour(); };
        QVERIFY(dotShown());
        label.OnTimeOut();
        QVERIFY(!dotShown());
        label.OnTimeOut();
        QVERIFY(dotShown());
        // The same tick flips the dot and counts the second: two ticks bring the dot back and the
        // time to 2.
        QCOMPARE(label.RecordedSeconds(), 2);
        QVERIFY(CountPixels(Shot(&label), QRect(23, 0, 56, 20), IsWhitish) > 0);
    }

    void recordingStopsOnceAtTheMaximum_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("stopsAtTick");
        QTest::newRow("60 s") << 60 << 60;
        // Zero and negative maximums both mean no limit; -1 in the second column stands for a
        // signal that never comes.
        QTest::newRow("no maximum") << 0 << -1;
        QTest::newRow("negative") << -5 << -1;
    }
    void recordingStopsOnceAtTheMaximum()
    {
        QFETCH(int, maximum);
        QFETCH(int, stopsAtTick);
        QSystem::Instance()->MaxRecordTime = maximum;
        VideoStatusLabel label(nullptr, 9);
        QSignalSpy stop(&label, &VideoStatusLabel::SignalStopRecord);
        label.SetRecording(true);
        int firedAt = -1;
        // 130 ticks pass 60 twice over, so a second stop signal at 120 would be caught by the
        // count below.
        for (int tick = 1; tick <= 130; ++tick) {
            label.OnTimeOut();
            // Remembers the first tick after which the signal was there; later ticks find firedAt
            // set and leave it.
            if (stop.count() == 1 && firedAt < 0)
                firedAt = tick;
        }
        QCOMPARE(firedAt, stopsAtTick);
        QCOMPARE(stop.count(), stopsAtTick < 0 ? 0 : 1);
        if (stop.count())
            QCOMPARE(stop.at(0).at(0).toInt(), 9);
    }

    void talkingBlinksItsTextOnly()
    {
        VideoStatusLabel label(nullptr, 0);
        // A grey that is neither reddish nor whitish lets the pixel counts tell the normal text
        // from the blinking one.
        label.SetColor(QColor(68, 68, 68));
        label.SetRecording(true);
        label.SetTalking(true);
        const QRect talk(84, 0, 53, 20);
        const QRect time(23, 0, 56, 20);
        auto grey = [](const QColor& c) { return c.red() == 68 && c.green() == 68 && c.blue() == 68; };
        QVERIFY(!label.BlinkPhase());
        QCOMPARE(CountPixels(Shot(&label), talk, IsReddish), 0);
        label.OnTimeOut();
        QVERIFY(label.BlinkPhase());
        QVERIFY(CountPixels(Shot(&label), talk, IsReddish) > 0);
        // With both states on, only the talk text changes colour; the recorded time beside it
        // keeps the set grey.
        QVERIFY(CountPixels(Shot(&label), time, grey) > 0);
        QCOMPARE(CountPixels(Shot(&label), time, IsReddish), 0);
        label.OnTimeOut();
        QCOMPARE(CountPixels(Shot(&label), talk, IsReddish), 0);

        // Talking off while recording keeps the clock; both off stop it.
        label.SetTalking(false);
        QVERIFY(label.IsTicking());
        label.SetRecording(false);
        QVERIFY(!label.IsTicking());
        // Ending the recording also clears its seconds, so the next one starts from zero.
        QCOMPARE(label.RecordedSeconds(), 0);
    }

    void recordLabelSitsBesideItsParent()
    {
        QWidget host;
        host.move(30, 40);
        RecordStatusLabel label(&host);
        label.UpdatePosition();
        // The expected place is 20 pixels right of and 50 below the host's own position (30, 40).
        QCOMPARE(label.pos(), QPoint(50, 90));
        QCOMPARE(label.WindowIndex(), 0);
    }

    // ---- Bit-rate label ----

    void bitrateLabelKeepsItsTextWhileHidden()
    {
        QWidget host;
        host.resize(200, 100);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        VideoBitrateLabel label(&host);
        label.show();
        for (int i = 0; i < 4; ++i) {
            label.AddReceivedBytes(8192);
            label.OnTimeOut();
        }
        QCOMPARE(label.Text(), QStringLiteral("8KB/s"));
        label.hide();
        label.AddReceivedBytes(500000);
        label.OnTimeOut();
        // A tick while hidden leaves the text as it was but still consumes the bytes, so they
        // cannot pile up and show as a burst later.
        QCOMPARE(label.Text(), QStringLiteral("8KB/s"));
        QCOMPARE(label.PendingBytes(), 0);
        label.show();
        label.OnTimeOut();
        // The first tick after showing had no data, so it gives 0 at once despite the 500000 bytes
        // of the second before.
        QCOMPARE(label.Text(), QStringLiteral("0KB/s"));
    }

    // ---- Limited-time badge ----

    void badgePictureAndTooltip_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("daysLeft");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<bool>("near");
        QTest::newRow("two days") << "zh_CN" << 2 << true << true;
        QTest::newRow("four days") << "zh_CN" << 4 << true << false;
        // One day past the expiry the badge is neither limited nor near, and the picture expected
        // below is the one for a distant date.
        QTest::newRow("expired keeps the picture") << "zh_CN" << -1 << false << false;
        QTest::newRow("english, two days") << "en" << 2 << true << true;
    }
    void badgePictureAndTooltip()
    {
        QFETCH(QString, language);
        QFETCH(int, daysLeft);
        QFETCH(bool, limited);
        QFETCH(bool, near);
        QSystem::Instance()->LanguageCode = language;
        VideoLimitedLabel badge(nullptr);
        const uint32_t now = 1700000000u;  // 2023-11-14 22:13:20 UTC, 06:13 on the 15th at UTC+8
        // For an expired badge the negative offset wraps in the cast, and the unsigned addition
        // wraps back: -1 day gives now - 86400 as intended.
        const uint32_t expiry = now + static_cast<uint32_t>(daysLeft * 86400);
        badge.SetTime(expiry, now);
        QCOMPARE(badge.IsLimited(), limited);
        QCOMPARE(badge.IsNearExpiry(), near);
        const bool chinese = language == QLatin1String("zh_CN");
        QCOMPARE(Shot(&badge).pixelColor(35, 11), BadgeColour(chinese, near));
        // The tooltip shows the date at UTC+8. Two days left is 22:13 UTC on the 16th but 06:13 on
        // the 17th there, so a badge using the UTC date would fail.
        const QString date = QDateTime::fromSecsSinceEpoch(expiry, Qt::UTC).addSecs(8 * 3600).toString("yyyy-MM-dd");
        QCOMPARE(badge.toolTip(), QStringLiteral("Time up at: %1").arg(date));
    }

    // ---- PTZ limit ----

    void ptzLimitFlashesItsEdges()
    {
        VideoPtzLimit limit(nullptr);
        limit.resize(200, 100);
        // No direction at all starts no flash and leaves the widget hidden.
        limit.ShowLimit(0, 0);
        QVERIFY(!limit.IsFlashing());
        QVERIFY(limit.isHidden());

        // The first value picks the left or right edge and the second the top or bottom one; 1 and
        // -1 light left and top.
        limit.ShowLimit(1, -1);
        QVERIFY(limit.IsFlashing());
        QVERIFY(!limit.isHidden());
        // Halfway: fully opaque and 20 pixels deep.
        limit.OpacityAnimation()->setCurrentTime(500);
        limit.WidthAnimation()->setCurrentTime(500);
        QCOMPARE(limit.GetWidth(), 20);
        QCOMPARE(limit.Opacity(), 1.0);
        const QImage shot = Shot(&limit);
        QVERIFY(IsOrange(shot.pixelColor(5, 50)));    // left edge
        QVERIFY(IsOrange(shot.pixelColor(100, 5)));   // top edge
        QVERIFY(!IsOrange(shot.pixelColor(195, 50)));  // right edge
        QVERIFY(!IsOrange(shot.pixelColor(100, 95)));  // bottom edge

        // A second report continues from where the flash is.
        limit.WidthAnimation()->setCurrentTime(700);
        limit.OpacityAnimation()->setCurrentTime(700);
        const int depth = limit.GetWidth();
        const qreal opacity = limit.Opacity();
        limit.ShowLimit(-1, 1);
        // The new animation takes the current depth and opacity as its first key values, so the
        // frame does not jump when a report arrives in mid-flash.
        QCOMPARE(limit.WidthAnimation()->keyValueAt(0.0).toInt(), depth);
        QCOMPARE(limit.OpacityAnimation()->keyValueAt(0.0).toReal(), opacity);
        // The time is carried over as well; it may only be later than 700, as the animation can
        // run on in between.
        QVERIFY(limit.WidthAnimation()->currentTime() >= 700);

        // Hidden on request, and at rest once the flash ends.
        limit.SetHidden(1);
        QVERIFY(limit.isHidden());
        // The flash is still running, so lifting the request shows it again without a new
        // ShowLimit.
        limit.SetHidden(0);
        QVERIFY(!limit.isHidden());
        // Bringing the width animation to its end is enough to clear both directions and hide the
        // widget.
        limit.WidthAnimation()->setCurrentTime(1000);
        QCOMPARE(limit.Horizontal(), 0);
        QCOMPARE(limit.Vertical(), 0);
        QVERIFY(limit.isHidden());
    }

    // ---- Alarm frame ----

    void alarmFramePulsesOnlyWhenAllowed()
    {
        VideoRedAlarm alarm(nullptr);
        alarm.resize(120, 80);
        alarm.SetEnable(false);
        // While disabled, the request is only remembered: nothing shows now, but the
        // SetEnable(true) below starts the pulse without another StartFlash.
        alarm.StartFlash();
        QVERIFY(alarm.isHidden());
        QVERIFY(!alarm.IsPulsing());
        alarm.SetEnable(true);
        QVERIFY(!alarm.isHidden());
        QVERIFY(alarm.IsPulsing());
        // In Qt a loop count of -1 repeats without end, so the frame pulses until StopFlash.
        QCOMPARE(alarm.Animation()->loopCount(), -1);
        // Fixes the phase of the running pulse, so the pixels are read at a known opacity.
        alarm.Animation()->setCurrentTime(0);
        QVERIFY(IsOrange(Shot(&alarm).pixelColor(1, 40)));
        QVERIFY(!IsOrange(Shot(&alarm).pixelColor(60, 40)));
        alarm.SetHidden(1);
        QVERIFY(alarm.isHidden());
        // Lifted before StopFlash, so that the hidden state checked next comes from the stop and
        // not from this request.
        alarm.SetHidden(0);
        alarm.StopFlash();
        QVERIFY(alarm.isHidden());
        QVERIFY(!alarm.IsPulsing());
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

QTEST_MAIN(IndicatorsTest)
#include "IndicatorsTest.moc"
