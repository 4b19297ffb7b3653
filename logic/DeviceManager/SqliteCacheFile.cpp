#include "DeviceManager/SqliteCacheFile.h"

#include <sqlite3.h>

#include "ZRLogicFunctions.h"
#include "ZRLogicImpl.h"
#include "vtl/DPrintLog.h"
#include "vtl/SqliteFile.h"

namespace ZRLogic {

SqliteCacheFile::SqliteCacheFile(ZRLogicImpl* pImpl, const char* szFileName, const char* szClassName)
    : m_pImpl(pImpl), m_strFileName(szFileName), m_strClassName(szClassName) {}

SqliteCacheFile::~SqliteCacheFile() {
    m_mapCached.clear();  // finalized before the connection closes
    if (m_pSqlite) {
        sqlite3_close(m_pSqlite);
        m_pSqlite = nullptr;
    }
}

std::string SqliteCacheFile::Func(const char* szOp) const {
    return "ZRLogic::" + m_strClassName + "::" + szOp;
}

sqlite3* SqliteCacheFile::GetSqlite() {
    bool bMadeAgain = false;
    if (m_bDamaged && m_pSqlite) {
        MakeAgain();
        bMadeAgain = true;
    }
    if (!m_strDbPath.empty()) {
        return m_pSqlite;
    }
    const std::string strDir = m_pImpl ? m_pImpl->GetCurUserDataDir() : std::string();
    if (strDir.empty()) {
        VTL_LOG(Func("GetSqlite").c_str(), 6, "%s",
                "SetWorkingDirectory failed, error msg: work directory path is empty!");
        return nullptr;
    }
    const std::string strPath = ZRLogicFunctions::PathPath(strDir, m_strFileName);
    // A damaged file is set aside and made again here (logged under this cache's name).
    bool bSetAside = false;
    sqlite3* pDb = vtl::SqliteFile::Open(strPath, Func("GetSqlite").c_str(), &bSetAside);
    bMadeAgain = bMadeAgain || bSetAside;
    m_bMadeAgain = m_bMadeAgain || bSetAside;
    if (!pDb) {
        VTL_LOG(Func("GetSqlite").c_str(), 6, "sqlite3_open() failed, error msg: %s!", strPath.c_str());
        return nullptr;
    }
    m_pSqlite = pDb;
    m_strDbPath = strPath;
    // A cache can always be filled again from the cloud: write-ahead logging and fewer syncs
    // keep a large organisation's write-back off the disk's sync latency. Failing pragmas
    // leave the defaults, which work too.
    if (m_bWriteAheadLog) {
        ExecSQL("PRAGMA journal_mode=WAL");
    }
    ExecSQL("PRAGMA synchronous=NORMAL");
    if (m_openHook) {
        m_openHook(bMadeAgain);
    }
    return m_pSqlite;
}

void SqliteCacheFile::MakeAgain() {
    m_bDamaged = false;
    m_bMadeAgain = true;
    for (auto& cached : m_mapCached) {
        cached.second->Finalize();
    }
    sqlite3_close(m_pSqlite);
    m_pSqlite = nullptr;
    const std::string strAside = vtl::SqliteFile::SetAside(m_strDbPath, Func("GetSqlite").c_str());
    VTL_LOG(Func("GetSqlite").c_str(), 6, "%s is damaged: kept as %s, made again", m_strDbPath.c_str(),
            strAside.empty() ? "(nothing: it stays)" : strAside.c_str());
    // Opened anew by the statement under way (its open hook with it).
    m_strDbPath.clear();
}

int SqliteCacheFile::Note(int iRet) {
    if (!m_bMadeAgain && vtl::SqliteFile::IsDamage(iRet)) {
        m_bDamaged = true;
    }
    return iRet;
}

void SqliteCacheFile::LogFailure(const std::string& strSql, int iRet, const char* szMsg) {
    Note(iRet);
    VTL_LOG(Func("ExecSQL").c_str(), 6, "ret[%d], errmsg[%s]", iRet, szMsg ? szMsg : "");
    // Test builds name the statement too (statements carry no values, only placeholders).
    if (m_pImpl && m_pImpl->IsTestVersion()) {
        VTL_LOG(Func("ExecSQL").c_str(), 6, "failed SQL[%s]", strSql.c_str());
    }
}

int SqliteCacheFile::ExecSQL(const std::string& strSql) {
    sqlite3* pDb = GetSqlite();
    if (!pDb) {
        VTL_LOG(Func("ExecSQL").c_str(), 6, "%s", "impossible error");
        return -1;
    }
    VTL_LOG(Func("ExecSQL").c_str(), 2, "%s", strSql.c_str());
    char* szErr = nullptr;
    const int iRet = sqlite3_exec(pDb, strSql.c_str(), nullptr, nullptr, &szErr);
    if (iRet != SQLITE_OK) {
        LogFailure(strSql, iRet, szErr);
    }
    sqlite3_free(szErr);
    return iRet;
}

int SqliteCacheFile::PrepareSQL(const std::string& strSql, SqliteStatement& stmt) {
    sqlite3* pDb = GetSqlite();
    if (!pDb) {
        VTL_LOG(Func("PrepareSQL").c_str(), 6, "%s", "impossible error");
        stmt.Finalize();
        return -1;
    }
    const int iRet = Note(stmt.Prepare(pDb, strSql));
    VTL_LOG(Func("PrepareSQL").c_str(), 2, "ret[%d] SQL[%s]", iRet, strSql.c_str());
    if (iRet != SQLITE_OK) {
        stmt.Finalize();
    }
    return iRet;
}

SqliteStatement* SqliteCacheFile::CachedSQL(const std::string& strSql) {
    if (m_bDamaged) {
        GetSqlite();  // made again first: the kept statement belongs to the damaged file
    }
    auto it = m_mapCached.find(strSql);
    if (it != m_mapCached.end()) {
        if (!it->second->IsValid()) {
            // Finalized when the file was made again: prepared on the new one.
            return PrepareSQL(strSql, *it->second) == SQLITE_OK && it->second->IsValid() ? it->second.get()
                                                                                         : nullptr;
        }
        it->second->Reset();
        return it->second.get();
    }
    auto stmt = std::make_unique<SqliteStatement>();
    if (PrepareSQL(strSql, *stmt) != SQLITE_OK || !stmt->IsValid()) {
        return nullptr;
    }
    SqliteStatement* pStmt = stmt.get();
    m_mapCached.emplace(strSql, std::move(stmt));
    return pStmt;
}

int SqliteCacheFile::StepDone(SqliteStatement& stmt, const std::string& strSql) {
    if (!stmt.IsValid()) {
        return -1;
    }
    int iRet;
    do {
        iRet = stmt.Step();
    } while (iRet == SQLITE_ROW);
    if (iRet == SQLITE_DONE) {
        return SQLITE_OK;
    }
    LogFailure(strSql, iRet, m_pSqlite ? sqlite3_errmsg(m_pSqlite) : "");
    return iRet;
}

}  // namespace ZRLogic
