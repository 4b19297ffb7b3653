/*
 * Checks which interface font is chosen from a list of installed families, and that the native
 * event filter lets events through. Neither needs a window, so the tests run without a GUI
 * application.
 */
#include <QTest>

#include "MainFrame/MyFilter.h"
#include "MainFrame/UiFontFamily.h"

class UiFontFamilyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void familyFollowsWhatIsInstalled_data()
    {
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QString>("chosen");
        // Part of a name is enough to match: a Japanese bold face counts as Noto CJK, and the
        // answer is still the SC family.
        QTest::newRow("Noto CJK face") << QStringList{"DejaVu Sans", "Noto Sans CJK JP Bold"} << "Noto Sans CJK SC";
        // WenQuanYi comes first in the list but loses, so the preference decides and not the list
        // order.
        QTest::newRow("Noto before WenQuanYi")
            << QStringList{"WenQuanYi Micro Hei", "Noto Sans CJK SC"} << "Noto Sans CJK SC";
        QTest::newRow("WenQuanYi") << QStringList{"DejaVu Sans", "WenQuanYi Micro Hei Mono"} << "WenQuanYi Micro Hei";
        QTest::newRow("lower case does not count") << QStringList{"noto sans cjk sc"} << "DejaVu Sans";
        // Without "CJK" in the name the fallback is used.
        QTest::newRow("plain Noto Sans") << QStringList{"Noto Sans"} << "DejaVu Sans";
        QTest::newRow("nothing") << QStringList{} << "DejaVu Sans";
    }
    void familyFollowsWhatIsInstalled()
    {
        QFETCH(QStringList, families);
        QFETCH(QString, chosen);
        QCOMPARE(UiFontFamily::Choose(families), chosen);
    }

    void nativeEventsAllPass()
    {
        MyFilter filter;
        long result = 0;
        QByteArray message(64, '\x3d');  // whatever the bytes, nothing is swallowed
        QVERIFY(!filter.nativeEventFilter("xcb_generic_event_t", message.data(), &result));
        // Null message and result pointers must be accepted too.
        QVERIFY(!filter.nativeEventFilter(QByteArray(), nullptr, nullptr));
    }
};

QTEST_GUILESS_MAIN(UiFontFamilyTest)
#include "UiFontFamilyTest.moc"
