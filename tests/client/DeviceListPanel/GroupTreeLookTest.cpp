// How tree rows look and what the pointer rules decide, as tables: the channel glyph and its
// colour, the name colour, the department count text, where the unread-alarm dot goes, the row
// background, the drag threshold and the edge that scrolls a drag.
#include <QTest>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeLook.h"

using namespace GroupTreeLook;

// Checks the tree's look and pointer rules as plain functions, with no model, view or window. Qt
// Test runs each function ending in _data first, then calls its namesake once per row, and QFETCH
// reads the columns by name and type. The tests share no state, so a new case is usually just one
// more row.
class GroupTreeLookTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Glyph and name colours are separate columns because they can differ in one row.
    void channelGlyphAndColours_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("glyph");
        QTest::addColumn<QString>("glyphColour");
        QTest::addColumn<QString>("textColour");
        QTest::newRow("online") << false << true << false << 0xE6E8 << "#13203e" << "#13203e";
        QTest::newRow("offline") << false << false << false << 0xE6C5 << "#888888" << "#888888";
        QTest::newRow("playing") << false << true << true << 0xE6A6 << "#2454ff" << "#2454ff";
        // Offline but still playing: the playing glyph in the offline colour, the name blue.
        QTest::newRow("offline playing") << false << false << true << 0xE6A6 << "#888888" << "#2454ff";
        // Selection overrides the online and playing colours with white, while the glyph still
        // follows the channel's state.
        QTest::newRow("selected online") << true << true << false << 0xE6E8 << "#ffffff" << "#ffffff";
        QTest::newRow("selected offline playing") << true << false << true << 0xE6A6 << "#ffffff" << "#ffffff";
    }
    void channelGlyphAndColours()
    {
        QFETCH(bool, selected);
        QFETCH(bool, online);
        QFETCH(bool, playing);
        QFETCH(int, glyph);
        QFETCH(QString, glyphColour);
        QFETCH(QString, textColour);
        // QCOMPARE needs both sides to have one type, hence the cast of the int column.
        QCOMPARE(ChannelGlyph(online, playing).unicode(), static_cast<ushort>(glyph));
        // QColor::name() gives lower-case "#rrggbb", so the table must be written that way.
        QCOMPARE(GlyphColor(selected, online, playing).name(), glyphColour);
        QCOMPARE(ChannelTextColor(selected, online, playing).name(), textColour);
    }

    void departmentTextAndDots()
    {
        QCOMPARE(CountText(3, 5), QString("(3/5)"));
        QCOMPARE(CountText(0, 0), QString("(0/0)"));
        QCOMPARE(GroupNameColor(), QColor(19, 32, 62));
        QCOMPARE(GroupCountColor(), QColor(136, 136, 136));
        // QRect::center() rounds down: (20 + 39) / 2 = 29.
        const QRect icon(20, 10, 20, 20);  // centre (29, 19)
        const QRect text(40, 10, 100, 20);
        // The first argument picks the anchor: here 18 pixels left of the icon's centre, below 4
        // pixels inside the text's right edge (139).
        QCOMPARE(DotCentre(true, icon, text), QPoint(11, 19));
        QCOMPARE(DotCentre(false, icon, text), QPoint(135, 20));
    }

    void rowBackground()
    {
        // The first flag wins, so the second makes no difference once it is set.
        QCOMPARE(RowBrush(true, true), QColor(35, 84, 255, 102));
        QCOMPARE(RowBrush(true, false), QColor(35, 84, 255, 102));
        QCOMPARE(RowBrush(false, true), QColor(221, 221, 221));
        QCOMPARE(RowBrush(false, false), QColor(245, 248, 255));
    }

    void dragThreshold_data()
    {
        QTest::addColumn<QPoint>("moved");
        QTest::addColumn<bool>("drags");
        // Each axis is measured alone: 9 and 9 do not add up to a drag, but 10 on either axis is
        // enough.
        QTest::newRow("9 right 9 down") << QPoint(9, 9) << false;
        QTest::newRow("10 right") << QPoint(10, 0) << true;
        QTest::newRow("10 up") << QPoint(0, -10) << true;
        QTest::newRow("9 left") << QPoint(-9, 0) << false;
        QTest::newRow("10 left 3 down") << QPoint(-10, 3) << true;
    }
    void dragThreshold()
    {
        QFETCH(QPoint, moved);
        QFETCH(bool, drags);
        const QPoint press(50, 40);
        QCOMPARE(DragThresholdReached(press, press + moved), drags);
    }

    // Direction 0 is the top edge, 1 the bottom edge and -1 no scrolling.
    void edgeScrolling_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("hbar");
        QTest::addColumn<int>("direction");
        // A view from 0 to 399.
        QTest::newRow("29 below the top") << 29 << 0 << 0;
        QTest::newRow("30 below the top") << 30 << 0 << -1;
        QTest::newRow("middle") << 200 << 0 << -1;
        QTest::newRow("30 above the bottom") << 369 << 0 << -1;
        QTest::newRow("29 above the bottom") << 370 << 0 << 1;
        // The bar's height widens the bottom margin: 353 is 46 above 399, inside 30 + 17 = 47 but
        // not inside 30 + 16 = 46.
        QTest::newRow("above the bar's margin") << 353 << 17 << 1;
        QTest::newRow("outside the bar's margin") << 353 << 16 << -1;
    }
    void edgeScrolling()
    {
        QFETCH(int, y);
        QFETCH(int, hbar);
        QFETCH(int, direction);
        QCOMPARE(EdgeScrollDirection(y, 0, 399, hbar), direction);
    }
};

// No GUI application is needed, since colours, points and rectangles are plain values.
QTEST_GUILESS_MAIN(GroupTreeLookTest)
#include "GroupTreeLookTest.moc"
