/*
 * Runs one prepared statement and remembers whether anything has gone wrong. The first error sets
 * m_failed, after which Bind and NextRow do nothing, so a caller can chain its binds, step, and
 * check once at the end through Run or Failed. Columns are read between a NextRow that answered
 * true and the next step.
 */
#include "Common/SqliteStatement.h"

#include <sqlite3.h>

#include "vtl/DPrintLog.h"

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql, const char* func) : m_db(db), m_func(func)
{
    VTL_LOG(m_func, 2, "%s", sql);
    if (m_db == nullptr) {
        m_failed = true;
        VTL_LOG(m_func, 6, "Execute failed, error = %s", "database not open");
        return;
    }
    // The length -1 reads the text up to its terminating zero. After an error m_stmt stays null,
    // which sqlite3_finalize accepts.
    if (sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        Fail(sqlite3_errmsg(m_db));
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::Fail(const char* what)
{
    // Only the first error is logged.
    if (!m_failed) {
        VTL_LOG(m_func, 6, "Execute failed, error = %s", what);
    }
    m_failed = true;
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value)
{
    if (!m_failed && sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) {
        Fail(sqlite3_errmsg(m_db));
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& value)
{
    // SQLITE_TRANSIENT makes SQLite take its own copy; the QString overload passes a temporary
    // that is gone before the statement is stepped.
    if (!m_failed && sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()),
                                       SQLITE_TRANSIENT) != SQLITE_OK) {
        Fail(sqlite3_errmsg(m_db));
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const QString& value)
{
    return Bind(index, value.toStdString());
}

bool SqliteStatement::NextRow()
{
    if (m_failed) {
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    // SQLITE_DONE is the normal end. As false stands for both the end and an error, Failed() tells
    // them apart.
    if (rc != SQLITE_DONE) {
        Fail(sqlite3_errmsg(m_db));
    }
    return false;
}

bool SqliteStatement::Run()
{
    // Rows are discarded; the loop ends at the last row or the first error.
    while (NextRow()) {
    }
    return !m_failed;
}

int64_t SqliteStatement::Int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteStatement::Text(int column) const
{
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    // Asked after the text, so that the count is that of its UTF-8 form. An SQL NULL becomes a
    // null QString, while empty text does not.
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    return text == nullptr ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(text), bytes);
}

bool SqliteStatement::Exec(sqlite3* db, const char* sql, const char* func)
{
    VTL_LOG(func, 2, "%s", sql);
    if (db == nullptr) {
        VTL_LOG(func, 6, "Execute failed, error = %s", "database not open");
        return false;
    }
    char* error = nullptr;
    // sqlite3_exec takes several statements separated by semicolons and stops at the first that
    // fails. The message is SQLite's memory and must go back through sqlite3_free.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        VTL_LOG(func, 6, "Execute failed, error = %s", error != nullptr ? error : "unknown");
        sqlite3_free(error);
        return false;
    }
    return true;
}
