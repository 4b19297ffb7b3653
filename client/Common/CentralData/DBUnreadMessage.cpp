/*
 * Stores and answers read marks through two SQLite connections, one for message types and one for
 * device channels and their alarms. The constructor opens them in turn, and a failure at either
 * one ends the set-up before the timer exists. A write takes its database's lock, stamps the row
 * with the current second and returns the negated result of Run, while the reads take no lock. The
 * single-channel methods work on the same table as the alarm methods, under a fixed alarm id, and
 * GetChannelReadStates collects those rows for all channels in one query.
 */
#include "Common/CentralData/DBUnreadMessage.h"

#include <QFile>
#include <QTimer>
#include <sqlite3.h>

#include "Common/AppClock.h"
#include "vtl/DMutex.h"
#include "vtl/DPrintLog.h"
#include "vtl/SqliteFile.h"
#include "vtl/SqliteStatement.h"

using vtl::SqliteStatement;

// This text is part of the stored rows: with another value here, channel rows already in the file
// would no longer be found.
const char DBUnreadMessage::kDefaultAlarmId[] = "DefaultAlarmID";

namespace {

// IF NOT EXISTS lets this run at every start over a filled file. No column is a primary key, so
// SQLite numbers the rows with its hidden rowid, which the newest-first reads use to break ties.
const char kCreateMessageTable[] =
    "CREATE TABLE IF NOT EXISTS ReadMessage \t\t(Type int NOT NULL, \t\tID sqlite_int64 NOT NULL, \t\t"
    "State int NOT NULL, \t\tDateTime sqlite_int64 NOT NULL)";
const char kCreateDeviceTable[] =
    "CREATE TABLE IF NOT EXISTS DeviceReadMessage \t\t(DeviceSn varchar(256) NOT NULL, \t\t"
    "ChannelNo int NOT NULL, \t\tAlarmID varchar(256) NOT NULL, \t\tAlarmState int NOT NULL,\t\t"
    "AlarmTime sqlite_int64 NOT NULL)";

// The newest mark first: latest time, then latest insert.
#define NEWEST " ORDER BY DateTime DESC, rowid DESC LIMIT 1"
// Times have one-second steps, so two marks made within the same second tie and the higher rowid
// decides.
#define NEWEST_ALARM " ORDER BY AlarmTime DESC, rowid DESC LIMIT 1"
// Adjacent literals are joined into one SQL text, so each piece begins with its own space. The
// placeholders stand for serial, channel and alarm id in that order: numbers 1 to 3 in the
// SELECTs, but 3 to 5 in the UPDATE, where two SET values come before them.
#define DEVICE_ROW " WHERE DeviceSn = ? AND ChannelNo = ? AND AlarmID = ?"

// The reads compare the stored state with 1, so a set flag has to be stored as exactly 1.
int64_t Flag(bool b)
{
    return b ? 1 : 0;
}

}  // namespace

DBUnreadMessage::DBUnreadMessage(const QString& strDataDir, QObject* parent) : QObject(parent)
{
    m_pMessageLock = new vtl::DMutex();
    if (!Open(strDataDir + QStringLiteral("/Message.db"), &m_pMessageDb)) {
        return;
    }
    CreateTables(kMessageDb);
    m_pDeviceLock = new vtl::DMutex();
    if (!Open(strDataDir + QStringLiteral("/MessageDevice.db"), &m_pDeviceDb)) {
        return;
    }
    CreateTables(kDeviceDb);
    m_pPurgeTimer = new QTimer(this);
    m_pPurgeTimer->setInterval(kPurgeIntervalMs);
    connect(m_pPurgeTimer, &QTimer::timeout, this, &DBUnreadMessage::OnTimeOut);
    m_pPurgeTimer->start();
    // The timer first fires a full interval after its start; this direct call removes the marks
    // that grew too old while the program was not running.
    OnTimeOut();
}

DBUnreadMessage::~DBUnreadMessage()
{
    // sqlite3_close and delete both accept null, so a constructor that returned early needs no
    // special case here.
    sqlite3_close(m_pMessageDb);
    sqlite3_close(m_pDeviceDb);
    delete m_pMessageLock;
    delete m_pDeviceLock;
}

