/*
 * Caches which device channels a department holds, with an auth text for each, in one table per
 * organisation. GetDeptDevices reads a department; SetDeptsDevices writes whole departments,
 * attaching the second cache file to the same connection and replacing rows and cache time in one
 * transaction, so that neither changes without the other. ClearDeptAuth and SetDevAuth change rows
 * alone and leave the cache time as it is. m_setCreated and m_bInfoAttached describe the open
 * connection and must be dropped when it is replaced, which the open hook does.
 */
#include "DeviceManager/DBOrgDevCache.h"

#include <sqlite3.h>

#include <utility>

#include "DeviceManager/CorpTableName.h"
#include "DeviceManager/DBOrgInfoCache.h"
#include "vtl/DPrintLog.h"

namespace ZRLogic {

namespace {

// Schema name under which "OrgInfoCache.db" is attached for department writes.
const char kInfoSchema[] = "orginfo";
const char kInfoFileName[] = "OrgInfoCache.db";

}  // namespace

DBOrgDevCache::DBOrgDevCache(ZRLogicImpl* pImpl) : m_db(pImpl, "OrgDevCache.db", "DBOrgDevCache") {
    // A department's rows here and its cache time in the attached OrgInfoCache.db change in
    // one transaction: that is atomic across the two files only with the rollback journal.
    m_db.SetWriteAheadLog(false);
    // A file made again has neither the tables nor the attached file of the one before, nor
    // the rows whose cache times OrgInfoCache.db still holds: those go too.
    m_db.SetOpenHook([this](bool bMadeAgain) {
        m_setCreated.clear();
        // Cleared before ForgetCacheTimes, which attaches the file itself and would otherwise take
        // it as attached to the new connection.
        m_bInfoAttached = false;
        if (bMadeAgain) {
            ForgetCacheTimes();
        }
    });
}

void DBOrgDevCache::ForgetCacheTimes() {
    if (!AttachInfoFile()) {
        VTL_LOG("ZRLogic::DBOrgDevCache::ForgetCacheTimes", 6, "%s",
                "the cache times cannot be reached: the departments' rows are asked for again when read");
        return;
    }
    std::vector<std::string> tables;
    {
        // The names are collected and the SELECT is finalised by this scope before the first DROP,
        // as SQLite refuses to drop a table while a read is active. The filter leaves out
        // sqlite_sequence, which comes with AUTOINCREMENT and cannot be dropped.
        SqliteStatement stmt;
        if (m_db.PrepareSQL(std::string("SELECT name FROM ") + kInfoSchema +
                                ".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'",
                            stmt) != SQLITE_OK) {
            return;
        }
        while (stmt.Step() == SQLITE_ROW) {
            tables.push_back(stmt.ColumnText(0));
        }
    }
    for (const std::string& table : tables) {
        m_db.ExecSQL(std::string("DROP TABLE IF EXISTS ") + kInfoSchema + "." + QuoteSqlIdentifier(table));
    }
    VTL_LOG("ZRLogic::DBOrgDevCache::ForgetCacheTimes", 4, "the cache times of %d organisations forgotten",
            static_cast<int>(tables.size()));
}

// The set answers for tables already made sure of on this connection, the schema query for others
// in the file. The bare name is bound, as sqlite_master holds names without their quotes. A query
// that fails counts as no table.
bool DBOrgDevCache::HasTable(const std::string& strCorpId) {
    const std::string strBare = CorpTableBareName(strCorpId);
    if (m_setCreated.count(strBare) != 0) {
        return true;
    }
    SqliteStatement stmt;
    if (m_db.PrepareSQL("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", stmt) != SQLITE_OK) {
        return false;
    }
    stmt.Bind(1, strBare);
    return m_db.Note(stmt.Step()) == SQLITE_ROW;
}

DBOrgDevCache::~DBOrgDevCache() = default;

void DBOrgDevCache::CreateTable(const std::string& strCorpId) {
    const std::string strBare = CorpTableBareName(strCorpId);
    if (m_setCreated.count(strBare) != 0) {
        return;
    }
    const std::string strTable = QuoteSqlIdentifier(strBare);
    int iRet = m_db.ExecSQL(
        "CREATE TABLE IF NOT EXISTS " + strTable +
        " (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, DEPT_ID varchar(64) NOT NULL, SN varchar(64) NOT "
        "NULL, CNO INTEGER NOT NULL, AUTH varchar(1024) NOT NULL)");
    // Look-ups go by department (and serial and number); the index keeps them off a full scan.
    if (iRet == SQLITE_OK) {
        iRet = m_db.ExecSQL("CREATE INDEX IF NOT EXISTS " + QuoteSqlIdentifier(strBare + "_IDX") + " ON " +
                            strTable + " (DEPT_ID, SN, CNO)");
    }
    // Remembered only once table and index both exist, so a failed attempt is made again by the
    // next call.
    if (iRet == SQLITE_OK) {
        m_setCreated.insert(strBare);
    }
}

// False means the rows are not known; true with nothing added means the table holds no rows for
// the department. Rows are added to *pMapDevices without clearing it, so it can gather several
// departments, a later row replacing an equal serial and channel number. After a failed read it
// may hold part of the rows.
bool DBOrgDevCache::GetDeptDevices(std::string strCorpId, std::string strDeptId,
                                   std::map<std::string, std::map<int, std::string>>* pMapDevices) {
    // A department is cached with its organisation's table: without it (a file made again, or
    // gone) its rows are lost, whatever cache time OrgInfoCache.db holds.
    const bool bHadTable = HasTable(strCorpId);
    CreateTable(strCorpId);
    if (!bHadTable) {
        VTL_LOG("ZRLogic::DBOrgDevCache::GetDeptDevices", 6, "%s",
                "the organisation has no rows in the cache");
        return false;
    }
    // A rebuild asks this for every department in turn: the statement is prepared once.
    SqliteStatement* pStmt =
        m_db.CachedSQL("SELECT SN, CNO, AUTH FROM " + CorpTableName(strCorpId) + " WHERE DEPT_ID = ?");
    if (!pStmt) {
        return false;
    }
    pStmt->Bind(1, strDeptId);
    int iRet;
    while ((iRet = pStmt->Step()) == SQLITE_ROW) {
        if (pMapDevices) {
            (*pMapDevices)[pStmt->ColumnText(0)][pStmt->ColumnInt(1)] = pStmt->ColumnText(2);
        }
    }
    pStmt->Reset();
    if (iRet != SQLITE_DONE) {
        VTL_LOG("ZRLogic::DBOrgDevCache::GetDeptDevices", 6, "ret[%d]: the department's rows cannot be read",
                m_db.Note(iRet));
        return false;
    }
    return true;
}

void DBOrgDevCache::ClearDeptAuth(std::string strCorpId, std::string strDeptId) {
    CreateTable(strCorpId);
    const std::string strSql = "DELETE FROM " + CorpTableName(strCorpId) + " WHERE DEPT_ID=?";
    SqliteStatement stmt;
    if (m_db.PrepareSQL(strSql, stmt) == SQLITE_OK) {
        stmt.Bind(1, strDeptId);
        m_db.StepDone(stmt, strSql);
    }
}

void DBOrgDevCache::SetDevAuth(std::string strCorpId, std::string strDeptId, std::string strDeviceId,
                               int iChannelId, std::string strAuth) {
    CreateTable(strCorpId);
    const std::string strTable = CorpTableName(strCorpId);
    // The table declares no unique key, so finding the row and updating it in place of a second
    // insert is what keeps one row per department, serial and channel.
    int iRowId = -1;
    {
        // The scope finalises the lookup before the write below is prepared.
        SqliteStatement stmt;
        if (m_db.PrepareSQL("SELECT ID FROM " + strTable + " WHERE DEPT_ID = ? AND SN = ? AND CNO = ?",
                            stmt) != SQLITE_OK) {
            return;
        }
        stmt.Bind(1, strDeptId);
        stmt.Bind(2, strDeviceId);
        stmt.Bind(3, iChannelId);
        while (stmt.Step() == SQLITE_ROW) {
            iRowId = stmt.ColumnInt(0);
        }
    }
    SqliteStatement stmt;
    std::string strSql;
    if (iRowId == -1) {
        strSql = "INSERT INTO " + strTable + " (DEPT_ID, SN, CNO, AUTH) VALUES(?, ?, ?, ?)";
        if (m_db.PrepareSQL(strSql, stmt) != SQLITE_OK) {
            return;
        }
        stmt.Bind(1, strDeptId);
        stmt.Bind(2, strDeviceId);
        stmt.Bind(3, iChannelId);
        stmt.Bind(4, strAuth);
    } else {
        strSql = "UPDATE " + strTable + " SET AUTH=? WHERE ID=?";
        if (m_db.PrepareSQL(strSql, stmt) != SQLITE_OK) {
            return;
        }
        stmt.Bind(1, strAuth);
        stmt.Bind(2, iRowId);
    }
    m_db.StepDone(stmt, strSql);
}

bool DBOrgDevCache::AttachInfoFile() {
    if (m_bInfoAttached) {
        return true;
    }
    // The info file lies beside this one (an open cache never moves to another folder).
    const std::string& strPath = m_db.GetDbPath();
    // Keeps the folder with its slash: "/data/OrgDevCache.db" has the last one at 5, so the first
    // 6 characters give "/data/" and the result is "/data/OrgInfoCache.db". A path without a slash
    // gives the file name alone.
    const size_t iSlash = strPath.rfind('/');
    const std::string strInfoPath =
        (iSlash == std::string::npos ? std::string() : strPath.substr(0, iSlash + 1)) + kInfoFileName;
    const std::string strSql = std::string("ATTACH DATABASE ? AS ") + kInfoSchema;
    SqliteStatement stmt;
    if (m_db.PrepareSQL(strSql, stmt) != SQLITE_OK) {
        return false;
    }
    // Bound, so a quote in the folder name needs no escaping.
    stmt.Bind(1, strInfoPath);
    m_bInfoAttached = (m_db.StepDone(stmt, strSql) == SQLITE_OK);
    if (m_bInfoAttached) {
        // Rollback journal (see the constructor), fewer syncs as for every cache file.
        m_db.ExecSQL(std::string("PRAGMA ") + kInfoSchema + ".journal_mode=DELETE");
        m_db.ExecSQL(std::string("PRAGMA ") + kInfoSchema + ".synchronous=NORMAL");
    }
    return m_bInfoAttached;
}

// Replaces one department: old rows out, new rows in, cache time last. It opens no transaction and
// must run in the caller's, which rolls back on any result but SQLITE_OK; otherwise a failure
// after the DELETE would lose the old rows.
int DBOrgDevCache::WriteDept(const std::string& strCorpId, const std::string& strInfoTable,
                             const DeptCacheWrite_t& dept) {
    const std::string strTable = CorpTableName(strCorpId);
    {
        const std::string strSql = "DELETE FROM " + strTable + " WHERE DEPT_ID=?";
        SqliteStatement* pStmt = m_db.CachedSQL(strSql);
        if (!pStmt) {
            return -1;
        }
        pStmt->Bind(1, dept.strDeptId);
        const int iRet = m_db.StepDone(*pStmt, strSql);
        pStmt->Reset();
        if (iRet != SQLITE_OK) {
            return iRet;
        }
    }
    // One row per (serial, channel number); a later entry replaces an earlier one.
    std::map<std::pair<std::string, int>, const std::string*> mapRows;
    // The map points at texts in dept.vecRows, which stays unchanged until the inserts are done.
    // Entries (S1, 0, "a") and (S1, 0, "b") leave one row with "b".
    for (const DeptChannelAuth_t& row : dept.vecRows) {
        mapRows[std::make_pair(row.strDeviceId, row.iChannelId)] = &row.strAuth;
    }
    const std::string strSql = "INSERT INTO " + strTable + " (DEPT_ID, SN, CNO, AUTH) VALUES(?, ?, ?, ?)";
    SqliteStatement* pStmt = m_db.CachedSQL(strSql);
    if (!pStmt) {
        return -1;
    }
    for (const auto& kv : mapRows) {
        // SQLite takes no new bindings on a stepped statement until it is reset.
        pStmt->Reset();
        pStmt->Bind(1, dept.strDeptId);
        pStmt->Bind(2, kv.first.first);
        pStmt->Bind(3, kv.first.second);
        pStmt->Bind(4, *kv.second);
        const int iRet = m_db.StepDone(*pStmt, strSql);
        if (iRet != SQLITE_OK) {
            pStmt->Reset();
            return iRet;
        }
    }
    pStmt->Reset();
    return DBOrgInfoCache::WriteCacheTime(m_db, strInfoTable, dept.strDeptId, dept.strCacheTime);
}

int DBOrgDevCache::SetDeptDevices(std::string strCorpId, std::string strDeptId,
                                  const std::vector<DeptChannelAuth_t>& vecRows, std::string strCacheTime) {
    std::vector<DeptCacheWrite_t> vecDepts(1);
    vecDepts[0].strDeptId = std::move(strDeptId);
    vecDepts[0].vecRows = vecRows;
    vecDepts[0].strCacheTime = std::move(strCacheTime);
    return SetDeptsDevices(strCorpId, vecDepts);
}

int DBOrgDevCache::SetDeptsDevices(const std::string& strCorpId,
                                   const std::vector<DeptCacheWrite_t>& vecDepts) {
    if (!m_db.GetSqlite()) {
        VTL_LOG("ZRLogic::DBOrgDevCache::SetDeptDevices", 6, "%s", "impossible error");
        return -1;
    }
    if (vecDepts.empty()) {
        return 0;
    }
    // Must come before BEGIN: SQLite does not change journal_mode or synchronous inside a
    // transaction.
    if (!AttachInfoFile()) {
        return -1;
    }
    // IMMEDIATE claims the write lock of both files at the start, not halfway through the writes.
    int iRet = m_db.ExecSQL("BEGIN IMMEDIATE");
    if (iRet != SQLITE_OK) {
        return iRet;
    }
    CreateTable(strCorpId);
    // The info file has its own connection too, which may have dropped the table: it is
    // made again in every transaction.
    const std::string strInfoTable = std::string(kInfoSchema) + "." + CorpTableName(strCorpId);
    iRet = m_db.ExecSQL(DBOrgInfoCache::CreateTableSql(strInfoTable));
    // The first department that fails ends the loop, and none of the batch is kept.
    for (size_t i = 0; iRet == SQLITE_OK && i < vecDepts.size(); ++i) {
        iRet = WriteDept(strCorpId, strInfoTable, vecDepts[i]);
    }
    if (iRet == SQLITE_OK) {
        iRet = m_db.ExecSQL("COMMIT");
    }
    if (iRet != SQLITE_OK) {
        // The message is read before ROLLBACK, whose own result would replace it.
        sqlite3* pDb = m_db.GetSqlite();
        VTL_LOG("ZRLogic::DBOrgDevCache::SetDeptDevices", 6, "ret[%d], errmsg[%s]", iRet,
                pDb ? sqlite3_errmsg(pDb) : "");
        m_db.ExecSQL("ROLLBACK");
        // The rollback may have taken back the table made in the transaction.
        m_setCreated.erase(CorpTableBareName(strCorpId));
    }
    return iRet;
}

void DBOrgDevCache::DropCorpTable(std::string strCorpId) {
    // Forgotten whether or not the drop succeeds: the next CreateTable then runs its IF NOT EXISTS
    // statements, which change nothing if the table is still there.
    m_setCreated.erase(CorpTableBareName(strCorpId));
    m_db.ExecSQL("DROP TABLE IF EXISTS " + CorpTableName(strCorpId));
}

}  // namespace ZRLogic
