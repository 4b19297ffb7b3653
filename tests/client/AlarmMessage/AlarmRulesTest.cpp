// The alarm list's and record player's pure rules: alarm time texts, the search window, the
// choice of the record of an alarm, the trimming of a device record to the alarm's clip, list
// positions, the check-all box and the parsing of a device's record list.
#include <QDateTime>
#include <QTest>

#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/AlarmMessage/AlarmRecordPlayer.h"
#include "Monitor/AlarmMessage/AlarmRecordRules.h"

using namespace AlarmRecordRules;
using Spans = std::vector<std::pair<int64_t, int64_t>>;
// QFETCH and addColumn carry values through QVariant, which needs the type declared here. The
// alias is what makes this possible: the commas in the full template type would split the macro's
// argument.
Q_DECLARE_METATYPE(Spans)

namespace {
// Gives epoch seconds through ParseTime, the very parser that times() first checks against a
// separately built QDateTime. The other tests lean on that check.
int64_t At(const char* text)
{
    return ParseTime(QString::fromLatin1(text));
}
}  // namespace

// Each test slot runs on its own, with no shared members. Qt Test calls a slot ending in _data
// first and then the slot of the same name once per row, so those two names must stay paired.
class AlarmRulesTest : public QObject {
    Q_OBJECT

private slots:
    void times()
    {
        // Built as local time, so the comparison also pins that alarm texts are read as local
        // time, whatever the machine's zone.
        const int64_t noon = QDateTime(QDate(2026, 7, 1), QTime(12, 0, 0)).toSecsSinceEpoch();
        QCOMPARE(At("20260701T120000"), noon);
        QCOMPARE(At("20260701120000"), noon);
        QCOMPARE(AlarmMsgView::ParseAlarmTime("20260701T120000"), noon);
        // What does not parse has no time, and shows none.
        for (const char* bad : {"", "garbage", "20261341T120000", "20260701T250000", "20260701T12000"})
            QCOMPARE(AlarmMsgView::ParseAlarmTime(bad), int64_t(-1));
        QCOMPARE(AlarmMsgView::ParseAlarmTime(nullptr), int64_t(-1));
        QCOMPARE(TileTime(-1), QString());
        QCOMPARE(TileTime(noon), QStringLiteral("07/01 12:00:00"));
        QCOMPARE(FormatTime(noon), QStringLiteral("20260701T120000"));
        // Past 2106 (beyond 32 unsigned bits), the times stay whole.
        const int64_t late = At("22000101T000000");
        // 4294967295 is the largest unsigned 32-bit value; a narrowing anywhere in parsing or
        // formatting would wrap the year 2200 to an earlier date.
        QVERIFY(late > int64_t(4294967295LL));
        QCOMPARE(FormatTime(late), QStringLiteral("22000101T000000"));

        QString begin;
        QString end;
        // The window runs from 30 s before the alarm to 60 s after it: 12:00:00 gives 11:59:30 to
        // 12:01:00.
        QueryTimeRange(noon, &begin, &end);
        QCOMPARE(begin, QStringLiteral("20260701T115930"));
        QCOMPARE(end, QStringLiteral("20260701T120100"));
        // Across the spring change of the clocks (Europe/Berlin, 02:00 -> 03:00).
        QueryTimeRange(At("20260329T030010"), &begin, &end);
        // 30 s before 03:00:10 is 01:59:40, since the hour from 02:00 does not exist that night.
        // This holds only when the process runs in a zone with that jump; elsewhere the result
        // would be 02:59:40.
        QCOMPARE(begin, QStringLiteral("20260329T015940"));
        QCOMPARE(end, QStringLiteral("20260329T030110"));
    }

    void choice_data()
    {
        QTest::addColumn<QString>("alarm");
        QTest::addColumn<Spans>("spans");
        QTest::addColumn<int>("index");
        const int64_t t = At("20260701T120000");
        QTest::newRow("empty") << "20260701T120000" << Spans{} << -1;
        // The neighbours lie only 1 s from the alarm and the containing record's edges 600 s, yet
        // containment decides before any distance is compared.
        QTest::newRow("containing record wins over nearer edges")
            << "20260701T120000" << Spans{{t - 5, t - 1}, {t - 600, t + 600}, {t + 1, t + 5}} << 1;
        QTest::newRow("begin inclusive") << "20260701T120000" << Spans{{t - 100, t - 50}, {t, t + 10}} << 1;
        // The first record ends exactly at t and so does not contain it, but its end is 0 s away
        // against 30 s for the other, which still selects index 0.
        QTest::newRow("end exclusive: nearest edge instead")
            << "20260701T120000" << Spans{{t - 100, t}, {t + 30, t + 60}} << 0;
        QTest::newRow("nearest begin") << "20260701T120000" << Spans{{t - 100, t - 50}, {t + 20, t + 90}} << 1;
        QTest::newRow("nearest end") << "20260701T120000" << Spans{{t - 100, t - 10}, {t + 20, t + 90}} << 0;
        // Both edges are 20 s away; a later record must be strictly nearer to replace the one
        // already chosen.
        QTest::newRow("tie keeps the earlier") << "20260701T120000" << Spans{{t - 50, t - 20}, {t + 20, t + 50}}
                                               << 0;
        // The first record's begin is 5 s away and the second's nearest edge 30 s. The begin of
        // record 0 has to count as a candidate too, or a farther edge could win.
        QTest::newRow("first record's begin is the start")
            << "20260701T120000" << Spans{{t + 5, t + 9}, {t - 40, t - 30}} << 0;
        QTest::newRow("invalid alarm time") << "garbage" << Spans{{t - 5, t + 5}} << -1;
    }
    void choice()
    {
        QFETCH(QString, alarm);
        QFETCH(Spans, spans);
        QFETCH(int, index);
        QCOMPARE(ChooseRecord(ParseTime(alarm), spans), index);
    }