bool DBUnreadMessage::Open(const QString& strPath, sqlite3** ppDb)
{
    // A damaged file is set aside and made again (read marks start over), logged.
    sqlite3* db = vtl::SqliteFile::Open(QFile::encodeName(strPath).toStdString(), "DBUnreadMessage::Open");
    // On failure *ppDb is left untouched, so the member passed in keeps its null.
    if (!db)
        return false;
    *ppDb = db;
    return true;
}

int64_t DBUnreadMessage::Now()
{
    // Integer division drops the milliseconds: 1700000000999 becomes 1700000000.
    return AppClock::Instance().NowMs() / 1000;
}

int DBUnreadMessage::ExecuteSQL(const char* sql, int iDatabase)
{
    // Any value other than kMessageDb selects the device database.
    sqlite3* db = (iDatabase == kMessageDb) ? m_pMessageDb : m_pDeviceDb;
    return SqliteStatement::Exec(db, sql, "DBUnreadMessage::ExecuteSQL") ? 0 : -1;
}

void DBUnreadMessage::CreateTables(int iDatabase)
{
    ExecuteSQL(iDatabase == kMessageDb ? kCreateMessageTable : kCreateDeviceTable, iDatabase);
}

void DBUnreadMessage::OnTimeOut()
{
    vtl::DMutexGuard messageGuard(m_pMessageLock);
    // One limit serves both tables. With Now() at 1700604800 it is 1700000000: a mark from
    // 1699999999 goes, one from exactly 1700000000 stays. Updates renew the time, so an updated
    // mark lives another seven days from then.
    const int64_t limit = Now() - kKeepSeconds;
    SqliteStatement(m_pMessageDb, "DELETE FROM ReadMessage WHERE DateTime < ?", "DBUnreadMessage::OnTimeOut")
        .Bind(1, limit)
        .Run();
    vtl::DMutexGuard deviceGuard(m_pDeviceLock);
    SqliteStatement(m_pDeviceDb, "DELETE FROM DeviceReadMessage WHERE AlarmTime < ?", "DBUnreadMessage::OnTimeOut")
        .Bind(1, limit)
        .Run();
}

bool DBUnreadMessage::InsertReadMessage(int iType, int64_t iId, bool bState)
{
    vtl::DMutexGuard guard(m_pMessageLock);
    return !SqliteStatement(m_pMessageDb, "INSERT INTO ReadMessage (Type, ID, State, DateTime) VALUES(?, ?, ?, ?)",
                            "DBUnreadMessage::InsertReadMessage")
        .Bind(1, iType)
        .Bind(2, iId)
        .Bind(3, Flag(bState))
        .Bind(4, Now())
        .Run();
}

bool DBUnreadMessage::IsMessageRead(int iType)
{
    SqliteStatement query(m_pMessageDb, "SELECT State FROM ReadMessage WHERE Type = ?" NEWEST,
                          "DBUnreadMessage::IsMessageRead");
    query.Bind(1, iType);
    // A missing row and a stored 1 give the same answer; IsReadMessageExist tells them apart.
    return query.NextRow() ? query.ColumnInt64(0) == 1 : true;
}

// The WHERE clause names only the type, so all its rows end up with the same id. If type 2 has
// marks for ids 5 and 7 and this is called with 9, both rows become 9, and QueryReadStates no
// longer finds 5 or 7.
bool DBUnreadMessage::UpdateReadMessage(int iType, int64_t iId, bool bState)
{
    vtl::DMutexGuard guard(m_pMessageLock);
    return !SqliteStatement(m_pMessageDb, "UPDATE ReadMessage SET ID = ?, State = ?, DateTime = ? WHERE Type = ?",
                            "DBUnreadMessage::UpdateReadMessage")
        .Bind(1, iId)
        .Bind(2, Flag(bState))
        .Bind(3, Now())
        .Bind(4, iType)
        .Run();
}

