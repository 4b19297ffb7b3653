/*
 * Keeps settings and channel JSON in SQLite rows, one per device or per device and channel. A
 * public operation takes the cache lock, turns the serial and channel number into a row id, then
 * reads or updates that row by id; the single-item calls make a missing row on the way, getters
 * included. The batch calls look rows up by the pair itself and wrap their work in one
 * transaction. The row helpers take no lock themselves and rely on the caller holding it. The open
 * hook makes the tables and adds columns they lack.
 */
#include "DeviceManager/DBDevInfoCache.h"

#include <sqlite3.h>

#include <vector>

#include "ZRLogicFunctions.h"
#include "ZRSecurity.h"
#include "vtl/DMutex.h"
#include "vtl/DPrintLog.h"

namespace ZRLogic {

namespace {

const char kRealCfg[] = "RealCfg";
const char kPlaybackCfg[] = "PlaybackCfg";
const char kDevCommon[] = "DevCommon";
const char kChnCommon[] = "ChnCommon";

std::string Base64Of(const std::string& strBytes) {
    return ZRSecurity::Base64Encode(reinterpret_cast<const unsigned char*>(strBytes.data()),
                                    static_cast<int>(strBytes.size()));
}

// Decoded bytes of a Base64 text; "" when it does not decode.
std::string BytesOfBase64(const std::string& strText) {
    if (strText.empty()) {
        return std::string();
    }
    // Base64 gives at most three bytes for four characters, so a buffer as long as the text has
    // room. iLen goes in as the capacity and comes back as the decoded length.
    std::vector<unsigned char> buf(strText.size() + 1, 0);
    int iLen = static_cast<int>(buf.size());
    if (ZRSecurity::Base64Decode(strText.data(), static_cast<int>(strText.size()), buf.data(), &iLen) != 0 ||
        iLen < 0 || static_cast<size_t>(iLen) > buf.size()) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(iLen));
}

}  // namespace

DBDevInfoCache::DBDevInfoCache(ZRLogicImpl* pImpl)
    : m_pImpl(pImpl), m_pMutex(new vtl::DMutex), m_db(pImpl, "DevInfoCache.db", "DBDevInfoCache") {
    m_db.SetOpenHook([this](bool) { CreateTables(); });
}

// Defined here, where vtl::DMutex is a complete type, as the unique_ptr must be able to delete it;
// the header only declares the class.
DBDevInfoCache::~DBDevInfoCache() = default;

// ---- key rows -------------------------------------------------------------------------------

int DBDevInfoCache::FindChnKeyID(const char* szTable, const std::string& strDeviceId, int iChannelId) {
    int iRowId = -1;
    SqliteStatement* pStmt =
        m_db.CachedSQL(std::string("SELECT ID FROM ") + szTable + " WHERE SN = ? AND CNO = ?");
    if (pStmt) {
        pStmt->Bind(1, strDeviceId);
        pStmt->Bind(2, iChannelId);
        while (pStmt->Step() == SQLITE_ROW) {
            iRowId = pStmt->ColumnInt(0);
        }
        // A kept statement is shared by later calls: SQLite refuses new bindings on a stepped
        // statement until it is reset, and one left in mid-read would keep its read lock.
        pStmt->Reset();
    }
    return iRowId;
}

