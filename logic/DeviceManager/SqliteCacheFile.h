#pragma once
// The file handling shared by the three SQLite caches: one connection to one file in the
// user data folder, opened on first use and kept open until the object goes. A failed open
// is tried again by the next statement; a later change of the user data folder does not
// move an open file. Log lines name the owning cache class.
// A cache can always be filled again, so a damaged file never stays: one found damaged when
// it is opened is set aside and made again (vtl::SqliteFile); one whose statements report
// damage later (SQLITE_CORRUPT, SQLITE_NOTADB; callers that step statements themselves report
// their codes with Note) is closed, set aside and made again at the next statement, once for
// the object's life, logged. Statements handed out before stay valid objects; they fail until
// prepared again (CachedSQL prepares its own again). The open hook runs again after it.
// Threads: whoever uses the owning cache; the object takes no lock (the owner serialises).
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "vtl/SqliteStatement.h"

struct sqlite3;

namespace ZRLogic {

using SqliteStatement = vtl::SqliteStatement;

class ZRLogicImpl;

class SqliteCacheFile {
public:
    // szFileName: file name in the user data folder; szClassName: e.g. "DBOrgDevCache".
    SqliteCacheFile(ZRLogicImpl* pImpl, const char* szFileName, const char* szClassName);
    ~SqliteCacheFile();
    SqliteCacheFile(const SqliteCacheFile&) = delete;
    SqliteCacheFile& operator=(const SqliteCacheFile&) = delete;

    // Runs right after the file was opened (the path is already stored), and again after a
    // damaged file was made again (the owner forgets what it knew of the old one); bMadeAgain
    // tells whether the file was made again on this open.
    void SetOpenHook(std::function<void(bool bMadeAgain)> hook) { m_openHook = std::move(hook); }
    // Before the first use: write-ahead logging (the default) or the rollback journal. A
    // file whose transactions also cover an attached file needs the rollback journal, since
    // only that commits both files atomically.
    void SetWriteAheadLog(bool bOn) { m_bWriteAheadLog = bOn; }

    // The open connection, null when there is no user data folder or the open failed.
    sqlite3* GetSqlite();
    // A statement without parameters. The SQLite result code, -1 when there is no file.
    int ExecSQL(const std::string& strSql);
    // Prepares the statement into stmt. The SQLite result code, -1 when there is no file.
    int PrepareSQL(const std::string& strSql, SqliteStatement& stmt);
    // Steps a prepared write statement to its end. 0 (SQLITE_OK) when done, else the
    // SQLite result code, logged.
    int StepDone(SqliteStatement& stmt, const std::string& strSql);
    // The statement prepared once and kept for reuse, reset with its parameters cleared;
    // null when there is no file or it does not prepare (logged as PrepareSQL does). The
    // caller resets it after use so that it holds no read transaction open (nor blocks a
    // DROP TABLE). A statement whose table was dropped fails until the table is made again,
    // then prepares itself anew. Valid until this object goes.
    SqliteStatement* CachedSQL(const std::string& strSql);
    // A result code of a statement the caller stepped itself; returns it. Damage marks the
    // file to be made again.
    int Note(int iRet);
    // Whether the file was found damaged and made again (tests).
    bool WasMadeAgain() const { return m_bMadeAgain; }

    const std::string& GetDbPath() const { return m_strDbPath; }
    ZRLogicImpl* GetImpl() const { return m_pImpl; }

private:
    std::string Func(const char* szOp) const;
    void LogFailure(const std::string& strSql, int iRet, const char* szMsg);
    // The damaged file closed, set aside and opened anew (statements finalized, kept).
    void MakeAgain();

    ZRLogicImpl* m_pImpl;
    sqlite3* m_pSqlite = nullptr;
    std::string m_strDbPath;
    std::string m_strFileName;
    std::string m_strClassName;
    std::function<void(bool)> m_openHook;
    bool m_bWriteAheadLog = true;
    bool m_bDamaged = false;    // a statement reported damage: made again at the next one
    bool m_bMadeAgain = false;  // once for the object's life
    std::map<std::string, std::unique_ptr<SqliteStatement>> m_mapCached;
};

}  // namespace ZRLogic