// The ids stay as they are, but all rows of the type now share one time. The newest row is then
// the one with the highest rowid, which can change what GetReadMessageID answers.
bool DBUnreadMessage::UpdateReadState(int iType, bool bState)
{
    vtl::DMutexGuard guard(m_pMessageLock);
    return !SqliteStatement(m_pMessageDb, "UPDATE ReadMessage SET State = ?, DateTime = ? WHERE Type = ?",
                            "DBUnreadMessage::UpdateReadState")
        .Bind(1, Flag(bState))
        .Bind(2, Now())
        .Bind(3, iType)
        .Run();
}

bool DBUnreadMessage::IsReadMessageExist(int iType)
{
    SqliteStatement query(m_pMessageDb, "SELECT State FROM ReadMessage WHERE Type = ? LIMIT 1",
                          "DBUnreadMessage::IsReadMessageExist");
    query.Bind(1, iType);
    // The selected column is not looked at; getting a row at all is the answer, whatever its
    // state.
    return query.NextRow();
}

int64_t DBUnreadMessage::GetReadMessageID(int iType)
{
    SqliteStatement query(m_pMessageDb, "SELECT ID FROM ReadMessage WHERE Type = ?" NEWEST,
                          "DBUnreadMessage::GetReadMessageID");
    query.Bind(1, iType);
    return query.NextRow() ? query.ColumnInt64(0) : -1;
}

bool DBUnreadMessage::QueryReadStates(int iType, const std::vector<int64_t>& vecIds,
                                      std::map<int64_t, bool>* pStates)
{
    if (vecIds.empty() || pStates == nullptr) {
        return false;
    }
    // The map is cleared only after the argument check, so a call that answers false leaves the
    // caller's old content in place.
    pStates->clear();
    for (int64_t iId : vecIds) {
        // One query runs per id. The map receives whether a row exists and not its State, so a
        // mark stored with state 0 also gives true. An id listed twice just sets the same entry
        // again.
        SqliteStatement query(m_pMessageDb, "SELECT State FROM ReadMessage WHERE Type = ? AND ID = ? LIMIT 1",
                              "DBUnreadMessage::QueryReadStates");
        query.Bind(1, iType).Bind(2, iId);
        (*pStates)[iId] = query.NextRow();
    }
    return true;
}

bool DBUnreadMessage::InsertChannelReadState(const std::string& strDeviceSn, int iChannelNo)
{
    // This adds a row even if the channel has one already, and being the latest it normally
    // decides what GetChannelReadState answers.
    return InsertDeviceReadMessage(strDeviceSn, iChannelNo, kDefaultAlarmId, false);
}

bool DBUnreadMessage::UpdateChannelReadState(const std::string& strDeviceSn, int iChannelNo, bool bState)
{
    // Changes existing rows only. For a channel without a row it stores nothing and still answers
    // false, so IsChannelReadStateExist has to be asked first to choose between insert and update.
    return UpdateDeviceReadMessage(strDeviceSn, iChannelNo, kDefaultAlarmId, bState);
}

bool DBUnreadMessage::IsChannelReadStateExist(const std::string& strDeviceSn, int iChannelNo)
{
    return IsDeviceReadMessageExist(strDeviceSn, iChannelNo, kDefaultAlarmId);
}

bool DBUnreadMessage::GetChannelReadState(const std::string& strDeviceSn, int iChannelNo, int64_t* pTime)
{
    SqliteStatement query(m_pDeviceDb, "SELECT AlarmState, AlarmTime FROM DeviceReadMessage" DEVICE_ROW NEWEST_ALARM,
                          "DBUnreadMessage::GetChannelReadState");
    query.Bind(1, strDeviceSn).Bind(2, iChannelNo).Bind(3, std::string(kDefaultAlarmId));
    // The result is kept because both the time and the state come from this one row; a second
    // NextRow would move past it.
    const bool bRow = query.NextRow();
    if (pTime != nullptr) {
        *pTime = bRow ? query.ColumnInt64(1) : 0;
    }
    return bRow ? query.ColumnInt64(0) == 1 : true;
}

