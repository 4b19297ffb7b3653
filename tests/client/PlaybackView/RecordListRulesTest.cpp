// The file list's pure rules: tips of failed answers, the device's list parameters and pages
// (across the spring-forward hour), parsing of device answers, download names and neighbours.
#include <QTest>

#include "Monitor/Playback/RecordListRules.h"

using namespace RecordListRules;

// Cases with several inputs come as a pair of slots: the one ending in _data fills a table, and
// the one sharing its name runs once per row, comparing a free function's result with the expected
// column. The other slots hold their inputs themselves. No state is kept between slots, so they
// can be run in any order or alone.
class RecordListRulesTest : public QObject {
    Q_OBJECT

private slots:
    void tipKinds_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("cloud");
        QTest::addColumn<int>("device");
        QTest::newRow("transport") << 1 << 9 << 9;
        QTest::newRow("no right") << 11 << 7 << 7;
        QTest::newRow("12") << 12 << 9 << 9;
        QTest::newRow("14") << 14 << 9 << 9;
        QTest::newRow("deleted") << 15 << 11 << 11;
        // Results 16 and 17 are where the two functions part: the device side has tips 3 and 4 of
        // its own, while the cloud side gives the same 9 as for 1, 12, 14 and 19.
        QTest::newRow("offline") << 16 << 9 << 3;
        QTest::newRow("no SD card") << 17 << 9 << 4;
        QTest::newRow("other") << 19 << 9 << 9;
    }
    void tipKinds()
    {
        // QFETCH finds a column by the variable's name and type, so both must match the addColumn
        // call exactly.
        QFETCH(int, result);
        QFETCH(int, cloud);
        QFETCH(int, device);
        QCOMPARE(CloudTipKind(result), cloud);
        QCOMPARE(DeviceTipKind(result), device);
    }

    void downloadRecordType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("number");
        // The literal serves as row name, input and, through toInt, expected number, so another
        // known type needs one more entry here.
        for (const char* known : {"2", "3", "1000", "1001", "2000"})
            QTest::newRow(known) << QString::fromLatin1(known) << QString::fromLatin1(known).toInt();
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("text") << "alarm" << 1;
        // A parser that skips leading blanks would read 2 here; the expected 1 means padded text
        // counts as unknown.
        QTest::newRow("padded") << " 2" << 1;
    }
    void downloadRecordType()
    {
        QFETCH(QString, type);
        QFETCH(int, number);
        QCOMPARE(DownloadRecordType(type.toStdString()), number);
    }

    void downloadNamesUseOnlyTheIdAndTheTime()
    {
        // The id is 1099511627783, too large for 32 bits: cut to 32 bits it would become 7. The
        // cast comes before the shift because shifting a 32-bit int by 40 is undefined.
        const int64_t id = (int64_t(1) << 40) + 7;
        const QDateTime start(QDate(2026, 3, 29), QTime(3, 4, 5, 6));
        const QString path = DownloadFilePath(QStringLiteral("/data/Record"), id, start);
        // The name is the id, a C, then date and time down to the millisecond, zero-padded:
        // 03:04:05.006 becomes 030405006.
        QCOMPARE(path, QStringLiteral("/data/Record/1099511627783C20260329030405006.mp4"));
        QCOMPARE(ThumbnailPath(path), QStringLiteral("/data/Record/1099511627783C20260329030405006.jpg"));
        // One millisecond later is another file.
        QVERIFY(DownloadFilePath(QStringLiteral("/data/Record"), id, start.addMSecs(1)) != path);
        // Only the ending is replaced.
        QCOMPARE(ThumbnailPath(QStringLiteral("/a.mp4/b.mp4")), QStringLiteral("/a.mp4/b.jpg"));
    }

    void nextDevicePage_data()
    {
        QTest::addColumn<QString>("lastEnd");
        QTest::addColumn<QString>("next");
        QTest::newRow("plain") << "20260328T101500" << "20260328T101501";
        QTest::newRow("midnight") << "20260328T235959" << "20260329T000000";
        // One second after 01:59:59 is 03:00:00 only where clocks jump from 02:00 to 03:00 on that
        // night, as in Central Europe; plain clock arithmetic would give 02:00:00, an hour that
        // does not exist there.
        QTest::newRow("spring forward") << "20260329T015959" << "20260329T030000";
        QTest::newRow("not a time") << "yesterday" << "";
    }
    void nextDevicePage()
    {
        QFETCH(QString, lastEnd);
        QFETCH(QString, next);
        QCOMPARE(NextDeviceBegin(lastEnd), next);
    }

    void deviceListParameters()
    {
        // The whole text is compared, so the order of the keys and the missing blanks are part of
        // what is expected.
        QCOMPARE(QString::fromStdString(LocalRecordListParams("20260329T000000", "20260329T235959")),
                 QStringLiteral("{\"beginTime\":\"20260329T000000\",\"endTime\":\"20260329T235959\","
                                "\"queryRange\":\"1-50\",\"type\":\"All\"}"));
        QCOMPARE(QString::fromStdString(LocalBitmapParams(2021, 3)), QStringLiteral("{\"month\":3,\"year\":2021}"));
    }

    void deviceAnswers()
    {
        std::vector<ZRLogic::LocalRecordInfo_t> records;
        // Of the three entries the bare 7 is skipped without failing the answer, and the record
        // with only an id is kept, its other texts empty. The length, 6 x 1024^3, does not fit in
        // 32 bits.
        QVERIFY(ParseLocalRecords("{\"records\":[{\"recordId\":\"r1\",\"fileLength\":6442450944,\"type\":\"normal\","
                                  "\"beginTime\":\"20260329T080000\",\"endTime\":\"20260329T080500\"},7,"
                                  "{\"recordId\":\"r2\"}]}",
                                  &records));
        QCOMPARE(int(records.size()), 2);
        QCOMPARE(records[0].strRecordId, std::string("r1"));
        QCOMPARE(records[0].iFileLength, int64_t(6442450944));
        QCOMPARE(records[0].strBeginTime, std::string("20260329T080000"));
        QCOMPARE(records[0].iSpare2, 0);
        QCOMPARE(records[1].strEndTime, std::string());

        records.clear();
        // A root that is no object and a text cut short are failures, but an object without
        // "records" is a valid answer with no records.
        QVERIFY(!ParseLocalRecords("[1,2]", &records));
        QVERIFY(!ParseLocalRecords("{\"records\":", &records));
        QVERIFY(ParseLocalRecords("{}", &records));
        QVERIFY(records.empty());

        std::map<std::string, std::string> bitmap;
        // The month comes from the request text, since the answer holds only the bitmap: year 2021
        // and month 3 give the key 202103, the month padded to two digits.
        QVERIFY(ParseLocalBitmap("{\"year\":2021,\"month\":3}", "{\"bitmap\":\"0110\"}", &bitmap));
        // The size is checked before operator[] is used, because that operator inserts a missing
        // key and would change the count.
        QCOMPARE(bitmap.size(), size_t(1));
        QCOMPARE(bitmap["202103"], std::string("0110"));
        QVERIFY(!ParseLocalBitmap("{\"year\":2021", "{\"bitmap\":\"0110\"}", &bitmap));
        QVERIFY(!ParseLocalBitmap("{\"year\":2021,\"month\":3}", "oops", &bitmap));
    }

    void neighbours_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("neighbour");
        QTest::newRow("previous of the first") << 0 << 5 << -1 << 0;
        QTest::newRow("next of the last") << 4 << 5 << 1 << 4;
        QTest::newRow("next") << 2 << 5 << 1 << 3;
        QTest::newRow("previous") << 2 << 5 << -1 << 1;
        QTest::newRow("only one") << 0 << 1 << 1 << 0;
        QTest::newRow("past the list") << 7 << 5 << -1 << 7;
        // Here index + step is 0, a valid place, yet -1 is expected: a start outside the list
        // comes back unchanged, whatever the step leads to.
        QTest::newRow("none") << -1 << 5 << 1 << -1;
    }
    void neighbours()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, step);
        QFETCH(int, neighbour);
        QCOMPARE(Neighbour(index, count, step), neighbour);
    }
};

QTEST_GUILESS_MAIN(RecordListRulesTest)
#include "RecordListRulesTest.moc"
