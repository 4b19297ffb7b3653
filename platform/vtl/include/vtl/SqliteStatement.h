#pragma once
// One prepared SQLite statement with bound values, finalised when the object goes. Values
// reach SQL only through Bind; a NULL column reads as an empty text or 0.
//
// Two ways to use it:
//  - made with a log name, it prepares at once, logs its text (the "?" placeholders, never
//    the values) at level 2 and its first failure as "Execute failed, error = %s" at level 6
//    under that name; Bind chains, NextRow and Run step, Failed tells the outcome;
//  - made empty, Prepare returns SQLite's result code and nothing is logged: the caller
//    keeps its own log lines (Step returns the codes).
// A failed prepare or bind fails every later step (no statement runs with a value missing).
//
// Threads: a statement belongs to the thread that made it; the connection's own rules apply
// (each store uses its connection on one thread, or guards it with a lock).
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace vtl {

class SqliteStatement {
public:
    SqliteStatement() = default;
    // Prepares sql on db (db may be null: the statement then fails without SQLite's message).
    SqliteStatement(sqlite3* db, const std::string& sql, const char* logName);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Prepares sql on db, finalising any statement held before; SQLite's result code (0 =
    // SQLITE_OK; SQLITE_MISUSE for a null db).
    int Prepare(sqlite3* db, const std::string& sql);
    bool IsValid() const { return m_stmt != nullptr; }
    void Finalize();
    // Ready to run again: parameters cleared, a failed bind forgotten.
    void Reset();

    // Binds the value of the index-th placeholder (from 1). Returns *this.
    SqliteStatement& Bind(int index, int64_t value);
    SqliteStatement& Bind(int index, const std::string& value);

    // One step: SQLITE_ROW, SQLITE_DONE or an error code (SQLITE_MISUSE without a statement).
    int Step();
    // One step: true when it yielded a row. A failure is logged; Failed() then answers true.
    bool NextRow();
    // Steps to the end; true when the statement ran through without error.
    bool Run();
    bool Failed() const { return m_error != 0; }

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    // Columns of the current row (from 0).
    std::string ColumnText(int column) const;
    int ColumnInt(int column) const;
    int64_t ColumnInt64(int column) const;

    // Runs statements without values (table definitions) on db, logged as above under
    // logName; true on success.
    static bool Exec(sqlite3* db, const char* sql, const char* logName);

private:
    void Fail(int code, const char* what);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    const char* m_logName = nullptr;  // null: nothing logged
    int m_error = 0;                  // the first failure's SQLite code; 0 while none
};

}  // namespace vtl
