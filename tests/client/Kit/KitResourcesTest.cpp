// What the build puts beside the program for the kit: every picture the kit's classes load is
// there in the shape they cut or read it in (sizes, equal frames side by side, alpha where the
// skin masks the window), and every icon-font glyph the kit's forms set as a button text is in
// iconfont.ttf. The glyphs are collected from the forms themselves and from the kit's style
// sheet, which gives some buttons their glyph.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QScopeGuard>
#include <QImage>
#include <QAbstractButton>
#include <QRadioButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "Common/SingleCalendarWidget.h"
#include "Common/SosAlarmDlg.h"
#include "Common/WndSplitDlg.h"
#include "FakeLogic.h"
#include "KitTestSupport.h"

namespace {

QString Bin()
{
    return QStringLiteral(VESK_BIN_DIR);
}

QImage Picture(const QString& relative)
{
    return QImage(Bin() + QLatin1Char('/') + relative);
}

// The private-use characters (the icon font's) of every button's text below `form`.
QSet<ushort> Glyphs(const QWidget& form)
{
    QSet<ushort> glyphs;
    for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
        for (const QChar c : button->text()) {
            if (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF)
                glyphs.insert(c.unicode());
        }
    }
    return glyphs;
}

}  // namespace

class KitResourcesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void picturesHaveTheirShapes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");  // exact size; (-1, -1): any size
        QTest::addColumn<int>("frames");  // equal square-or-given frames side by side; 1: one picture
        QTest::addColumn<bool>("alpha");  // a window outline: transparent corner, opaque middle

        const QSize any(-1, -1);
        QTest::newRow("dialog skin") << "Skin/theme1/main/maindlg.png" << any << 1 << true;
        QTest::newRow("prompt title band") << "Skin/theme1/common/titleBg.png" << any << 1 << false;
        QTest::newRow("toast success") << "Skin/theme1/common/toastSuccess.png" << QSize(380, 48) << 1 << false;
        QTest::newRow("toast failure") << "Skin/theme1/common/toastFailed.png" << QSize(380, 48) << 1 << false;
        QTest::newRow("toast success icon") << "Skin/theme1/common/iconSuccess.png" << QSize(17, 17) << 1 << false;
        QTest::newRow("toast failure icon") << "Skin/theme1/common/iconFailed.png" << QSize(17, 17) << 1 << false;
        QTest::newRow("loading") << "Skin/theme1/common/loading/loading.png" << QSize(26, 26) << 1 << false;
        for (const char* name : {"choosedevice", "nonetwork", "novideo", "noright", "noSDCard", "nomessage", "delete",
                                 "deviceoffline"}) {
            QTest::newRow(name) << QStringLiteral("Skin/theme1/common/nullpic/%1.png").arg(QLatin1String(name))
                                << QSize(260, 260) << 1 << false;
        }
        QTest::newRow("speed popup") << "Skin/theme1/realplay/PlayBtnsBar/list_bianbei.png" << any << 1 << false;
        QTest::newRow("sos band") << "Skin/theme1/common/sos_bg.png" << any << 1 << false;
        QTest::newRow("ring") << "Skin/theme1/common/ring.png" << any << 1 << false;
        QTest::newRow("slider strip") << "Skin/theme1/realplay/roundBackground.png" << any << 1 << false;
        // The slider cuts 24 x 24 frames at x = 0, 24, 48, 72.
        for (const char* name : {"sliderPos", "zoomUp", "zoomDown"}) {
            QTest::newRow(name) << QStringLiteral("Skin/theme1/realplay/%1.png").arg(QLatin1String(name))
                                << QSize(96, 24) << 4 << false;
        }
        // The image-text buttons cut four frames as wide as the strip is high.
        QTest::newRow("buy storage") << "Skin/theme1/main/buyStorage.png" << any << 4 << false;
        QTest::newRow("buy stream") << "Skin/theme1/main/buyStream.png" << any << 4 << false;
        // The previous and next buttons of the viewers: four frames of 30 x 76.
        QTest::newRow("prev") << "Skin/theme1/localresource/prev.png" << QSize(120, 76) << 4 << false;
        QTest::newRow("next") << "Skin/theme1/localresource/next.png" << QSize(120, 76) << 4 << false;
    }

    void picturesHaveTheirShapes()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(int, frames);
        QFETCH(bool, alpha);
        const QImage image = Picture(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        if (size.isValid())
            QCOMPARE(image.size(), size);
        if (frames > 1 && !size.isValid())
            QCOMPARE(image.width(), frames * image.height());
        if (frames > 1)
            QCOMPARE(image.width() % frames, 0);
        if (alpha) {
            QVERIFY(image.hasAlphaChannel());
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);  // a transparent corner
            QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
        }
    }

    void dialogSkinMasksOnlyItsCorners()
    {
        // The window mask comes from the skin's alpha: transparent corners, opaque everywhere
        // along the middle row and column, so that the nine-patch stretch keeps the shape.
        const QImage skin = Picture(QStringLiteral("Skin/theme1/main/maindlg.png"));
        QVERIFY(!skin.isNull());
        const int cx = skin.width() / 2;
        const int cy = skin.height() / 2;
        for (int x = 0; x < skin.width(); ++x)
            QCOMPARE(qAlpha(skin.pixel(x, cy - 1)), 255);
        for (int y = 0; y < skin.height(); ++y)
            QCOMPARE(qAlpha(skin.pixel(cx - 1, y)), 255);
        for (const QPoint corner : {QPoint(0, 0), QPoint(skin.width() - 1, 0), QPoint(0, skin.height() - 1),
                                    QPoint(skin.width() - 1, skin.height() - 1)})
            QCOMPARE(qAlpha(skin.pixel(corner)), 0);
    }

    void sosAnimationHasSeventeenEqualFrames()
    {
        const QImage first = Picture(QStringLiteral("Skin/theme1/common/sosAlarm/SOS0001.png"));
        QVERIFY(!first.isNull());
        for (int i = 2; i <= 17; ++i) {
            const QString path = QStringLiteral("Skin/theme1/common/sosAlarm/SOS%1.png").arg(i, 4, 10, QLatin1Char('0'));
            const QImage frame = Picture(path);
            QVERIFY2(!frame.isNull(), qPrintable(path));
            QCOMPARE(frame.size(), first.size());
        }
    }

    // With the program's style sheet and icon font, each split count's number stands centred
    // under its glyph (the ink of both centred on one x, give or take 2 px).
    void splitNumbersStandUnderTheirGlyphs()
    {
        QFile sheet(Bin() + QStringLiteral("/Skin/theme1/veskPro.qss"));
        QVERIFY2(sheet.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(sheet.fileName()));
        QVERIFY(QFontDatabase::addApplicationFont(Bin() + QStringLiteral("/iconfont.ttf")) >= 0);
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        WndSplitDlg split(nullptr);
        split.show();
        QVERIFY(QTest::qWaitForWindowExposed(&split));
        const QImage image = split.grab().toImage();
        // The middle of the ink (pixels darker than the white card) inside a child's rectangle.
        const auto inkMiddle = [&](const QWidget* child) {
            const QRect box(child->mapTo(&split, QPoint(0, 0)), child->size());
            int left = box.right() + 1;
            int right = box.left() - 1;
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x) {
                    if (qGray(image.pixel(x, y)) < 200) {
                        left = qMin(left, x);
                        right = qMax(right, x);
                    }
                }
            }
            return right >= left ? (left + right) / 2.0 : -1000.0;
        };
        for (int count : WndSplitDlg::kCounts) {
            const QWidget* glyph = split.Button(count);
            const QLabel* number = nullptr;
            for (const QLabel* label : split.findChildren<QLabel*>()) {
                if (label->text() == QString::number(count))
                    number = label;
            }
            QVERIFY(glyph && number);
            const double glyphMiddle = inkMiddle(glyph);
            const double numberMiddle = inkMiddle(number);
            QVERIFY2(qAbs(glyphMiddle - numberMiddle) <= 2.0,
                     qPrintable(QStringLiteral("split %1: glyph at x %2, number at x %3")
                                    .arg(count).arg(glyphMiddle).arg(numberMiddle)));
        }
    }

    void everyGlyphOfTheFormsIsInTheIconFont()
    {
        kit_test::SkinSandbox sandbox;
        FakeLogic logic;
        theClientApp.m_pDeviceManager = &logic.Device();
        QSet<ushort> glyphs;
        {
            WndSplitDlg split(nullptr);
            SingleCalendarWidget calendar(nullptr);
            SosAlarmDlg sos;
            glyphs = Glyphs(split) + Glyphs(calendar) + Glyphs(sos);
        }
        theClientApp.m_pDeviceManager = nullptr;
        // Nine split counts, two month buttons, three SOS actions.
        QCOMPARE(glyphs.size(), 14);
        QFile sheet(QStringLiteral(VESK_KIT_QSS));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(sheet.readAll());
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\\\(e[0-9a-f]{3})\\b")).globalMatch(text);
        int fromSheet = 0;
        while (it.hasNext()) {
            glyphs.insert(it.next().captured(1).toUShort(nullptr, 16));
            ++fromSheet;
        }
        QVERIFY(fromSheet > 0);

        const QString fontPath = Bin() + QStringLiteral("/iconfont.ttf");
        QVERIFY2(QFileInfo::exists(fontPath), qPrintable(fontPath));
        const QRawFont font(fontPath, 16);
        QVERIFY(font.isValid());
        for (const ushort glyph : glyphs)
            QVERIFY2(font.supportsCharacter(QChar(glyph)), qPrintable(QString::number(glyph, 16)));
    }
};

QTEST_MAIN(KitResourcesTest)
#include "KitResourcesTest.moc"
