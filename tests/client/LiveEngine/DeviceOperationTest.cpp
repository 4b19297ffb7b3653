// The device operation requests: parameter texts, answers matched to their sender, readers.
#include <QTest>
#include <memory>

#include "Common/CryptoHelper.h"
#include "DeviceManagerEvents.h"
#include "FakeLogic.h"
#include "Monitor/RealMonitor/DeviceOperation.h"

namespace {

// Makes an answer by hand, so that a test can hand TakeAnswer whatever number, result and
// operation it needs without a callback from a device manager. iType keeps the value the event's
// constructor gives it; the matching test changes that field alone to provoke a refusal. The
// caller owns the event, and a temporary used as Answer(...).get() lives until the end of the
// whole expression, long enough for the call that reads it.
std::unique_ptr<ZRLogic::DeviceManagerDeviceOperatingEvent> Answer(int seq, int result, const std::string& op,
                                                                     const std::string& response)
{
    auto event = std::make_unique<ZRLogic::DeviceManagerDeviceOperatingEvent>();
    event->iSeq = seq;
    event->iResult = result;
    event->strOperation = op;
    event->strParams = "{}";
    event->strResult = response;
    return event;
}

}  // namespace

// The builders and readers are static and work on plain text, so their slots need no device
// manager. Send does need one, which is why only answersAreMatchedToTheirSender sets up a
// FakeLogic. A slot ending in _data fills the table for the slot of the same name, which QTest
// then runs once per row.
class DeviceOperationTest : public QObject {
    Q_OBJECT

private slots:
    void ptzCodes_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("code");
        const char* const codes[] = {"0", "6", "3", "7", "1", "5", "2", "4", "10"};
        const char* const names[] = {"up",   "up-right", "right",   "down-right", "down",
                                     "down-left", "left", "up-left", "stop"};
        // The index is the direction, and the names run clockwise from up: direction 1 is up-right
        // and must give "6", direction 8 is stop and must give "10". Both arrays must keep nine
        // entries in the same order, or the loop pairs a name with the wrong code or reads past an
        // end.
        for (int i = 0; i < 9; ++i)
            QTest::newRow(names[i]) << i << codes[i];
        // The nearest values outside 0 to 8. They must give an empty code, and MovePtzParams must
        // then give an empty text, not an object with an empty operation.
        QTest::newRow("below") << -1 << "";
        QTest::newRow("above") << 9 << "";
    }
    void ptzCodes()
    {
        QFETCH(int, direction);
        QFETCH(QString, code);
        QCOMPARE(DeviceOperation::PtzCode(direction), code);
        const std::string expected =
            code.isEmpty() ? std::string() : "{\"duration\":200,\"operation\":\"" + code.toStdString() + "\"}";
        QCOMPARE(DeviceOperation::MovePtzParams(direction), expected);
    }

    void parameterTexts()
    {
        // A typed password leaves only as the lower-case MD5 hex of its bytes.
        const std::string verify = DeviceOperation::VerifyPasswordParams(QStringLiteral("Secret#9"));
        // The whole text is compared, so the member name and the absence of spaces count too. An
        // MD5 digest has 16 bytes, hence the 32 hex characters checked below.
        QCOMPARE(verify, "{\"password\":\"" + CryptoHelper::Instance()->Md5Hex("Secret#9", false).toStdString() + "\"}");
        QVERIFY(verify.find("Secret#9") == std::string::npos);
        QCOMPARE(CryptoHelper::Instance()->Md5Hex("Secret#9", false).size(), 32);

        const QDateTime begin(QDate(2026, 3, 2), QTime(8, 0, 0));
        const QDateTime end(QDate(2026, 3, 2), QTime(8, 1, 30));
        QCOMPARE(DeviceOperation::LocalRecordListParams(begin, end, QStringLiteral("1-50")),
                 std::string("{\"beginTime\":\"20260302T080000\",\"endTime\":\"20260302T080130\","
                             "\"queryRange\":\"1-50\",\"type\":\"All\"}"));
        QCOMPARE(DeviceOperation::LocalRecordBitmapParams(2026, 3), std::string("{\"month\":3,\"year\":2026}"));
        // The next page starts one second after the time given. The last second of 2 March is used
        // so that the step has to carry into the next day; a text that is no time gives an empty
        // result.
        QCOMPARE(DeviceOperation::NextPageBeginTime("20260302T235959"), QStringLiteral("20260303T000000"));
        QVERIFY(DeviceOperation::NextPageBeginTime("yesterday").isEmpty());
    }

    void recordListAnswers_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("count");
        // The first length, 5000000000, is above 4294967295, the largest unsigned 32-bit value, so
        // a reader that goes through a 32-bit integer fails this row.
        QTest::newRow("two records")
            << R"({"records":[{"recordId":"r1","beginTime":"20260302T080000","endTime":"20260302T080500","type":"normal","fileLength":5000000000},{"recordId":"r2","beginTime":"20260302T090000","endTime":"20260302T090100","type":"alarm","fileLength":12}]})"
            << true << 2;
        QTest::newRow("empty records") << R"({"records":[]})" << true << 0;
        QTest::newRow("no records member") << R"({"total":0})" << true << 0;
        // The 7 is skipped without failing the list, and a record that has only an id still
        // counts, so one record is left.
        QTest::newRow("element not an object") << R"({"records":[7,{"recordId":"r3"}]})" << true << 1;
        QTest::newRow("not json") << "<html>" << false << 0;
        QTest::newRow("array root") << "[]" << false << 0;
        QTest::newRow("empty text") << "" << false << 0;
    }
    void recordListAnswers()
    {
        QFETCH(QString, response);
        QFETCH(bool, reads);
        QFETCH(int, count);
        // Starting with one record tells the outcomes apart: a failed read leaves the size at 1,
        // while a successful read of an empty list must bring it down to 0.
        std::vector<ZRLogic::LocalRecordInfo_t> records(1);  // left as it is when nothing reads
        QCOMPARE(DeviceOperation::ReadLocalRecordList(response.toStdString(), &records), reads);
        QCOMPARE(static_cast<int>(records.size()), reads ? count : 1);
        if (count == 2) {
            QCOMPARE(records[0].strRecordId, std::string("r1"));
            QCOMPARE(records[0].strBeginTime, std::string("20260302T080000"));
            QCOMPARE(records[0].strEndTime, std::string("20260302T080500"));
            QCOMPARE(records[0].strType, std::string("normal"));
            QCOMPARE(records[0].iFileLength, int64_t(5000000000));
            QCOMPARE(records[1].strType, std::string("alarm"));
        }
    }

    void bitmapAnswers_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("response");
        QTest::addColumn<QString>("key");  // empty: dropped
        QTest::newRow("march") << R"({"month":3,"year":2026})" << R"({"bitmap":"0010000000000000000000000000000"})"
                               << "202603";
        QTest::newRow("bad params") << "{" << R"({"bitmap":"1"})" << "";
        QTest::newRow("bad answer") << R"({"month":3,"year":2026})" << "nope" << "";
        QTest::newRow("no bitmap") << R"({"month":3,"year":2026})" << R"({"days":"1"})" << "";
        // Both texts are well-formed here, so it is the month's range that must cause the refusal.
        QTest::newRow("month 13") << R"({"month":13,"year":2026})" << R"({"bitmap":"1"})" << "";
    }
    void bitmapAnswers()
    {
        QFETCH(QString, params);
        QFETCH(QString, response);
        QFETCH(QString, key);
        std::string monthKey;
        std::string bitmap;
        QCOMPARE(DeviceOperation::ReadLocalRecordBitmap(params.toStdString(), response.toStdString(), &monthKey, &bitmap),
                 !key.isEmpty());
        if (!key.isEmpty()) {
            QCOMPARE(QString::fromStdString(monthKey), key);
            // The position in the bitmap is the day, counted from 1: the only '1' in "0010..." is
            // at index 2, which makes day 3.
            QCOMPARE(DeviceOperation::MarkedDays(bitmap), std::vector<int>{3});
        }
    }

    void answersAreMatchedToTheirSender()
    {
        FakeLogic logic;
        FakeDeviceManager& devices = logic.Device();
        DeviceOperation mine;
        DeviceOperation theirs;
        const int seq = mine.Send(&devices, DeviceOperation::kVerifyPassword, QStringLiteral("SN1"), 3,
                                  DeviceOperation::VerifyPasswordParams(QStringLiteral("pw")));
        QVERIFY(seq > 0);
        QVERIFY(mine.IsPending(seq));
        // The channel travels as its number in decimal text.
        const auto calls = devices.Core().Calls("DeviceOperating");
        QCOMPARE(calls.size(), size_t(1));
        // rfind with position 0 tests for a prefix. The digest after it is left to parameterTexts.
        QVERIFY(calls[0].args.rfind("VERIFY_DEVICE_PASSWORD|SN1|3|{\"password\":\"", 0) == 0);
        // A PTZ move is not waited for.
        const int move = mine.Send(&devices, DeviceOperation::kMovePtz, QStringLiteral("SN1"), 3,
                                   DeviceOperation::MovePtzParams(1), false);
        QVERIFY(!mine.IsPending(move));

        DeviceOperation::Answer_t answer;
        QVERIFY(!theirs.TakeAnswer(Answer(seq, 0, "VERIFY_DEVICE_PASSWORD", "{}").get(), &answer));
        auto wrongType = Answer(seq, 0, "VERIFY_DEVICE_PASSWORD", "{}");
        wrongType->iType = 1075;
        // The number is right and only the type is wrong. The refusal must not use up the pending
        // number, because the next call still has to claim it.
        QVERIFY(!mine.TakeAnswer(wrongType.get(), &answer));
        QVERIFY(mine.TakeAnswer(Answer(seq, 3, "VERIFY_DEVICE_PASSWORD", "ignored").get(), &answer));
        QCOMPARE(answer.iResult, 3);
        QVERIFY(answer.strResponse.empty());  // only a success carries the answer
        QVERIFY(!mine.TakeAnswer(Answer(seq, 0, "VERIFY_DEVICE_PASSWORD", "{}").get(), &answer));  // once

        // Nothing posted: no number kept. Clear forgets what was pending.
        devices.Core().SetAnswer("DeviceOperating", -1);
        // The -1 from the manager is passed on but must not be stored as pending, or a later
        // answer numbered -1 would find a match.
        QCOMPARE(mine.Send(&devices, DeviceOperation::kLocalRecordList, QStringLiteral("SN1"), 0, "{}"), -1);
        QVERIFY(!mine.IsPending(-1));
        devices.Core().SetAnswer("DeviceOperating", 77);
        QCOMPARE(mine.Send(&devices, DeviceOperation::kLocalRecordBitmap, QStringLiteral("SN1"), 0, "{}"), 77);
        mine.Clear();
        QVERIFY(!mine.TakeAnswer(Answer(77, 0, "LOCAL_RECORD_BIT_MAP", "{}").get(), &answer));
        QCOMPARE(mine.Send(nullptr, DeviceOperation::kMovePtz, QStringLiteral("SN1"), 0, "{}"), -1);
    }
};

QTEST_MAIN(DeviceOperationTest)
#include "DeviceOperationTest.moc"
