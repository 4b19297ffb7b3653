#pragma once
// The picture index: which address went to which cache file, for the rest of the process.
// An SQLite database held in memory (table PictureCache: URL primary key, FILENAME,
// TIMESTAMP); every value is bound.
//
// Threads: made, used and deleted on the picture downloader's worker thread. The lock guards
// inserts; queries take none.
#include <QObject>
#include <QString>

struct sqlite3;

namespace vtl {
class DMutex;
}

class DBPictureCache : public QObject {
public:
    // Opens ":memory:" and creates the table. When that fails every Query answers false and
    // every Insert fails with a log line.
    DBPictureCache();
    ~DBPictureCache() override;

    // True when the row was inserted; a second insert of the same address fails (logged) and
    // leaves the first row.
    bool Insert(const QString& strUrl, const QString& strFilePath);
    // True when a row exists for strUrl and its file exists on disk. *pFilePath receives the
    // stored path whenever a row exists. An empty address answers false at once.
    bool Query(const QString& strUrl, QString* pFilePath);
    // Runs a statement without values: 0 on success, -1 on failure.
    int ExecuteSQL(const char* sql);

private:
    vtl::DMutex* m_pLock = nullptr;
    sqlite3* m_pDb = nullptr;
};
