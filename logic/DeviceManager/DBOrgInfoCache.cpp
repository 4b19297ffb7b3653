/*
 * Keeps one cache time per department in an SQLite table per organisation and hands the whole set
 * back as a map. SetCacheTime makes the table and then goes through WriteCacheTime. The static
 * helpers use no member of this class, so the org-device cache can run them over its own
 * connection.
 */
#include "DeviceManager/DBOrgInfoCache.h"

#include <sqlite3.h>

#include "DeviceManager/CorpTableName.h"

namespace ZRLogic {

DBOrgInfoCache::DBOrgInfoCache(ZRLogicImpl* pImpl) : m_db(pImpl, "OrgInfoCache.db", "DBOrgInfoCache") {
    // The organisation cache attaches this file and writes both in one transaction, which is
    // atomic across the files only with the rollback journal.
    m_db.SetWriteAheadLog(false);
}

DBOrgInfoCache::~DBOrgInfoCache() = default;

std::string DBOrgInfoCache::CreateTableSql(const std::string& strTable) {
    return "CREATE TABLE IF NOT EXISTS " + strTable +
           " (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, DEPT_ID varchar(64) NOT NULL, CACHE_TIME "
           "varchar(64) "
           "NOT NULL)";
}

void DBOrgInfoCache::CreateTable(const std::string& strTable) {
    m_db.ExecSQL(CreateTableSql(strTable));
}

// Looks the department up first and then updates or inserts, because the table has no unique key
// on DEPT_ID that could settle it in one statement. The table must exist already, otherwise the
// SELECT fails to prepare and its code is returned.
int DBOrgInfoCache::WriteCacheTime(SqliteCacheFile& db, const std::string& strTable,
                                   const std::string& strDeptId, const std::string& strCacheTime) {
    // -1 stands for "no row yet"; ids of an AUTOINCREMENT key start at 1.
    int iRowId = -1;
    {
        SqliteStatement stmt;
        const int iRet = db.PrepareSQL("SELECT ID FROM " + strTable + " WHERE DEPT_ID = ?", stmt);
        if (iRet != SQLITE_OK) {
            return iRet;
        }
        stmt.Bind(1, strDeptId);
        // Should a department have several rows, the last one read is the one updated.
        while (stmt.Step() == SQLITE_ROW) {
            iRowId = stmt.ColumnInt(0);
        }
    }
    SqliteStatement stmt;
    std::string strSql;
    if (iRowId == -1) {
        strSql = "INSERT INTO " + strTable + " (DEPT_ID, CACHE_TIME) VALUES(?, ?)";
        const int iRet = db.PrepareSQL(strSql, stmt);
        if (iRet != SQLITE_OK) {
            return iRet;
        }
        stmt.Bind(1, strDeptId);
        stmt.Bind(2, strCacheTime);
    } else {
        strSql = "UPDATE " + strTable + " SET CACHE_TIME=? WHERE ID=?";
        const int iRet = db.PrepareSQL(strSql, stmt);
        if (iRet != SQLITE_OK) {
            return iRet;
        }
        stmt.Bind(1, strCacheTime);
        stmt.Bind(2, iRowId);
    }
    return db.StepDone(stmt, strSql);
}

void DBOrgInfoCache::SetCacheTime(std::string strCorpId, std::string strDeptId, std::string strCacheTime) {
    const std::string strTable = CorpTableName(strCorpId);
    // Has to come first: WriteCacheTime does not create the table.
    CreateTable(strTable);
    WriteCacheTime(m_db, strTable, strDeptId, strCacheTime);
}

void DBOrgInfoCache::GetCacheTimes(std::string strCorpId, std::map<std::string, std::string>* pMapTimes) {
    SqliteStatement stmt;
    // No table yet: the statement fails to prepare and the map stays empty.
    if (m_db.PrepareSQL("SELECT DEPT_ID, CACHE_TIME FROM " + CorpTableName(strCorpId) + " WHERE 1=1", stmt) !=
        SQLITE_OK) {
        return;
    }
    while (stmt.Step() == SQLITE_ROW) {
        // Entries already in the map stay, unless a row read here has the same department id.
        if (pMapTimes) {
            (*pMapTimes)[stmt.ColumnText(0)] = stmt.ColumnText(1);
        }
    }
}

void DBOrgInfoCache::DropCorpTable(std::string strCorpId) {
    m_db.ExecSQL("DROP TABLE IF EXISTS " + CorpTableName(strCorpId));
}

}  // namespace ZRLogic
