// The state mask of a play cell: what each state shows (picture, text, buttons), the loading
// animation and the logo in pixels, the small layout, and the signals of its picture and buttons.
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "VideoTestSupport.h"
#include "VideoWindow/QPlayWndVideoNo.h"

using namespace VideoTest;

namespace {

// Object names of the mask's buttons. ShownButtons walks them in this order and QStringList
// compares by position, so the expected lists in the data rows must keep it too: for state 17,
// m_btnContinuePlay comes before m_btnBuy.
const QStringList kButtons = {"m_btnRePlay", "m_btnCancelMask", "m_btnContinuePlay",
                              "m_btnBuy",    "m_btnBuyCloud",   "m_btnOpenAlarm"};

// Reads isHidden(), the widget's own flag, because most tests never show the mask; isVisible()
// would then be false for every child. A name without a button is skipped just like a hidden
// button.
QStringList ShownButtons(const QPlayWndVideoNo& mask)
{
    QStringList shown;
    for (const QString& name : kButtons) {
        auto* button = mask.findChild<QPushButton*>(name);
        if (button && !button->isHidden())
            shown << name;
    }
    return shown;
}

// Gives null for an unknown name, and the callers use the result unchecked, so the names passed
// here must match the object names set by the mask.
QPushButton* Button(const QPlayWndVideoNo& mask, const char* name)
{
    return mask.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The grey the mask is filled with, as a predicate for CountPixels.
bool IsMaskGrey(const QColor& c)
{
    return c == QColor(102, 102, 102);
}

}  // namespace

// Each test builds its own mask, drives it with SetVideoState and finds the child widgets by
// object name, so renaming a child in the mask breaks the lookups here. What the tests share is
// the skin sandbox, the QSystem singleton's Native flag and the application's style sheet.
class StateMaskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test; the member keeps the sandbox alive until the test object
    // goes.
    void initTestCase() { m_sandbox = MakeSkinSandbox(); }
    // Runs before every test and every data row. It undoes the Native = false of the long play
    // test, and the row for state 17 needs it true to get m_btnBuy.
    void init() { QSystem::Instance()->Native = true; }

