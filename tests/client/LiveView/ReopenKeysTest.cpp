// The live windows' keys for re-opens without prompts: per window and channel of a device, the
// newest kept, a refused or closed one forgotten, exchanged with the window, and at most
// kMaxPerWindow channels a window (the one opened longest ago goes first).
#include <QTest>

#include "Monitor/RealMonitor/ReopenKeys.h"

class ReopenKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysFollowTheirWindowAndChannel()
    {
        ReopenKeys keys;
        const QString device = QStringLiteral("SN-T");
        QString key;
        QVERIFY(!keys.Find(0, 7, device, &key));
        keys.Put(0, 7, device, QStringLiteral("first"));
        keys.Put(0, 7, device, QStringLiteral("second"));
        QVERIFY(keys.Find(0, 7, device, &key));
        QCOMPARE(key, QStringLiteral("second"));
        QCOMPARE(keys.Count(0), size_t(1));
        // Another window, another device's channel of the same number: not that key.
        QVERIFY(!keys.Find(1, 7, device, &key));
        QVERIFY(!keys.Find(0, 7, QStringLiteral("SN-U"), &key));
        // The chosen key again (empty here): nothing typed is left to keep.
        keys.Put(0, 7, device, QString());
        QVERIFY(!keys.Find(0, 7, device, &key));

        keys.Put(0, 7, device, QStringLiteral("typed"));
        keys.Put(0, 8, device, QStringLiteral("other"));
        keys.Forget(0, 7);
        QVERIFY(!keys.Find(0, 7, device, &key));
        QVERIFY(keys.Find(0, 8, device, &key));
        keys.Swap(0, 3);
        QVERIFY(!keys.Find(0, 8, device, &key));
        QVERIFY(keys.Find(3, 8, device, &key));
        QCOMPARE(key, QStringLiteral("other"));
        keys.ForgetWindow(3);
        QCOMPARE(keys.Count(3), size_t(0));
        // Windows outside 0..24 hold nothing.
        keys.Put(25, 1, device, QStringLiteral("x"));
        keys.Put(-1, 1, device, QStringLiteral("x"));
        QVERIFY(!keys.Find(25, 1, device, &key));
        QVERIFY(!keys.Find(-1, 1, device, &key));
    }

    void aWindowKeepsAtMostItsBound_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("firstKept");
        QTest::newRow("just inside the bound") << int(ReopenKeys::kMaxPerWindow) << true;
        QTest::newRow("one beyond it") << int(ReopenKeys::kMaxPerWindow) + 1 << false;
    }
    void aWindowKeepsAtMostItsBound()
    {
        QFETCH(int, channels);
        QFETCH(bool, firstKept);
        ReopenKeys keys;
        const QString device = QStringLiteral("SN-T");
        for (int c = 0; c < channels; ++c)
            keys.Put(4, c, device, QStringLiteral("key%1").arg(c));
        QCOMPARE(keys.Count(4), std::min(size_t(channels), ReopenKeys::kMaxPerWindow));
        QString key;
        QCOMPARE(keys.Find(4, 0, device, &key), firstKept);
        QVERIFY(keys.Find(4, channels - 1, device, &key));
        QCOMPARE(key, QStringLiteral("key%1").arg(channels - 1));
    }
};

QTEST_MAIN(ReopenKeysTest)
#include "ReopenKeysTest.moc"