int DBDevInfoCache::GetChnKeyID(const char* szTable, const std::string& strDeviceId, int iChannelId) {
    // Called once or twice per channel of an organisation load: the statements are kept.
    const std::string strTable(szTable);
    // Lookup first, then an insert of the bare key, whose setting columns take their defaults. The
    // cache lock must be held across both, or two threads could miss together and add the same key
    // twice. If the insert fails the result is -1, an id that matches no row in a later UPDATE or
    // SELECT.
    int iRowId = FindChnKeyID(szTable, strDeviceId, iChannelId);
    if (iRowId == -1) {
        const std::string strInsert = "INSERT INTO " + strTable + " (SN, CNO) VALUES(?, ?)";
        SqliteStatement* pStmt = m_db.CachedSQL(strInsert);
        if (pStmt) {
            pStmt->Bind(1, strDeviceId);
            pStmt->Bind(2, iChannelId);
            const int iRet = m_db.StepDone(*pStmt, strInsert);
            pStmt->Reset();
            // The last insert id belongs to the connection, not to the statement, so it is read
            // before anything else can insert; the cache lock sees to that.
            if (iRet == SQLITE_OK) {
                // The row just inserted (ID is the table's row id).
                iRowId = static_cast<int>(sqlite3_last_insert_rowid(m_db.GetSqlite()));
            }
        }
    }
    if (iRowId == -1) {
        VTL_LOG("ZRLogic::DBDevInfoCache::GetChnKeyID", 6, "%s", "impossible error");
    }
    return iRowId;
}

// The same find-or-create for a table keyed by serial alone, but with statements prepared on each
// call and the new id found by running the lookup again after the insert.
int DBDevInfoCache::GetDevKeyID(const char* szTable, const std::string& strDeviceId) {
    const std::string strTable(szTable);
    const std::string strSelect = "SELECT ID FROM " + strTable + " WHERE SN = ?";
    auto select = [&]() {
        int iRowId = -1;
        SqliteStatement stmt;
        if (m_db.PrepareSQL(strSelect, stmt) == SQLITE_OK) {
            stmt.Bind(1, strDeviceId);
            while (stmt.Step() == SQLITE_ROW) {
                iRowId = stmt.ColumnInt(0);
            }
        }
        return iRowId;
    };
    int iRowId = select();
    if (iRowId == -1) {
        const std::string strInsert = "INSERT INTO " + strTable + " (SN) VALUES(?)";
        SqliteStatement stmt;
        if (m_db.PrepareSQL(strInsert, stmt) == SQLITE_OK) {
            stmt.Bind(1, strDeviceId);
            if (m_db.StepDone(stmt, strInsert) == SQLITE_OK) {
                iRowId = select();
            }
        }
    }
    if (iRowId == -1) {
        VTL_LOG("ZRLogic::DBDevInfoCache::GetDevKeyID", 6, "%s", "impossible error");
    }
    return iRowId;
}

// The statement must take the row id as its one parameter and give the value as its first column.
// *pValue is written only when a row comes back, so the caller's starting value serves as the
// answer for a failed read.
bool DBDevInfoCache::ReadIntById(const std::string& strSql, int iRowId, int* pValue) {
    bool bRead = false;
    SqliteStatement stmt;
    if (m_db.PrepareSQL(strSql, stmt) == SQLITE_OK) {
        stmt.Bind(1, iRowId);
        while (stmt.Step() == SQLITE_ROW) {
            *pValue = stmt.ColumnInt(0);
            bRead = true;
        }
    }
    return bRead;
}

// ---- schema ---------------------------------------------------------------------------------

void DBDevInfoCache::CreateTables() {
    // Each table starts with its key columns and gains its setting columns one at a time, so a
    // file lacking a column gets it and keeps its rows. CreateTable has to come first, as the
    // column check needs the table to be there.
    CreateTable(kRealCfg, true);
    AddColumnIfNotExist_Int(kRealCfg, "STREAM_MODE", 0);
    CreateTable(kPlaybackCfg, true);
    AddColumnIfNotExist_Int(kPlaybackCfg, "SOUND", 0);
    CreateTable(kDevCommon, false);
    AddColumnIfNotExist_Int(kDevCommon, "LOGIN_MODE_SAFE", 1);
    AddColumnIfNotExist_Int(kDevCommon, "LOGIN_MODE_VISIBLE", 0);
    CreateTable(kChnCommon, true);
    // No default, so a row made by a lookup holds NULL here until a JSON is stored. SQLite does
    // not enforce the 10000: longer text is kept whole.
    AddColumnIfNotExist_Str(kChnCommon, "CHNL_CACHE", "varchar(10000)");
}

