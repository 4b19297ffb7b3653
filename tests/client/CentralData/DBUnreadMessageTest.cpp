// Read marks: defaults for marks never written, the newest mark wins, writes answer false when
// their statement ran and true when it failed (no database, only one of the two files, tables
// gone under an open connection), values that look like SQL are stored as text, marks survive a
// restart and the seven-day purge keeps its boundary.
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "Common/AppClock.h"
#include "Common/CentralData/DBUnreadMessage.h"

namespace {

class ManualClock : public AppClock {
public:
    qint64 NowMs() const override { return m_seconds * 1000; }
    qint64 MonotonicMs() const override { return m_seconds * 1000; }
    void Set(qint64 seconds) { m_seconds = seconds; }
    void Advance(qint64 seconds) { m_seconds += seconds; }

private:
    qint64 m_seconds = 1767225600;  // 2026-01-01 00:00:00 UTC
};

const std::string kSn = "DEMO00000001";

// The writes that answered true (failed), Message.db's apart from MessageDevice.db's.
struct WriteAnswers {
    QStringList messageFailed;  // names of the Message.db writes that answered true
    QStringList deviceFailed;
};

// Runs every write once, in a fixed order.
WriteAnswers RunEveryWrite(DBUnreadMessage& db)
{
    WriteAnswers answers;
    const std::pair<const char*, bool> message[] = {
        {"InsertReadMessage", db.InsertReadMessage(1, 1, false)},
        {"UpdateReadMessage", db.UpdateReadMessage(1, 2, true)},
        {"UpdateReadState", db.UpdateReadState(1, false)},
    };
    const std::pair<const char*, bool> device[] = {
        {"InsertChannelReadState", db.InsertChannelReadState(kSn, 1)},
        {"UpdateChannelReadState", db.UpdateChannelReadState(kSn, 1, true)},
        {"InsertDeviceReadMessage", db.InsertDeviceReadMessage(kSn, 1, "a", false)},
        {"UpdateDeviceReadMessage", db.UpdateDeviceReadMessage(kSn, 1, "a", true)},
    };
    for (const auto& write : message) {
        if (write.second)
            answers.messageFailed << QLatin1String(write.first);
    }
    for (const auto& write : device) {
        if (write.second)
            answers.deviceFailed << QLatin1String(write.first);
    }
    return answers;
}

const QStringList kMessageWrites = {"InsertReadMessage", "UpdateReadMessage", "UpdateReadState"};
const QStringList kDeviceWrites = {"InsertChannelReadState", "UpdateChannelReadState", "InsertDeviceReadMessage",
                                   "UpdateDeviceReadMessage"};

}  // namespace

class DBUnreadMessageTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir* dir = nullptr;
    ManualClock clock;
    AppClock* previous = nullptr;

    int CountRows(const char* file, const char* table)
    {
        sqlite3* db = nullptr;
        const QByteArray path = QFile::encodeName(dir->path() + QLatin1Char('/') + QLatin1String(file));
        if (sqlite3_open(path.constData(), &db) != SQLITE_OK) {
            sqlite3_close(db);
            return -1;
        }
        sqlite3_stmt* stmt = nullptr;
        int count = -1;
        const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            count = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return count;
    }

