// The split selector and the playback speed popup: what a click reports, what the owner's
// setting changes, and that the popup hides itself.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "Common/PlayBackSpeed.h"
#include "Common/WndSplitDlg.h"
#include "KitTestSupport.h"

// Drives two small popups through their buttons and watches their signals. In both, a pick reports
// its value and hides the popup, even when that value was already selected, so the tests show the
// popup again before the next click. Values set by the owner move the check mark only if a button
// exists for them; others leave the selection as it was. The speed popup acts on the mouse release
// itself rather than on the button's clicked signal.
class PopupsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitSelectorReportsTheClickedCount()
    {
        QWidget bar;
        WndSplitDlg popup(&bar);
        QSignalSpy picked(&popup, &WndSplitDlg::SignalWndSplitNumChanged);
        for (int count : WndSplitDlg::kCounts) {
            // A new selector has no button checked until the owner sets a count.
            QVERIFY(!popup.Button(count)->isChecked());
            QCOMPARE(popup.Button(count)->toolTip(), QStringLiteral("Split %1").arg(count));
            // The face is a single character from 0xE600 up, so the count can be read only in the
            // tool tip.
            QCOMPARE(popup.Button(count)->text().size(), 1);
            QVERIFY(popup.Button(count)->text().at(0).unicode() >= 0xE600);
        }
        popup.SetCurrentSplit(9);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        kit_test::Shot(&popup, "WndSplitDlg");
        for (int count : WndSplitDlg::kCounts) {
            // The click before has hidden the popup, so each turn shows it again.
            popup.show();
            QTest::mouseClick(popup.Button(count), Qt::LeftButton);
            QVERIFY(!popup.isVisible());
            QCOMPARE(picked.last().first().toInt(), count);
        }
        // The count already checked is reported again.
        popup.SetCurrentSplit(16);
        popup.show();
        QTest::mouseClick(popup.Button(16), Qt::LeftButton);
        QCOMPARE(picked.last().first().toInt(), 16);
        // With one report per click and none from SetCurrentSplit, the total is the size of
        // kCounts plus the repeated 16. A count added to kCounts changes this number.
        QCOMPARE(picked.count(), 10);
    }

    void splitSelectorKeepsItsCheckForOtherCounts()
    {
        WndSplitDlg popup;
        popup.SetCurrentSplit(4);
        // Neither 5 nor 0 has a button, so the check must stay on 4.
        popup.SetCurrentSplit(5);
        popup.SetCurrentSplit(0);
        QVERIFY(popup.Button(4)->isChecked());
        int checked = 0;
        for (int count : WndSplitDlg::kCounts)
            checked += popup.Button(count)->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
        // Nothing checked at all: 25.
        WndSplitDlg fresh;
        QSignalSpy picked(&fresh, &WndSplitDlg::SignalWndSplitNumChanged);
        // Called directly, as a click would check a button first and never reach the fallback of
        // 25.
        fresh.OnWndSplitNumChanged();
        QCOMPARE(picked.first().first().toInt(), 25);
    }

    void speedPopupKeepsTheSelectedSpeed()
    {
        QWidget bar;
        PlayBackSpeed popup(&bar);
        QCOMPARE(popup.size(), QSize(50, 125));
        // The speed is 1 from the start, although no button is checked yet.
        QCOMPARE(popup.GetSpeed(), 1);
        for (int i = 0; i < 5; ++i)
            QVERIFY(!popup.Button(i)->isChecked());
        popup.SetSpeed(16);
        QCOMPARE(popup.GetSpeed(), 16);
        QVERIFY(popup.Button(3)->isChecked());
        // 2 and 64 have no button: the speed stays 16 and button 3 stays checked.
        popup.SetSpeed(2);
        popup.SetSpeed(64);
        QCOMPARE(popup.GetSpeed(), 16);
        QVERIFY(popup.Button(3)->isChecked());
        QVERIFY(!popup.Button(0)->isChecked());
        QCOMPARE(popup.Button(4)->text(), QStringLiteral("32X"));
    }

    void speedPopupPicksOnRelease()
    {
        kit_test::SkinSandbox sandbox;
        PlayBackSpeed popup;
        QSignalSpy changed(&popup, &PlayBackSpeed::SignalPlaybackSpeedChanged);
        int clicks = 0;
        connect(popup.Button(2), &QPushButton::clicked, this, [&clicks] { ++clicks; });
        popup.SetSpeed(1);
        // Transparent buttons let the popup's own background show, so the pixel at (1, 1) tests
        // what the popup paints.
        popup.setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        const QImage image = kit_test::Shot(&popup, "PlayBackSpeed");
        QCOMPARE(QColor(image.pixel(1, 1)), QColor(40, 40, 40));
        // The release is delivered to the pressed button wherever the pointer went.
        QTest::mousePress(popup.Button(2), Qt::LeftButton);
        // The point (500, 500) is far outside the popup, which is 50 by 125, yet the pick must
        // still count.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(500, 500), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(popup.Button(2), &release);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(popup.GetSpeed(), 8);
        QVERIFY(!popup.isVisible());
        QCOMPARE(clicks, 0);  // the release is consumed
        // Picking the selected speed again still reports and hides.
        popup.show();
        QTest::mouseClick(popup.Button(2), Qt::LeftButton);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(popup.GetSpeed(), 8);
        QVERIFY(!popup.isVisible());
    }
};

QTEST_MAIN(PopupsTest)
#include "PopupsTest.moc"