    void statesShowTheirPictureTextAndButtons_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("picture");  // "button", "label" or ""
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("buttons");
        const QStringList none;
        QTest::newRow("0 initial") << 0 << "" << "" << none;
        QTest::newRow("1 playing") << 1 << "" << "" << none;
        QTest::newRow("2 loading") << 2 << "" << "" << none;
        QTest::newRow("3 closed") << 3 << "" << "" << none;
        QTest::newRow("4 offline") << 4 << "label" << "Device Offline" << none;
        QTest::newRow("5 deleted") << 5 << "label" << "Device has been delete." << none;
        QTest::newRow("6 no right") << 6 << "label" << "No right" << none;
        QTest::newRow("7 network") << 7 << "label" << "Network is abnormal,please check network!" << none;
        QTest::newRow("8 network") << 8 << "label" << "Network is abnormal,please check network!" << none;
        QTest::newRow("9 no local record") << 9 << "label" << "No local record" << none;
        QTest::newRow("10 no record") << 10 << "label" << "No record" << none;
        QTest::newRow("11 no sd card") << 11 << "label" << "No sd card" << none;
        QTest::newRow("12 disconnected") << 12 << "button" << "Disconnected, click refresh" << none;
        QTest::newRow("13 user password") << 13 << "button" << "Please input right user-defined password" << none;
        QTest::newRow("14 device password") << 14 << "button" << "Please input right device password" << none;
        QTest::newRow("15 finished") << 15 << "" << "Playback finished" << QStringList{"m_btnRePlay"};
        QTest::newRow("16 camera closed") << 16 << "" << "Please open camera to play video"
                                          << QStringList{"m_btnCancelMask"};
        QTest::newRow("17 long play, domestic")
            << 17 << "" << "Video has been played in long time, are you sure to continue?"
            << QStringList{"m_btnContinuePlay", "m_btnBuy"};
        QTest::newRow("18 no cloud record") << 18 << "" << "No cloud record"
                                            << QStringList{"m_btnBuyCloud", "m_btnOpenAlarm"};
        // Numbers outside 0 to 18 are still stored and returned by GetVideoState, but they show no
        // text, picture or button.
        QTest::newRow("19 out of range") << 19 << "" << "" << none;
        QTest::newRow("-1 out of range") << -1 << "" << "" << none;
    }
    void statesShowTheirPictureTextAndButtons()
    {
        QFETCH(int, state);
        QFETCH(QString, picture);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);
        QPlayWndVideoNo mask;
        mask.resize(400, 300);
        // Pass through a state with everything shown first, so that the state must hide it.
        mask.SetVideoState(18);
        // State 18 leaves two buttons to hide, state 13 the picture button. In the row for 13 the
        // next call is therefore a repeat and must change nothing, while the row for 18 enters its
        // state a second time.
        mask.SetVideoState(13);
        mask.SetVideoState(state);
        QCOMPARE(mask.GetVideoState(), state);
        auto* label = mask.findChild<QLabel*>("lblText");
        QCOMPARE(!label->isHidden(), !text.isEmpty());
        QCOMPARE(mask.Text(), text);
        // The label's own text is compared only when it is shown; what a hidden label still holds
        // is left open, while Text() must be empty.
        if (!text.isEmpty())
            QCOMPARE(label->text(), text);
        QCOMPARE(!mask.findChild<QPushButton*>("btnPixmap")->isHidden(), picture == "button");
        QCOMPARE(!mask.findChild<QLabel*>("lblPixmap")->isHidden(), picture == "label");
        QCOMPARE(ShownButtons(mask), buttons);
        // The container must hide along with its buttons, so that states without buttons don't
        // keep an empty area.
        QCOMPARE(!mask.ButtonArea()->isHidden(), !buttons.isEmpty());
        QCOMPARE(mask.IsAnimating(), state == 2);
    }

    // State 17 with Native off: the continue button stays and m_btnBuy goes.
    void longPlayOffersTheServiceOnlyInTheDomesticEdition()
    {
        // Set before the mask is built, so the test holds whether the flag is read on construction
        // or on the state change. init() sets it back for the next test.
        QSystem::Instance()->Native = false;
        QPlayWndVideoNo mask;
        mask.SetVideoState(17);
        QCOMPARE(ShownButtons(mask), QStringList{"m_btnContinuePlay"});
    }

    void offlineTextTakesTheExtraTextAndRepeatsChangeNothing()
    {
        QPlayWndVideoNo mask;
        mask.SetVideoState(4, "cam 1");
        QCOMPARE(mask.Text(), QString("Device Offline: cam 1"));
        // The same state with the same extra text is not applied again.
        mask.findChild<QLabel*>("lblText")->setText("changed");
        // The marker text "changed" survives only if this call returns without writing the label
        // again.
        mask.SetVideoState(4, "cam 1");
        QCOMPARE(mask.findChild<QLabel*>("lblText")->text(), QString("changed"));
        // The state is the same but the extra text differs, so it is applied again; an empty extra
        // text also drops the ": " separator.
        mask.SetVideoState(4, QString());
        QCOMPARE(mask.findChild<QLabel*>("lblText")->text(), QString("Device Offline"));
    }

    void pictureStylesCutTheFourFrameStrip()
    {
        // Border widths go top, right, bottom, left. With frames 50 wide the strip is 200 wide, so
        // cutting 150 from the right leaves 0 to 50, the first frame.
        QCOMPARE(QPlayWndVideoNo::PictureStyle("a.png", 50, false),
                 QString("QLabel{\tborder-width: 0;\tborder-image:url(a.png) 0 150 0 0;}"));
        // The button steps through the strip: hover cuts 100 right and 50 left, leaving 50 to 100;
        // pressed cuts 50 right and 100 left, leaving 100 to 150. The strings are compared
        // exactly, tabs included.
        QCOMPARE(QPlayWndVideoNo::PictureStyle("a.png", 50, true),
                 QString("QPushButton{\tborder-width: 0;\tborder-image:url(a.png) 0 150 0 0;}"
                         "QPushButton:hover{\tborder-image:url(a.png) 0 100 0 50;}"
                         "QPushButton:pressed{\tborder-image:url(a.png) 0 50 0 100;}"));
    }

    void statePictureShowsTheStripsFirstFrame()
    {
        QPlayWndVideoNo mask;
        mask.resize(400, 300);
        mask.SetVideoState(5);
        mask.show();
        auto* picture = mask.findChild<QLabel*>("lblPixmap");
        QVERIFY(QTest::qWaitForWindowExposed(&mask));
        const QImage shot = mask.grab().toImage();
        // mapTo gives the position within the whole mask, which is what the screenshot's pixels
        // are counted in, even if the label sits inside another widget.
        const QRect area(picture->mapTo(&mask, QPoint(0, 0)), picture->size());
        const int first = CountPixels(shot, area, [](const QColor& c) { return c == StripColour(0); });
        const int others = CountPixels(shot, area, [](const QColor& c) {
            return c == StripColour(1) || c == StripColour(2) || c == StripColour(3);
        });
        QVERIFY2(first > area.width() * area.height() / 2, qPrintable(QString::number(first)));
        // A wrong cut would bring in colours of the second to fourth frames, so not one such pixel
        // is allowed.
        QCOMPARE(others, 0);
        SaveShot(&mask, "mask-state5");
    }

    void loadingAnimatesAndRestartsOnlyWhenReEntered()
    {
        QPlayWndVideoNo mask;
        mask.resize(200, 200);
        mask.SetVideoState(2);
        QCOMPARE(mask.FrameCounter(), 0);
        // The timer slot is called by hand and no event loop runs in this test, so the counter
        // goes exactly from 0 to 2 without depending on real time.
        mask.OnTimeOut();
        mask.OnTimeOut();
        QImage shot = mask.grab().toImage();
        // Frame counter 2 paints the third picture (40 x 40) centred.
        QCOMPARE(shot.pixelColor(100, 100), LoadingColour(3));
        // The 40 x 40 picture covers 80 to 119 in both directions, so this point lies outside it
        // and shows the background.
        QCOMPARE(shot.pixelColor(10, 10), QColor(102, 102, 102));
        // A repeat of the running state must not start the animation over; only leaving it, here
        // through state 3, and coming back resets the counter.
        mask.SetVideoState(2);
        QCOMPARE(mask.FrameCounter(), 2);
        mask.SetVideoState(3);
        QVERIFY(!mask.IsAnimating());
        mask.SetVideoState(2);
        QCOMPARE(mask.FrameCounter(), 0);
        QVERIFY(mask.IsAnimating());
    }

    void logoAtFullOrHalfSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("logo");
        QTest::addColumn<int>("textHeight");
        QTest::addColumn<bool>("titleSpacer");
        // The logo picture is 160 x 60.
        QTest::newRow("400x300 large") << QSize(400, 300) << QRect(120, 120, 160, 60) << 40 << true;
        // Centred at full size: (240 - 160) / 2 = 40 and (100 - 60) / 2 = 20. This cell is lower
        // than the small one below yet counts as large, so height alone doesn't decide the layout.
        QTest::newRow("240x100 large") << QSize(240, 100) << QRect(40, 20, 160, 60) << 40 << true;
        // Half size is 80 x 30, centred at (200 - 80) / 2 = 60 and (120 - 30) / 2 = 45.
        QTest::newRow("200x120 small") << QSize(200, 120) << QRect(60, 45, 80, 30) << 20 << false;
    }
    void logoAtFullOrHalfSize()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, logo);
        QFETCH(int, textHeight);
        QFETCH(bool, titleSpacer);
        QPlayWndVideoNo mask;
        mask.resize(size);
        mask.SetVideoState(3);
        const QImage shot = mask.grab().toImage();
        // The count over the whole shot and the one inside the rectangle must both equal the
        // logo's area, 9600 pixels at full size or 2400 at half. Together they prove that the logo
        // fills its rectangle and appears nowhere else.
        QCOMPARE(CountPixels(shot, shot.rect(), [](const QColor& c) { return c == LogoColour(); }),
                 logo.width() * logo.height());
        QCOMPARE(CountPixels(shot, logo, [](const QColor& c) { return c == LogoColour(); }),
                 logo.width() * logo.height());
        QCOMPARE(mask.findChild<QLabel*>("lblText")->height(), textHeight);
        QCOMPARE(mask.findChild<QLabel*>("lblText")->font().pixelSize(), textHeight == 40 ? 14 : 12);
        QCOMPARE(!mask.findChild<QWidget*>("SpaceTitleBar")->isHidden(), titleSpacer);
    }

    void stateTextShowsWholeInSmallCells_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixelSize");
        // A 16-split grid's cells on a small screen, a 9-split's, a 4-split's.
        QTest::newRow("186x103 small") << QSize(186, 103) << 12;
        QTest::newRow("160x90 small") << QSize(160, 90) << 12;
        QTest::newRow("400x300 large") << QSize(400, 300) << 14;
    }
    void stateTextShowsWholeInSmallCells()
    {
        // With the program's style sheet, a text that wraps in a small cell keeps every line
        // (the label grows to the lines it needs), at the layout's text size.
        QFETCH(QSize, size);
        QFETCH(int, pixelSize);
        QFile sheet(QCoreApplication::applicationDirPath() + QStringLiteral("/Skin/theme1/veskPro.qss"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        // The sheet applies to the whole application, so it is taken off again at the end; the
        // other tests run without it.
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        QPlayWndVideoNo mask;
        mask.resize(size);
        mask.SetVideoState(13);
        mask.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mask));
        auto* text = mask.findChild<QLabel*>("lblText");
        QCOMPARE(text->text(), QStringLiteral("Please input right user-defined password"));
        // QFontInfo tells the size of the font really in use, which may differ from the one asked
        // for.
        QCOMPARE(QFontInfo(text->font()).pixelSize(), pixelSize);
        // heightForWidth is the height the wrapped text needs at the label's present width; a
        // larger value than the label's height would mean cut lines.
        QVERIFY2(text->heightForWidth(text->width()) <= text->height(),
                 qPrintable(QStringLiteral("needs %1 px, has %2").arg(text->heightForWidth(text->width())).arg(text->height())));
        QVERIFY(mask.rect().contains(text->geometry()));
        qApp->setStyleSheet(QString());
    }

    void outOfRangeStatesShowOnlyTheBackground()
    {
        QPlayWndVideoNo mask;
        mask.resize(300, 200);
        // Fills the mask with text and buttons first, so the out of range state has something to
        // clear.
        mask.SetVideoState(18);
        mask.SetVideoState(25);
        mask.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mask));
        const QImage shot = mask.grab().toImage();
        // Every pixel has to be grey, which rules out the logo as well as leftover widgets.
        QCOMPARE(CountPixels(shot, shot.rect(), IsMaskGrey), shot.width() * shot.height());
    }

    void pictureAndButtonsReportTheirValues()
    {
        QPlayWndVideoNo mask;
        QSignalSpy events(&mask, &QPlayWndVideoNo::SignalVideoEvent);
        QSignalSpy buy(&mask, &QPlayWndVideoNo::sgnBtnBuyUnlimit);
        QSignalSpy cloud(&mask, &QPlayWndVideoNo::sgnBtnBuyCloud);
        QSignalSpy alarm(&mask, &QPlayWndVideoNo::sgnBtnOpenAlarm);
        // State 4 shows its picture as a label, not as a button. click() also reaches a hidden
        // button, and the list below has no 4, so this click must report nothing.
        for (int state : {12, 13, 14, 4}) {
            mask.SetVideoState(state);
            mask.findChild<QPushButton*>("btnPixmap")->click();
        }
        mask.SetVideoState(15);
        Button(mask, "m_btnRePlay")->click();
        mask.SetVideoState(16);
        Button(mask, "m_btnCancelMask")->click();
        mask.SetVideoState(17);
        Button(mask, "m_btnContinuePlay")->click();
        Button(mask, "m_btnBuy")->click();
        mask.SetVideoState(18);
        Button(mask, "m_btnBuyCloud")->click();
        Button(mask, "m_btnOpenAlarm")->click();
        QList<int> values;
        for (const auto& e : events)
            values << e.at(0).toInt();
        // The picture button reports its state, replay 15 and cancel mask 16. Continue reports 12,
        // the same value as the refresh picture, not its own state 17. The buy, cloud and alarm
        // buttons have signals of their own and add nothing here.
        QCOMPARE(values, (QList<int>{12, 13, 14, 15, 16, 12}));
        QCOMPARE(buy.count(), 1);
        QCOMPARE(cloud.count(), 1);
        QCOMPARE(alarm.count(), 1);
        QCOMPARE(Button(mask, "m_btnBuy")->toolTip(), QString("Buy unlimited play service"));
    }

private:
    // Owned here so that the sandbox outlives every mask the tests create.
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

// Creates the application object before the tests run; the moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(StateMaskTest)
#include "StateMaskTest.moc"