private Q_SLOTS:
    void init()
    {
        dir = new QTemporaryDir();
        QVERIFY(dir->isValid());
        clock.Set(1767225600);
        previous = AppClock::Install(&clock);
    }
    void cleanup()
    {
        AppClock::Install(previous);
        delete dir;
        dir = nullptr;
    }

    void marksNeverWrittenReadAsRead()
    {
        DBUnreadMessage db(dir->path());
        int64_t time = 99;
        QVERIFY(db.GetChannelReadState(kSn, 1, &time));
        QCOMPARE(time, int64_t(0));
        QVERIFY(!db.IsChannelReadStateExist(kSn, 1));
        QVERIFY(db.IsMessageRead(2));
        QVERIFY(!db.IsReadMessageExist(2));
        QCOMPARE(db.GetReadMessageID(2), int64_t(-1));
        QVERIFY(db.IsDeviceMessageRead(kSn, 1, "alarm-1", true));
        QVERIFY(!db.IsDeviceMessageRead(kSn, 1, "alarm-1", false));
        QVERIFY(!db.IsDeviceReadMessageExist(kSn, 1, "alarm-1"));
    }

    void aChannelMarkedUnreadThenRead()
    {
        DBUnreadMessage db(dir->path());
        QVERIFY(!db.InsertChannelReadState(kSn, 3));
        int64_t time = 0;
        QVERIFY(!db.GetChannelReadState(kSn, 3, &time));
        QCOMPARE(time, int64_t(1767225600));
        QVERIFY(db.IsChannelReadStateExist(kSn, 3));
        QVERIFY(!db.IsChannelReadStateExist(kSn, 4));
        clock.Advance(42);
        QVERIFY(!db.UpdateChannelReadState(kSn, 3, true));
        QVERIFY(db.GetChannelReadState(kSn, 3, &time));
        QCOMPARE(time, int64_t(1767225642));
        // The channel's own row is the one with the default alarm id.
        QVERIFY(db.IsDeviceReadMessageExist(kSn, 3, DBUnreadMessage::kDefaultAlarmId));
        // An update that matches nothing succeeds and changes nothing.
        QVERIFY(!db.UpdateChannelReadState(kSn, 9, false));
        QVERIFY(!db.IsChannelReadStateExist(kSn, 9));
    }

    // The device tree reads every channel's state with one query: the same answers as one
    // channel at a time, channels without their own row left out.
    void everyChannelsStateAtOnce()
    {
        DBUnreadMessage db(dir->path());
        QVERIFY(!db.InsertChannelReadState(kSn, 1));  // unread
        QVERIFY(!db.InsertChannelReadState(kSn, 2));
        clock.Advance(5);
        QVERIFY(!db.UpdateChannelReadState(kSn, 2, true));  // read later
        QVERIFY(!db.InsertChannelReadState("DEMO00000002", 1));
        QVERIFY(!db.InsertDeviceReadMessage(kSn, 1, DBUnreadMessage::kDefaultAlarmId, true));  // same second, newer
        QVERIFY(!db.InsertDeviceReadMessage(kSn, 7, "alarm-7", false));  // not a channel's own row
        std::map<std::pair<std::string, int>, std::pair<bool, int64_t>> states;
        states[{"stale", 0}] = {false, 1};
        QVERIFY(db.GetChannelReadStates(&states));
        QCOMPARE(states.size(), size_t(3));
        for (const auto& entry : states) {
            int64_t time = 0;
            QCOMPARE(entry.second.first, db.GetChannelReadState(entry.first.first, entry.first.second, &time));
            QCOMPARE(entry.second.second, time);
        }
        QVERIFY(states.at({kSn, 1}).first);
        QVERIFY(!states.at({"DEMO00000002", 1}).first);
        QVERIFY(!db.GetChannelReadStates(nullptr));
    }

    void theNewestMarkWins()
    {
        DBUnreadMessage db(dir->path());
        // Older marks inserted later must not hide newer ones, and a mark of the same second
        // inserted later is the newer one.
        QVERIFY(!db.InsertReadMessage(1, 100, false));
        clock.Advance(10);
        QVERIFY(!db.InsertReadMessage(1, 200, true));
        QVERIFY(db.IsMessageRead(1));
        QCOMPARE(db.GetReadMessageID(1), int64_t(200));
        QVERIFY(!db.InsertReadMessage(1, 300, false));  // same second
        QVERIFY(!db.IsMessageRead(1));
        QCOMPARE(db.GetReadMessageID(1), int64_t(300));
        QCOMPARE(CountRows("Message.db", "ReadMessage"), 3);  // nothing makes a row unique

        QVERIFY(!db.InsertChannelReadState(kSn, 1));
        clock.Advance(5);
        QVERIFY(!db.InsertDeviceReadMessage(kSn, 1, DBUnreadMessage::kDefaultAlarmId, true));
        int64_t time = 0;
        QVERIFY(db.GetChannelReadState(kSn, 1, &time));
        QCOMPARE(time, int64_t(1767225615));
        QVERIFY(!db.InsertDeviceReadMessage(kSn, 1, "alarm-1", true));
        QVERIFY(!db.InsertDeviceReadMessage(kSn, 1, "alarm-1", false));
        QVERIFY(!db.IsDeviceMessageRead(kSn, 1, "alarm-1", true));
    }

    void updatesOfTheMessageStore()
    {
        DBUnreadMessage db(dir->path());
        QVERIFY(!db.InsertReadMessage(2, 7, false));
        QVERIFY(!db.InsertReadMessage(2, 8, false));
        QVERIFY(!db.InsertReadMessage(1, 9, false));
        QVERIFY(!db.UpdateReadState(2, true));
        QVERIFY(db.IsMessageRead(2));
        QVERIFY(!db.IsMessageRead(1));
        QVERIFY(!db.UpdateReadMessage(1, 11, true));
        QVERIFY(db.IsMessageRead(1));
        QCOMPARE(db.GetReadMessageID(1), int64_t(11));
        QVERIFY(db.IsReadMessageExist(1));
        QVERIFY(!db.UpdateDeviceReadMessage(kSn, 1, "none", true));  // matches nothing: fine

        std::map<int64_t, bool> states{{42, true}};
        QVERIFY(!db.QueryReadStates(2, {}, &states));
        QVERIFY(db.QueryReadStates(2, {7, 8, 9}, &states));
        const std::map<int64_t, bool> expected{{7, true}, {8, true}, {9, false}};
        QVERIFY(states == expected);
    }

    void valuesThatLookLikeSqlAreStoredAsText_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("alarm");
        QTest::newRow("quote") << "O'Brien-CAM" << "a'1";
        QTest::newRow("statement") << "X'); DROP TABLE DeviceReadMessage;--" << "' OR '1'='1";
        QTest::newRow("percent and escapes") << "%s%d%n\\x00" << "\"double\"";
        QTest::newRow("non-ASCII") << QStringLiteral("摄像机-Ä") << QStringLiteral("告警");
    }
    void valuesThatLookLikeSqlAreStoredAsText()
    {
        QFETCH(QString, serial);
        QFETCH(QString, alarm);
        const std::string sn = serial.toStdString();
        const std::string id = alarm.toStdString();
        DBUnreadMessage db(dir->path());
        QVERIFY(!db.InsertChannelReadState(sn, 1));
        QVERIFY(!db.InsertDeviceReadMessage(sn, 1, id, false));
        QVERIFY(db.IsChannelReadStateExist(sn, 1));
        QVERIFY(db.IsDeviceReadMessageExist(sn, 1, id));
        QVERIFY(!db.IsDeviceReadMessageExist(sn + "x", 1, id));
        QVERIFY(!db.IsDeviceReadMessageExist("O", 1, id));
        QVERIFY(!db.UpdateDeviceReadMessage(sn, 1, id, true));
        QVERIFY(db.IsDeviceMessageRead(sn, 1, id, false));
        QVERIFY(!db.GetChannelReadState(sn, 1, nullptr));
        QCOMPARE(CountRows("MessageDevice.db", "DeviceReadMessage"), 2);
    }

    void marksSurviveARestart()
    {
        {
            DBUnreadMessage db(dir->path());
            QVERIFY(!db.InsertReadMessage(0, 5, true));
            QVERIFY(!db.InsertChannelReadState(kSn, 2));
        }
        DBUnreadMessage db(dir->path());
        QVERIFY(db.IsReadMessageExist(0));
        QVERIFY(db.IsChannelReadStateExist(kSn, 2));
        QVERIFY(!db.GetChannelReadState(kSn, 2, nullptr));
    }

    void thePurgeKeepsSevenDays_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<int>("left");
        QTest::newRow("604800 s old stays") << qint64(604800) << 1;
        QTest::newRow("604801 s old goes") << qint64(604801) << 0;
    }
    void thePurgeKeepsSevenDays()
    {
        QFETCH(qint64, age);
        QFETCH(int, left);
        {
            DBUnreadMessage db(dir->path());
            QVERIFY(!db.InsertReadMessage(1, 1, true));
            QVERIFY(!db.InsertChannelReadState(kSn, 1));
        }
        clock.Advance(age);
        DBUnreadMessage db(dir->path());  // purges at construction
        QCOMPARE(CountRows("Message.db", "ReadMessage"), left);
        QCOMPARE(CountRows("MessageDevice.db", "DeviceReadMessage"), left);
    }

    // A damaged database (not SQLite, or its schema overwritten) is set aside under a name of
    // its own and made again, once: the read marks start over and are kept from then on.
    void aDamagedDatabaseIsSetAsideAndMadeAgain_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("overwriteSchema");
        QTest::newRow("messages, not a database") << "Message.db" << false;
        QTest::newRow("device messages, not a database") << "MessageDevice.db" << false;
        QTest::newRow("messages, schema overwritten") << "Message.db" << true;
    }
    void aDamagedDatabaseIsSetAsideAndMadeAgain()
    {
        QFETCH(QString, file);
        QFETCH(bool, overwriteSchema);
        {
            DBUnreadMessage db(dir->path());
            QVERIFY(!db.InsertReadMessage(0, 5, true));
        }
        const QString path = dir->path() + QLatin1Char('/') + file;
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QByteArray bytes = damaged.readAll();
        if (overwriteSchema)
            bytes = bytes.left(100) + QByteArray(bytes.size() - 100, '\xA5');
        else
            bytes = QByteArray(4096, 'x');
        QVERIFY(damaged.seek(0));
        QCOMPARE(damaged.write(bytes), qint64(bytes.size()));
        QVERIFY(damaged.resize(bytes.size()));
        damaged.close();
        {
            DBUnreadMessage db(dir->path());
            QVERIFY(!db.InsertReadMessage(0, 6, false));
            QVERIFY(!db.InsertChannelReadState(kSn, 3));
            QCOMPARE(db.GetReadMessageID(0), int64_t(6));
        }
        const QStringList aside = QDir(dir->path()).entryList({file + QStringLiteral(".damaged-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(dir->path() + QLatin1Char('/') + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        // Once: the new file is used as it is from then on.
        DBUnreadMessage db(dir->path());
        QCOMPARE(db.GetReadMessageID(0), int64_t(6));
        QVERIFY(db.IsChannelReadStateExist(kSn, 3));
        QCOMPARE(QDir(dir->path()).entryList({file + QStringLiteral(".damaged-*")}, QDir::Files), aside);
    }

    void withoutADatabaseWritesFailAndReadsGiveDefaults()
    {
        // A file where the data folder belongs: nothing can be opened below it.
        const QString blocked = dir->path() + QStringLiteral("/Data");
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        DBUnreadMessage db(blocked);
        const WriteAnswers answers = RunEveryWrite(db);
        QCOMPARE(answers.messageFailed, kMessageWrites);
        QCOMPARE(answers.deviceFailed, kDeviceWrites);
        QVERIFY(db.IsMessageRead(1));
        QVERIFY(!db.IsReadMessageExist(1));
        QCOMPARE(db.GetReadMessageID(1), int64_t(-1));
        int64_t time = 5;
        QVERIFY(db.GetChannelReadState(kSn, 1, &time));
        QCOMPARE(time, int64_t(0));
        QVERIFY(!db.IsChannelReadStateExist(kSn, 1));
        std::map<int64_t, bool> states;
        QVERIFY(db.QueryReadStates(1, {1}, &states));
        QCOMPARE(states.at(1), false);
        std::map<std::pair<std::string, int>, std::pair<bool, int64_t>> channels;
        QVERIFY(!db.GetChannelReadStates(&channels));
        QVERIFY(channels.empty());
    }

    // Every write answers false when its statement ran, and true when it failed: only the
    // database that cannot be opened fails its writes; tables dropped under open connections
    // fail every write.
    void writesAnswerTrueExactlyWhenTheirStatementFailed()
    {
        {
            DBUnreadMessage db(dir->path());
            const WriteAnswers answers = RunEveryWrite(db);
            QCOMPARE(answers.messageFailed, QStringList());
            QCOMPARE(answers.deviceFailed, QStringList());
            QCOMPARE(CountRows("Message.db", "ReadMessage"), 1);
            QCOMPARE(CountRows("MessageDevice.db", "DeviceReadMessage"), 2);
        }
        {
            // A folder where MessageDevice.db belongs: Message.db opens, the device file does not.
            QTemporaryDir other;
            QVERIFY(QDir(other.path()).mkdir(QStringLiteral("MessageDevice.db")));
            DBUnreadMessage db(other.path());
            const WriteAnswers answers = RunEveryWrite(db);
            QCOMPARE(answers.messageFailed, QStringList());
            QCOMPARE(answers.deviceFailed, kDeviceWrites);
        }
        {
            DBUnreadMessage db(dir->path());
            for (const char* file : {"Message.db", "MessageDevice.db"}) {
                sqlite3* other = nullptr;
                const QByteArray path = QFile::encodeName(dir->path() + QLatin1Char('/') + QLatin1String(file));
                QCOMPARE(sqlite3_open(path.constData(), &other), SQLITE_OK);
                QCOMPARE(sqlite3_exec(other, "DROP TABLE IF EXISTS ReadMessage; DROP TABLE IF EXISTS DeviceReadMessage",
                                      nullptr, nullptr, nullptr),
                         SQLITE_OK);
                sqlite3_close(other);
            }
            const WriteAnswers answers = RunEveryWrite(db);
            QCOMPARE(answers.messageFailed, kMessageWrites);
            QCOMPARE(answers.deviceFailed, kDeviceWrites);
        }
    }
};

QTEST_GUILESS_MAIN(DBUnreadMessageTest)
#include "DBUnreadMessageTest.moc"