    void trimming_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("trimmedBegin");
        QTest::addColumn<QString>("trimmedEnd");
        // The alarm is at 12:05:00 throughout.
        QTest::newRow("around: 10 s before, length after")
            << "20260701T120000" << "20260701T121000" << 60 << "20260701T120450" << "20260701T120600";
        // Trimming only narrows: the limits would be 12:04:50 and 12:06:00, but the record begins
        // later and ends earlier, so both its own times stay.
        QTest::newRow("around, short record kept") << "20260701T120455" << "20260701T120530" << 60
                                                   << "20260701T120455" << "20260701T120530";
        // The length counts from the alarm, not from the clip's begin: 12:05:00 plus 120 s is
        // 12:07:00, which makes the clip 130 s long.
        QTest::newRow("around, other length") << "20260701T120000" << "20260701T121000" << 120
                                              << "20260701T120450" << "20260701T120700";
        // An end equal to the alarm counts as ending before it, so the clip is the record's last
        // 30 s and the length of 60 plays no part.
        QTest::newRow("ends at the alarm: last 30 s") << "20260701T120000" << "20260701T120500" << 60
                                                      << "20260701T120430" << "20260701T120500";
        QTest::newRow("ends before, begins late: kept") << "20260701T120440" << "20260701T120450" << 60
                                                        << "20260701T120440" << "20260701T120450";
        // A begin equal to the alarm counts as beginning after it. The clip is then a fixed 60 s,
        // to 12:06:00, although the length passed is 120.
        QTest::newRow("begins at the alarm: 60 s after") << "20260701T120500" << "20260701T121000" << 120
                                                         << "20260701T120500" << "20260701T120600";
        QTest::newRow("begins after, ends early: kept") << "20260701T120510" << "20260701T120540" << 60
                                                        << "20260701T120510" << "20260701T120540";
    }
    void trimming()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(int, length);
        QFETCH(QString, trimmedBegin);
        QFETCH(QString, trimmedEnd);
        int64_t b = ParseTime(begin);
        int64_t e = ParseTime(end);
        // Both times are trimmed in place, so b and e hold the clip afterwards.
        TrimDeviceRecord(At("20260701T120500"), length, &b, &e);
        QCOMPARE(FormatTime(b), trimmedBegin);
        QCOMPARE(FormatTime(e), trimmedEnd);
    }

    void positionsAndCheckBox()
    {
        QCOMPARE(ListPosition(0, 3), 1);
        QCOMPARE(ListPosition(1, 3), 2);
        QCOMPARE(ListPosition(2, 3), 3);
        // A lone row is both first (1) and last (3); last wins.
        QCOMPARE(ListPosition(0, 1), 3);
        QCOMPARE(CheckAllState(0, 3), Qt::Unchecked);
        QCOMPARE(CheckAllState(2, 3), Qt::PartiallyChecked);
        QCOMPARE(CheckAllState(3, 3), Qt::Checked);
        // Here the checked count equals the total, as in the fully checked case, but an empty list
        // must leave the box unchecked.
        QCOMPARE(CheckAllState(0, 0), Qt::Unchecked);
    }

    void deviceRecordList()
    {
        // The file length exceeds 32 bits, and the second record has only its id: missing fields
        // stay empty and the record is still listed.
        const auto records = AlarmRecordPlayer::ParseDeviceRecords(
            R"({"records":[{"recordId":"r1","fileLength":5000000000,"type":"Alarm",)"
            R"("beginTime":"20260701T120000","endTime":"20260701T121000"},{"recordId":"r2"}]})");
        QCOMPARE(records.size(), size_t(2));
        QCOMPARE(records[0].strRecordId, std::string("r1"));
        QCOMPARE(records[0].iFileLength, int64_t(5000000000LL));
        QCOMPARE(records[0].strType, std::string("Alarm"));
        QCOMPARE(records[0].strBeginTime, std::string("20260701T120000"));
        QCOMPARE(records[1].strEndTime, std::string());
        // Malformed text, a root that is not an object and a "records" that is not an array each
        // give an empty list.
        QVERIFY(AlarmRecordPlayer::ParseDeviceRecords("not json").empty());
        QVERIFY(AlarmRecordPlayer::ParseDeviceRecords("[1,2]").empty());
        QVERIFY(AlarmRecordPlayer::ParseDeviceRecords(R"({"records":"x"})").empty());
    }
};

QTEST_MAIN(AlarmRulesTest)
#include "AlarmRulesTest.moc"
