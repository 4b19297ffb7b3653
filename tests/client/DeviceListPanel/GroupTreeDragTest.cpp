// The drag side's pure parts: the bytes of "Channel-DragDrop", the collector that keeps each id
// once in first-appearance order, and the "Move to" cursor label.
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDrag.h"

class GroupTreeDragTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void payloadIsEightBigEndianBytesPerId()
    {
        const QByteArray bytes = GroupTreeDrag::Encode({7, 3, 258});
        QCOMPARE(bytes, QByteArray::fromHex("0000000000000007"
                                            "0000000000000003"
                                            "0000000000000102"));
        QCOMPARE(GroupTreeDrag::Encode({-2}), QByteArray::fromHex("fffffffffffffffe"));
        QVERIFY(GroupTreeDrag::Encode({}).isEmpty());
        const std::vector<int64_t> ids = {7, 3, 258, -1, INT64_MAX};
        QCOMPARE(GroupTreeDrag::Decode(GroupTreeDrag::Encode(ids)), ids);
        // A reader stops at the end; a last partial value is not an id.
        QCOMPARE(GroupTreeDrag::Decode(GroupTreeDrag::Encode({5}) + QByteArray("\x01\x02", 2)),
                 std::vector<int64_t>({5}));
    }

    void idsAreKeptOnceInFirstAppearanceOrder()
    {
        GroupTreeDrag::UniqueIds ids;
        for (int64_t id : {5, 9, 5, 1, 9, 9, 2, 1})
            ids.Add(id);
        QCOMPARE(ids.Ids(), std::vector<int64_t>({5, 9, 1, 2}));
        QVERIFY(!ids.Add(2));
        QVERIFY(ids.Add(3));
    }

    void theMoveToLabel()
    {
        QFont font;
        font.setPixelSize(12);
        const QString text = GroupTreeDrag::MoveToText("Lobby");
        QCOMPARE(text, QString("Move to \"Lobby\""));
        const QPixmap label = GroupTreeDrag::MoveToLabel(text, font);
        const int w = QFontMetrics(font).horizontalAdvance(text);
        QCOMPARE(label.size(), QSize(w + 21, 20));
        const QImage image = label.toImage();
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);  // a rounded corner
        QCOMPARE(image.pixelColor(3, 0).rgb(), QColor(221, 221, 221).rgb());       // the frame, top
        QCOMPARE(image.pixelColor(w + 20, 10).rgb(), QColor(221, 221, 221).rgb());  // and right
        QCOMPARE(image.pixelColor(4, 3).rgb(), QColor(245, 248, 255).rgb());  // the panel, left of the text
        bool text_drawn = false;
        for (int x = 10; x < 10 + w && !text_drawn; ++x) {
            for (int y = 2; y < 18; ++y)
                text_drawn = text_drawn || image.pixelColor(x, y).rgb() != QColor(245, 248, 255).rgb();
        }
        QVERIFY(text_drawn);
    }
};

QTEST_MAIN(GroupTreeDragTest)
#include "GroupTreeDragTest.moc"
