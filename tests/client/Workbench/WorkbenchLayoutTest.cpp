// The workbench's rules without a window: tile width and banner height from the page's size,
// background and working tag by application, the organisation shown at start, the banner
// picture taken from a list, the description's elision and the conversion of the logic's
// application record.
#include <QFont>
#include <QFontMetrics>
#include <QTest>

#include "MainFrame/OperatePlatform/ModuleItemInfo.h"
#include "MainFrame/OperatePlatform/WorkbenchLayout.h"

using namespace WorkbenchLayout;

namespace {

// Only the id is filled in, as it is what the choice and the search are tested on.
ZRLogic::CorpInfo_t Corp(const char* id)
{
    ZRLogic::CorpInfo_t corp;
    corp.strCorpId = id;
    return corp;
}

}  // namespace

// Qt Test calls a slot ending in _data first and then runs its namesake once per row, so a new
// case usually needs only a new row.
class WorkbenchLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The numbers fit two columns after taking off 60 and three after taking off 70, held between
    // 480 and 620. So 1062 gives 1002 / 2 = 501 and 1600 gives 1530 / 3 = 510. Three columns begin
    // at 1510 because 3 * 480 + 70 is the first width that holds three of the narrowest tiles; at
    // 1509 two tiles would be 724 each and are capped.
    void tileWidth_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("tile");
        QTest::newRow("two columns, capped") << 1509 << 620;
        QTest::newRow("three columns from 1510") << 1510 << 480;
        QTest::newRow("1024") << 1024 << 482;
        QTest::newRow("design width 1062") << 1062 << 501;
        QTest::newRow("three columns, in range") << 1600 << 510;
        QTest::newRow("wide, capped") << 2000 << 620;
        QTest::newRow("narrow, raised") << 600 << 480;
        QTest::newRow("no width yet") << 0 << 480;
    }
    void tileWidth()
    {
        QFETCH(int, page);
        QFETCH(int, tile);
        QCOMPARE(TileWidth(page), tile);
    }

    // The height is width * 185 / 1360 with the fraction dropped: 1025 gives 139.4 and becomes
    // 139, 1880 gives 255.7 and becomes 255, not 256.
    void bannerHeight_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("design width") << 1022 << 139;
        QTest::newRow("picture width") << 1360 << 185;
        QTest::newRow("truncates") << 1025 << 139;
        QTest::newRow("wide") << 1880 << 255;
        QTest::newRow("none") << 0 << 0;
    }
    void bannerHeight()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QCOMPARE(BannerHeight(width), height);
    }

    // Ids are compared as text, not as numbers, so "02" counts as unknown. Unknown and empty ids
    // share the picture of application 1.
    void background_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("picture");
        const QString common = QStringLiteral("./Skin/theme1/common/");
        QTest::newRow("1") << "1" << common + "workbench_monitorbg.png";
        QTest::newRow("2") << "2" << common + "workbench_escrowbg.png";
        QTest::newRow("3") << "3" << common + "workbench_sharedbg.png";
        QTest::newRow("4") << "4" << common + "workbench_wallbg.png";
        QTest::newRow("7") << "7" << common + "workbench_monitorbg.png";
        QTest::newRow("empty") << "" << common + "workbench_monitorbg.png";
        QTest::newRow("02 is not 2") << "02" << common + "workbench_monitorbg.png";
    }
    void background()
    {
        QFETCH(QString, appId);
        QFETCH(QString, picture);
        QCOMPARE(BackgroundFor(appId), picture);
    }

    // Only the exact text "0" brings the tag; a match by numeric value would wrongly accept "00"
    // and " 0".
    void workingTag_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("tag");
        QTest::newRow("0") << "0" << true;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("00") << "00" << false;
        QTest::newRow(" 0") << " 0" << false;
    }
    void workingTag()
    {
        QFETCH(QString, state);
        QFETCH(bool, tag);
        QCOMPARE(ShowsWorkingTag(state), tag);
    }

    // The store flag is set only when a non-empty stored id matches nothing and there is a first
    // organisation to store instead. An empty list gives -1 and leaves the stored id alone.
    void chooseCorp_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("corps");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("store");
        QTest::newRow("empty id: the first, nothing stored") << "" << QStringList{"A", "B"} << 0 << false;
        QTest::newRow("stored id matches the second") << "B" << QStringList{"A", "B"} << 1 << false;
        QTest::newRow("stored id matches none: the first, stored") << "C" << QStringList{"A", "B"} << 0 << true;
        QTest::newRow("no organisations") << "A" << QStringList{} << -1 << false;
        QTest::newRow("no organisations, empty id") << "" << QStringList{} << -1 << false;
        // When an id occurs twice, the later entry wins: "A" in A, B, A gives index 2. The next
        // row shows the same for the default, where the first entry's id is looked up and found
        // last at index 1.
        QTest::newRow("one id twice: the last build stands") << "A" << QStringList{"A", "B", "A"} << 2 << false;
        QTest::newRow("first id twice, empty stored") << "" << QStringList{"A", "A"} << 1 << false;
    }
    void chooseCorp()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, corps);
        QFETCH(int, index);
        QFETCH(bool, store);
        std::vector<ZRLogic::CorpInfo_t> list;
        for (const QString& id : corps)
            list.push_back(Corp(id.toUtf8().constData()));
        const CorpChoice choice = ChooseCorp(stored, list);
        QCOMPARE(choice.iIndex, index);
        QCOMPARE(choice.bStoreFirst, store);
        // The index is tested first because corps.at(-1) would be out of range; with no choice the
        // id must be empty.
        QCOMPARE(choice.strCorpId, index < 0 ? QString() : corps.at(index));
    }

    // Unlike ChooseCorp, the search has no fallback: an unknown or empty id and an empty list all
    // give -1, so callers must test before indexing.
    void findCorp()
    {
        const std::vector<ZRLogic::CorpInfo_t> list{Corp("A"), Corp("B")};
        QCOMPARE(FindCorp("B", list), 1);
        QCOMPARE(FindCorp("C", list), -1);
        QCOMPARE(FindCorp("", list), -1);
        QCOMPARE(FindCorp("A", {}), -1);
    }

    // A non-zero result outweighs whatever the list holds. A first banner without an address gives
    // an empty result; the search does not go on to the second.
    void firstBanner_data()
    {
        QTest::addColumn<int>("ret");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("taken");
        QTest::newRow("three banners: the first") << 0 << QStringList{"http://a/1.png", "http://a/2.png", "http://a/3.png"}
                                                  << "http://a/1.png";
        QTest::newRow("failure") << 1 << QStringList{"http://a/1.png"} << "";
        QTest::newRow("empty list") << 0 << QStringList{} << "";
        QTest::newRow("first without address") << 0 << QStringList{"", "http://a/2.png"} << "";
    }
    void firstBanner()
    {
        QFETCH(int, ret);
        QFETCH(QStringList, urls);
        QFETCH(QString, taken);
        std::vector<ZRLogic::BannerInfo_t> list;
        for (const QString& url : urls) {
            ZRLogic::BannerInfo_t banner;
            banner.strImageUrl = url.toStdString();
            list.push_back(banner);
        }
        QCOMPARE(FirstBannerUrl(ret, list), taken);
    }

    void description_data()
    {
        QTest::addColumn<int>("tile");
        QTest::newRow("narrowest tile") << 480;
        QTest::newRow("design tile") << 501;
        QTest::newRow("widest tile") << 620;
    }
    // Widths are measured with the installed font rather than written down as numbers, so the test
    // does not depend on which font the machine has.
    void description()
    {
        QFETCH(int, tile);
        QFont font;
        font.setPointSize(11);
        const QFontMetrics metrics(font);
        const QString shortText = QStringLiteral("Live video of every shop");
        QCOMPARE(ElideDescription(shortText, font, tile), shortText);

        QString longText;
        // Four tile widths is well over the limit checked below, so the text is cut for every row.
        while (metrics.horizontalAdvance(longText) < 4 * tile)
            longText += QStringLiteral("cameras alarms visitors footfall ");
        const QString shown = ElideDescription(longText, font, tile);
        // 0x2026 is the single-character ellipsis that Qt puts where it cuts text.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(shown.size() < longText.size());
        // The limit is 15 pixels less than two lines of the box, which is tile - 156 wide. For a
        // 480 tile the box is 324, two lines are 648 and the limit is 633.
        QVERIFY(metrics.horizontalAdvance(shown) <= 2 * tile - 327);
        // Cut at twice the box's width, it wraps at word boundaries over more than one line.
        const QRect box = metrics.boundingRect(QRect(0, 0, tile - 156, 1000), Qt::TextWordWrap, shown);
        QVERIFY2(box.height() > metrics.height(), "the cut text takes more than one line");
    }

    void appInfo()
    {
        ZRLogic::MiniAppInfo_t app;
        app.strAppId = "1";
        // Six bytes that must become two characters. Decoding them as Latin-1 would give six,
        // which the size check below would catch.
        app.strAppName = "\xE7\x9B\x91\xE6\x8E\xA7";  // UTF-8 of two Chinese characters
        // 0xFF cannot occur in UTF-8, so it must turn into one replacement character with the text
        // around it kept. The space after it also ends the hex escape, which would otherwise
        // swallow the "b" of "byte".
        app.strAppDesc = "Bad \xFF byte";
        app.strAppIcon = "http://127.0.0.1/icon.png";
        app.strAppText5 = "five";
        app.strAppText6 = "six";
        app.strAppStatus = "0";
        const ModuleItemInfo info = ModuleItemInfo::FromMiniApp(app);
        QCOMPARE(info.strAppId, QStringLiteral("1"));
        QCOMPARE(info.strAppName, QString::fromUtf8("\xE7\x9B\x91\xE6\x8E\xA7"));
        QCOMPARE(info.strAppName.size(), 2);
        QCOMPARE(info.strAppDesc, QString::fromUtf8("Bad ") + QChar(QChar::ReplacementCharacter) + " byte");
        QCOMPARE(info.strAppIcon, QStringLiteral("http://127.0.0.1/icon.png"));
        QCOMPARE(info.strAppText5, QStringLiteral("five"));
        QCOMPARE(info.strAppText6, QStringLiteral("six"));
        QCOMPARE(info.strAppStatus, QStringLiteral("0"));
    }
};

// Fonts and their metrics need a GUI application object, which this macro creates before the slots
// run.
QTEST_MAIN(WorkbenchLayoutTest)
#include "WorkbenchLayoutTest.moc"