void DBDevInfoCache::CreateTable(const char* szTable, bool bWithChannel) {
    const std::string strTable(szTable);
    if (bWithChannel) {
        m_db.ExecSQL(
            "CREATE TABLE IF NOT EXISTS " + strTable +
            " (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SN varchar(64) NOT NULL, CNO int NOT NULL)");
    } else {
        m_db.ExecSQL("CREATE TABLE IF NOT EXISTS " + strTable +
                     " (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SN varchar(64) NOT NULL)");
    }
    // Every operation looks its row up by serial (and number); the index keeps that off a
    // full scan, which made a large organisation's load quadratic.
    m_db.ExecSQL("CREATE INDEX IF NOT EXISTS " + strTable + "_KEY ON " + strTable +
                 (bWithChannel ? " (SN, CNO)" : " (SN)"));
}

bool DBDevInfoCache::GetColumnNames(const std::string& strTable, std::vector<std::string>* pNames) {
    SqliteStatement stmt;
    // The query is prepared but not stepped: the column names belong to the compiled statement, so
    // an empty table works as well and no row is read.
    const int iRet = m_db.PrepareSQL("SELECT * FROM " + strTable + " LIMIT 0", stmt);
    if (iRet != SQLITE_OK || !stmt.IsValid()) {
        VTL_LOG("ZRLogic::DBDevInfoCache::AddColumnIfNotExist", 6, "%s", "fatal");
        return false;
    }
    const int iCount = stmt.ColumnCount();
    for (int i = 0; i < iCount; ++i) {
        pNames->push_back(stmt.ColumnName(i));
    }
    stmt.Finalize();
    if (!ZRLogicFunctions::IsVecContainsStr(*pNames, "ID")) {
        VTL_LOG("ZRLogic::DBDevInfoCache::AddColumnIfNotExist", 6, "%s", "fatal");
        return false;
    }
    return true;
}

void DBDevInfoCache::AddColumnIfNotExist_Int(const std::string& strTable, const std::string& strColumn,
                                             int iDefault) {
    if (strTable.empty() || strColumn.empty()) {
        VTL_LOG("ZRLogic::DBDevInfoCache::AddColumnIfNotExist_Int", 6, "%s", "impossible error");
        return;
    }
    std::vector<std::string> vecNames;
    if (!GetColumnNames(strTable, &vecNames)) {
        return;
    }
    // SQLite applies a constant default to rows already in the table too: after STREAM_MODE is
    // added with 0, an older row reads 0.
    if (!ZRLogicFunctions::IsVecContainsStr(vecNames, strColumn)) {
        // Names and default are this cache's own constants, never outside input.
        m_db.ExecSQL("ALTER TABLE " + strTable + " ADD " + strColumn + " int DEFAULT " +
                     std::to_string(iDefault));
    }
}

void DBDevInfoCache::AddColumnIfNotExist_Str(const std::string& strTable, const std::string& strColumn,
                                             const std::string& strType) {
    if (strTable.empty() || strColumn.empty() || strType.empty()) {
        VTL_LOG("ZRLogic::DBDevInfoCache::AddColumnIfNotExist_Str", 6, "%s", "impossible error");
        return;
    }
    std::vector<std::string> vecNames;
    if (!GetColumnNames(strTable, &vecNames)) {
        return;
    }
    if (!ZRLogicFunctions::IsVecContainsStr(vecNames, strColumn)) {
        m_db.ExecSQL("ALTER TABLE " + strTable + " ADD " + strColumn + " " + strType);
    }
}

// ---- public operations ----------------------------------------------------------------------

