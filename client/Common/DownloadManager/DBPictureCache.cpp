/*
 * Maps picture addresses to file paths in a process-lifetime SQLite table. PictureDownloader
 * inserts a row once a file is committed and queries before fetching; a false answer from Query
 * sends it to the network.
 */
#include "Common/DownloadManager/DBPictureCache.h"

#include <QFile>
#include <sqlite3.h>

#include "Common/AppClock.h"
#include "vtl/DMutex.h"
#include "vtl/DPrintLog.h"
#include "vtl/SqliteStatement.h"

using vtl::SqliteStatement;

DBPictureCache::DBPictureCache()
{
    m_pLock = new vtl::DMutex();
    if (sqlite3_open(":memory:", &m_pDb) != SQLITE_OK) {
        VTL_LOG("DBPictureCache::DBPictureCache", 6, "cannot open the picture index: %s",
                m_pDb != nullptr ? sqlite3_errmsg(m_pDb) : "out of memory");
        // SQLite can hand back a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close(m_pDb);
        m_pDb = nullptr;
        return;
    }
    ExecuteSQL(
        "CREATE TABLE IF NOT EXISTS PictureCache \t\t(URL varchar(256) NOT NULL PRIMARY KEY, \t\t"
        "FILENAME varchar(256), \t\tTIMESTAMP sqlite_int64)");
}

DBPictureCache::~DBPictureCache()
{
    sqlite3_close(m_pDb);
    delete m_pLock;
}

int DBPictureCache::ExecuteSQL(const char* sql)
{
    return SqliteStatement::Exec(m_pDb, sql, "DBPictureCache::ExecuteSQL") ? 0 : -1;
}

bool DBPictureCache::Insert(const QString& strUrl, const QString& strFilePath)
{
    vtl::DMutexGuard guard(m_pLock);
    return SqliteStatement(m_pDb, "INSERT INTO PictureCache VALUES(?, ?, ?)", "DBPictureCache::Insert")
        .Bind(1, strUrl.toStdString())
        .Bind(2, strFilePath.toStdString())
        .Bind(3, AppClock::Instance().NowMs() / 1000)
        .Run();
}

bool DBPictureCache::Query(const QString& strUrl, QString* pFilePath)
{
    if (strUrl.isEmpty()) {
        return false;
    }
    SqliteStatement query(m_pDb, "SELECT FILENAME FROM PictureCache WHERE URL = ?", "DBPictureCache::Query");
    query.Bind(1, strUrl.toStdString());
    if (!query.NextRow()) {
        return false;
    }
    const QString strPath = QString::fromStdString(query.ColumnText(0));
    if (pFilePath != nullptr) {
        *pFilePath = strPath;
    }
    // The row outlives its file, which the downloader may remove to keep its folder within bounds.
    // A new fetch writes to the same name, derived from the address, so the old row becomes valid
    // again although its repeated insert fails.
    return QFile::exists(strPath);
}