bool DBUnreadMessage::GetChannelReadStates(std::map<std::pair<std::string, int>, std::pair<bool, int64_t>>* pStates)
{
    if (pStates == nullptr)
        return false;
    pStates->clear();
    // Sorting by serial and channel puts the rows of a channel next to each other, newest first.
    // If channel 1 has rows of times 200 and 100, the row of time 200 arrives first and the other
    // finds its key taken.
    SqliteStatement query(m_pDeviceDb,
                          "SELECT DeviceSn, ChannelNo, AlarmState, AlarmTime FROM DeviceReadMessage WHERE AlarmID = ?"
                          " ORDER BY DeviceSn, ChannelNo, AlarmTime DESC, rowid DESC",
                          "DBUnreadMessage::GetChannelReadStates");
    query.Bind(1, std::string(kDefaultAlarmId));
    while (query.NextRow()) {
        // The first row of a channel is its newest; emplace keeps it.
        pStates->emplace(std::make_pair(query.ColumnText(0), static_cast<int>(query.ColumnInt64(1))),
                         std::make_pair(query.ColumnInt64(2) == 1, query.ColumnInt64(3)));
    }
    // NextRow ends the loop both after the last row and on an error. Only Failed tells the two
    // apart, and clearing the map keeps a partial result from passing as complete.
    if (query.Failed()) {
        pStates->clear();
        return false;
    }
    return true;
}

bool DBUnreadMessage::InsertDeviceReadMessage(const std::string& strDeviceSn, int iChannelNo,
                                              const std::string& strAlarmId, bool bState)
{
    vtl::DMutexGuard guard(m_pDeviceLock);
    return !SqliteStatement(m_pDeviceDb,
                            "INSERT INTO DeviceReadMessage (DeviceSn, ChannelNo, AlarmID, AlarmState, AlarmTime) "
                            "VALUES(?, ?, ?, ?, ?)",
                            "DBUnreadMessage::InsertDeviceReadMessage")
        .Bind(1, strDeviceSn)
        .Bind(2, iChannelNo)
        .Bind(3, strAlarmId)
        .Bind(4, Flag(bState))
        .Bind(5, Now())
        .Run();
}

// All rows with this serial, channel and alarm id get the same state and time, so older duplicates
// cannot contradict the newest one afterwards.
bool DBUnreadMessage::UpdateDeviceReadMessage(const std::string& strDeviceSn, int iChannelNo,
                                              const std::string& strAlarmId, bool bState)
{
    vtl::DMutexGuard guard(m_pDeviceLock);
    return !SqliteStatement(m_pDeviceDb, "UPDATE DeviceReadMessage SET AlarmState = ?, AlarmTime = ?" DEVICE_ROW,
                            "DBUnreadMessage::UpdateDeviceReadMessage")
        .Bind(1, Flag(bState))
        .Bind(2, Now())
        .Bind(3, strDeviceSn)
        .Bind(4, iChannelNo)
        .Bind(5, strAlarmId)
        .Run();
}

bool DBUnreadMessage::IsDeviceReadMessageExist(const std::string& strDeviceSn, int iChannelNo,
                                               const std::string& strAlarmId)
{
    SqliteStatement query(m_pDeviceDb, "SELECT AlarmState FROM DeviceReadMessage" DEVICE_ROW " LIMIT 1",
                          "DBUnreadMessage::IsDeviceReadMessageExist");
    query.Bind(1, strDeviceSn).Bind(2, iChannelNo).Bind(3, strAlarmId);
    return query.NextRow();
}

bool DBUnreadMessage::IsDeviceMessageRead(const std::string& strDeviceSn, int iChannelNo,
                                          const std::string& strAlarmId, bool bDefault)
{
    SqliteStatement query(m_pDeviceDb, "SELECT AlarmState FROM DeviceReadMessage" DEVICE_ROW NEWEST_ALARM,
                          "DBUnreadMessage::IsDeviceMessageRead");
    query.Bind(1, strDeviceSn).Bind(2, iChannelNo).Bind(3, strAlarmId);
    // Unlike IsMessageRead, the caller chooses the answer for an alarm without a row.
    return query.NextRow() ? query.ColumnInt64(0) == 1 : bDefault;
}