void DBDevInfoCache::SetStreamMode(const char* szDeviceId, int iChannelId, int iMode) {
    if (!szDeviceId) {
        return;
    }
    vtl::DMutexGuard guard(m_pMutex.get());
    const int iRowId = GetChnKeyID(kRealCfg, szDeviceId, iChannelId);
    const std::string strSql = std::string("UPDATE ") + kRealCfg + " SET STREAM_MODE=? WHERE ID=?";
    SqliteStatement stmt;
    if (m_db.PrepareSQL(strSql, stmt) == SQLITE_OK) {
        stmt.Bind(1, iMode);
        stmt.Bind(2, iRowId);
        m_db.StepDone(stmt, strSql);
    }
}

// A channel not seen before gets its row here and so returns the column default 0; -1 is left for
// a null serial or a failed lookup or read.
int DBDevInfoCache::GetStreamMode(const char* szDeviceId, int iChannelId) {
    int iMode = -1;
    if (!szDeviceId) {
        return iMode;
    }
    vtl::DMutexGuard guard(m_pMutex.get());
    const int iRowId = GetChnKeyID(kRealCfg, szDeviceId, iChannelId);
    ReadIntById(std::string("SELECT STREAM_MODE FROM ") + kRealCfg + " WHERE ID = ?", iRowId, &iMode);
    return iMode;
}

void DBDevInfoCache::SetPlaybackSound(const char* szDeviceId, int iChannelId, bool bOn) {
    if (!szDeviceId) {
        return;
    }
    vtl::DMutexGuard guard(m_pMutex.get());
    const int iRowId = GetChnKeyID(kPlaybackCfg, szDeviceId, iChannelId);
    const std::string strSql = std::string("UPDATE ") + kPlaybackCfg + " SET SOUND=? WHERE ID=?";
    SqliteStatement stmt;
    if (m_db.PrepareSQL(strSql, stmt) == SQLITE_OK) {
        stmt.Bind(1, bOn ? 1 : 0);
        stmt.Bind(2, iRowId);
        m_db.StepDone(stmt, strSql);
    }
}

bool DBDevInfoCache::GetPlaybackSound(const char* szDeviceId, int iChannelId) {
    int iValue = 0;
    if (!szDeviceId) {
        return false;
    }
    vtl::DMutexGuard guard(m_pMutex.get());
    const int iRowId = GetChnKeyID(kPlaybackCfg, szDeviceId, iChannelId);
    ReadIntById(std::string("SELECT SOUND FROM ") + kPlaybackCfg + " WHERE ID = ?", iRowId, &iValue);
    return iValue == 1;
}

void DBDevInfoCache::SetLoginMode(const char* szDeviceId, const char* szMode, bool bVisible) {
    if (!szDeviceId) {
        return;
    }
    vtl::DMutexGuard guard(m_pMutex.get());
    const int iRowId = GetDevKeyID(kDevCommon, szDeviceId);
    // The column holds the opposite of the word tested: "compatible" is stored as 0, any other
    // word and a null pointer as 1. So a null szMode with bVisible true stores 1 and 1, and
    // GetLoginMode then gives "safe" and true.
    const bool bCompatible = szMode != nullptr && std::string(szMode) == "compatible";
    const std::string strSql =
        std::string("UPDATE ") + kDevCommon + " SET LOGIN_MODE_SAFE=?, LOGIN_MODE_VISIBLE=? WHERE ID=?";
    SqliteStatement stmt;
    if (m_db.PrepareSQL(strSql, stmt) == SQLITE_OK) {
        stmt.Bind(1, bCompatible ? 0 : 1);
        stmt.Bind(2, bVisible ? 1 : 0);
        stmt.Bind(3, iRowId);
        m_db.StepDone(stmt, strSql);
    }
}

