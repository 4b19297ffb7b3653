#pragma once
// One prepared SQLite statement, finalised when the object goes. Values reach SQL only
// through Bind; a NULL column reads as an empty text or 0.
// Threads: the thread that uses the owning cache (the caches serialise their own use).
#include <cstdint>
#include <string>

struct sqlite3_stmt;

namespace ZRLogic {

class SqliteStatement {
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // The slot sqlite3_prepare_v2 writes into; finalises any statement held before.
    sqlite3_stmt** Slot();
    sqlite3_stmt* Get() const { return m_pStmt; }
    bool IsValid() const { return m_pStmt != nullptr; }
    void Finalize();

    // Parameter indexes start at 1. Return the SQLite result code (0 = SQLITE_OK).
    int Bind(int iIndex, const std::string& strValue);
    int Bind(int iIndex, int iValue);
    int Bind(int iIndex, int64_t iValue);

    int Step();    // SQLITE_ROW, SQLITE_DONE or an error code
    void Reset();  // ready to run again, parameters cleared

    int ColumnCount() const;
    std::string ColumnName(int iCol) const;
    std::string ColumnText(int iCol) const;  // NULL reads as ""
    int ColumnInt(int iCol) const;           // NULL reads as 0

private:
    sqlite3_stmt* m_pStmt = nullptr;
};

}  // namespace ZRLogic
