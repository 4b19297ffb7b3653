#pragma once
// Read marks of one account that survive a restart: "Message.db" (table ReadMessage: read
// marks per message type and id) and "MessageDevice.db" (table DeviceReadMessage: read marks
// per device channel and alarm) in the account's data folder. Rows older than seven days go
// at start and then every hour.
//
// Nothing makes a row unique: every insert adds a mark, and the reads answer from the newest
// mark (latest time, then latest insert). A mark never written reads as read. The state of a
// channel as a whole is the row whose alarm id is "DefaultAlarmID". Every write answers true
// when its statement failed (no database, or SQLite refused it) and false when it ran; an
// update that matches no row runs. Every value is bound.
// Times are whole seconds since 1970 from AppClock.
//
// Threads: GUI thread only (the purge timer too). Writes hold their database's lock; the
// purge holds the message lock, then the device lock.
#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
class QTimer;

namespace vtl {
class DMutex;
}

class DBUnreadMessage : public QObject {
    Q_OBJECT
public:
    // Opens (and makes when missing) strDataDir + "/Message.db" and, when that worked,
    // strDataDir + "/MessageDevice.db", creates missing tables, purges old rows and starts
    // the hourly purge when both are open. A file found damaged is set aside and made again
    // (vtl::SqliteFile): its read marks start over. A database that cannot be opened makes its
    // writes answer true (failed), its existence tests false and its reads their defaults.
    explicit DBUnreadMessage(const QString& strDataDir, QObject* parent = nullptr);
    ~DBUnreadMessage() override;

    // The alarm id of a channel's own row.
    static const char kDefaultAlarmId[];  // "DefaultAlarmID"
    // Marks older than this go at every purge.
    static constexpr int64_t kKeepSeconds = 604800;
    static constexpr int kPurgeIntervalMs = 3600000;

    // Message.db. The writes answer true when they failed.
    bool InsertReadMessage(int iType, int64_t iId, bool bState);
    // State of the newest mark of the type; true when none exists.
    bool IsMessageRead(int iType);
    // Sets ID, State and time of every mark of the type.
    bool UpdateReadMessage(int iType, int64_t iId, bool bState);
    // Sets State and time of every mark of the type.
    bool UpdateReadState(int iType, bool bState);
    bool IsReadMessageExist(int iType);
    // ID of the newest mark of the type; -1 when none exists.
    int64_t GetReadMessageID(int iType);
    // For each id whether a mark of that type and id exists (false also when the query
    // fails). False for an empty list; otherwise *pStates is cleared and filled, true.
    bool QueryReadStates(int iType, const std::vector<int64_t>& vecIds, std::map<int64_t, bool>* pStates);

    // MessageDevice.db, one channel's own row. The writes answer true when they failed.
    bool InsertChannelReadState(const std::string& strDeviceSn, int iChannelNo);  // unread
    bool UpdateChannelReadState(const std::string& strDeviceSn, int iChannelNo, bool bState);
    bool IsChannelReadStateExist(const std::string& strDeviceSn, int iChannelNo);
    // State of the channel's newest row (true when none) and its time into *pTime (0 when none;
    // pTime may be null).
    bool GetChannelReadState(const std::string& strDeviceSn, int iChannelNo, int64_t* pTime);
    // Every channel's state at once, as GetChannelReadState answers it, by (serial, channel
    // number): (read, time). Channels without a row are absent. False (and *pStates empty) when
    // the database is not open or the query fails.
    bool GetChannelReadStates(std::map<std::pair<std::string, int>, std::pair<bool, int64_t>>* pStates);

    // MessageDevice.db, any alarm id. The writes answer true when they failed.
    bool InsertDeviceReadMessage(const std::string& strDeviceSn, int iChannelNo, const std::string& strAlarmId,
                                 bool bState);
    bool UpdateDeviceReadMessage(const std::string& strDeviceSn, int iChannelNo, const std::string& strAlarmId,
                                 bool bState);
    bool IsDeviceReadMessageExist(const std::string& strDeviceSn, int iChannelNo, const std::string& strAlarmId);
    // State of the newest matching row; bDefault when none matches.
    bool IsDeviceMessageRead(const std::string& strDeviceSn, int iChannelNo, const std::string& strAlarmId,
                             bool bDefault);

private Q_SLOTS:
    // The purge: drops marks older than kKeepSeconds from both databases.
    void OnTimeOut();

private:
    enum Database { kMessageDb = 0, kDeviceDb = 1 };

    // Runs a statement without values on one database: 0 on success, -1 on failure.
    int ExecuteSQL(const char* sql, int iDatabase);
    void CreateTables(int iDatabase);
    static bool Open(const QString& strPath, sqlite3** ppDb);
    static int64_t Now();

    vtl::DMutex* m_pMessageLock = nullptr;
    sqlite3* m_pMessageDb = nullptr;
    vtl::DMutex* m_pDeviceLock = nullptr;
    sqlite3* m_pDeviceDb = nullptr;
    QTimer* m_pPurgeTimer = nullptr;
};