void DBDevInfoCache::GetLoginMode(const char* szDeviceId, std::string* pMode, bool* pVisible) {
    if (!szDeviceId) {
        return;
    }
    vtl::DMutexGuard guard(m_pMutex.get());
    const int iRowId = GetDevKeyID(kDevCommon, szDeviceId);
    SqliteStatement stmt;
    if (m_db.PrepareSQL(
            std::string("SELECT LOGIN_MODE_SAFE, LOGIN_MODE_VISIBLE FROM ") + kDevCommon + " WHERE ID = ?",
            stmt) != SQLITE_OK) {
        return;
    }
    stmt.Bind(1, iRowId);
    while (stmt.Step() == SQLITE_ROW) {
        if (pMode) {
            *pMode = stmt.ColumnInt(0) != 0 ? "safe" : "compatible";
        }
        if (pVisible) {
            *pVisible = stmt.ColumnInt(1) != 0;
        }
    }
}

void DBDevInfoCache::SetChnlCache(const char* szDeviceId, int iChannelId, const std::string& strJson) {
    if (!szDeviceId) {
        return;
    }
    // Encoded before the lock is taken, so other threads do not wait for it. The JSON {} is stored
    // as e30=.
    const std::string strBase64 = Base64Of(strJson);
    vtl::DMutexGuard guard(m_pMutex.get());
    const int iRowId = GetChnKeyID(kChnCommon, szDeviceId, iChannelId);
    const std::string strSql = std::string("UPDATE ") + kChnCommon + " SET CHNL_CACHE=? WHERE ID=?";
    SqliteStatement stmt;
    if (m_db.PrepareSQL(strSql, stmt) == SQLITE_OK) {
        stmt.Bind(1, strBase64);
        stmt.Bind(2, iRowId);
        m_db.StepDone(stmt, strSql);
    }
}

int DBDevInfoCache::SetChnlCaches(const std::vector<ChnlCacheItem>& vecItems) {
    if (vecItems.empty()) {
        return 0;
    }
    vtl::DMutexGuard guard(m_pMutex.get());
    if (!m_db.GetSqlite()) {
        return -1;
    }
    // One transaction instead of one per channel: a large organisation writes thousands.
    int iRet = m_db.ExecSQL("BEGIN IMMEDIATE");
    // IMMEDIATE takes the write lock at once, so a file busy with another writer fails here,
    // before anything was changed and with nothing to roll back.
    if (iRet != SQLITE_OK) {
        return iRet;
    }
    // A channel seen for the first time gets its row and its JSON in one insert.
    const std::string strUpdate = std::string("UPDATE ") + kChnCommon + " SET CHNL_CACHE=? WHERE ID=?";
    const std::string strInsert =
        std::string("INSERT INTO ") + kChnCommon + " (SN, CNO, CHNL_CACHE) VALUES(?, ?, ?)";
    for (const ChnlCacheItem& item : vecItems) {
        // The lookup sees inserts made earlier in this transaction: when a batch names a new
        // channel twice, the first item inserts, the second finds that row and updates it, and the
        // later JSON stays.
        const int iRowId = FindChnKeyID(kChnCommon, item.strDeviceId, item.iChannelId);
        const std::string& strSql = iRowId == -1 ? strInsert : strUpdate;
        SqliteStatement* pStmt = m_db.CachedSQL(strSql);
        if (!pStmt) {
            iRet = -1;
            break;
        }
        if (iRowId == -1) {
            pStmt->Bind(1, item.strDeviceId);
            pStmt->Bind(2, item.iChannelId);
            pStmt->Bind(3, Base64Of(item.strJson));
        } else {
            pStmt->Bind(1, Base64Of(item.strJson));
            pStmt->Bind(2, iRowId);
        }
        iRet = m_db.StepDone(*pStmt, strSql);
        pStmt->Reset();
        if (iRet != SQLITE_OK) {
            break;
        }
    }
    if (iRet == SQLITE_OK) {
        iRet = m_db.ExecSQL("COMMIT");
    }
    // A COMMIT that fails, as with SQLITE_BUSY, can leave the transaction open, and the next BEGIN
    // on this connection would then be refused; ROLLBACK closes it and takes back the items
    // already written.
    if (iRet != SQLITE_OK) {
        VTL_LOG("ZRLogic::DBDevInfoCache::SetChnlCaches", 6, "ret[%d]", iRet);
        m_db.ExecSQL("ROLLBACK");
    }
    return iRet;
}

