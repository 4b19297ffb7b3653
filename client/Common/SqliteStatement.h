#pragma once
// One SQLite statement of the program's own stores, with bound values: prepared at
// construction, finalised at destruction. The statement text (with its "?" placeholders, never
// the values) is logged at level 2 and a failure as "Execute failed, error = %s" at level 6,
// under the caller's function name.
//
// Threads: a statement belongs to the thread that made it; the connection's own rules apply
// (the program's stores use each connection on one thread, or guard writes with a lock).
#include <QString>
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement {
public:
    // db may be null: the statement then fails without a log line of SQLite's.
    SqliteStatement(sqlite3* db, const char* sql, const char* func);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds the value of the index-th placeholder (from 1). Returns *this.
    SqliteStatement& Bind(int index, int64_t value);
    SqliteStatement& Bind(int index, const std::string& value);
    SqliteStatement& Bind(int index, const QString& value);

    // One step: true when it yielded a row. A failure is logged; Failed() then answers true.
    bool NextRow();
    // Steps to the end; true when the statement ran through without error.
    bool Run();
    bool Failed() const { return m_failed; }

    // Columns of the current row (from 0).
    int64_t Int64(int column) const;
    QString Text(int column) const;

    // Runs statements without values (table definitions) on db; true on success.
    static bool Exec(sqlite3* db, const char* sql, const char* func);

private:
    void Fail(const char* what);

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    const char* m_func;
    bool m_failed = false;
};