void DBDevInfoCache::GetChnlCache(const char* szDeviceId, int iChannelId, std::string* pJson) {
    if (!szDeviceId) {
        return;
    }
    vtl::DMutexGuard guard(m_pMutex.get());
    // Goes through GetChnKeyID, so unlike GetChnlCaches this read adds a key row for an unseen
    // channel.
    ReadChnlCache(szDeviceId, iChannelId, pJson);
}

bool DBDevInfoCache::GetChnlCaches(std::vector<ChnlCacheItem>& vecItems) {
    if (vecItems.empty()) {
        return true;
    }
    vtl::DMutexGuard guard(m_pMutex.get());
    if (!m_db.GetSqlite()) {
        return false;
    }
    // One read transaction and one statement for the whole batch. A channel without a row
    // reads as "" (no key row is made for it, as nothing is written).
    const bool bInTransaction = m_db.ExecSQL("BEGIN") == SQLITE_OK;
    SqliteStatement* pStmt =
        m_db.CachedSQL(std::string("SELECT CHNL_CACHE FROM ") + kChnCommon + " WHERE SN = ? AND CNO = ?");
    // iRet holds the end state of the last item: SQLITE_DONE means it was read to the end and the
    // next may follow. If the third item of five ends in SQLITE_BUSY, the first two are filled,
    // the last two keep the strJson they came with, and the result is false.
    int iRet = pStmt ? SQLITE_DONE : -1;
    for (size_t i = 0; pStmt && iRet == SQLITE_DONE && i < vecItems.size(); ++i) {
        ChnlCacheItem& item = vecItems[i];
        pStmt->Bind(1, item.strDeviceId);
        pStmt->Bind(2, item.iChannelId);
        // Cleared first because a channel without a row does not enter the loop below, and text
        // passed in by the caller would remain.
        item.strJson.clear();
        while ((iRet = pStmt->Step()) == SQLITE_ROW) {
            item.strJson = BytesOfBase64(pStmt->ColumnText(0));  // NULL (never written) reads as ""
        }
        pStmt->Reset();
    }
    // The transaction is ended even after a failed read, or it would stay open on the connection.
    // Its outcome does not change the result, as nothing was written.
    if (bInTransaction && m_db.ExecSQL("COMMIT") != SQLITE_OK) {
        m_db.ExecSQL("ROLLBACK");
    }
    if (iRet != SQLITE_DONE) {
        VTL_LOG("ZRLogic::DBDevInfoCache::GetChnlCaches", 6, "ret[%d]: the channels cannot be read",
                m_db.Note(iRet));
        return false;
    }
    return true;
}

// Expects the cache lock to be held. When no row id could be had, the loop does not run and *pJson
// stays as it was; text that does not decode sets it to "".
void DBDevInfoCache::ReadChnlCache(const std::string& strDeviceId, int iChannelId, std::string* pJson) {
    const int iRowId = GetChnKeyID(kChnCommon, strDeviceId, iChannelId);
    SqliteStatement* pStmt =
        m_db.CachedSQL(std::string("SELECT CHNL_CACHE FROM ") + kChnCommon + " WHERE ID = ?");
    if (!pStmt) {
        return;
    }
    pStmt->Bind(1, iRowId);
    while (pStmt->Step() == SQLITE_ROW) {
        const std::string strText = pStmt->ColumnText(0);  // NULL (never written) reads as ""
        if (pJson) {
            *pJson = BytesOfBase64(strText);
        }
    }
    pStmt->Reset();
}

}  // namespace ZRLogic
