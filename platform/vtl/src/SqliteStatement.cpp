/*
 * Wraps one prepared SQLite statement: prepare, bind, step, read columns, and finalize on
 * destruction. The first error is remembered, and while it stands binding and stepping do nothing,
 * so calls can be chained and checked once at the end. The connection is borrowed and must outlive
 * the statement, as it is also asked for error texts.
 */
#include "vtl/SqliteStatement.h"

#include <sqlite3.h>

#include "vtl/DPrintLog.h"

namespace vtl {

namespace {

const char kNotOpen[] = "database not open";

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql, const char* logName)
    : m_logName(logName) {
    if (m_logName != nullptr) {
        VTL_LOG(m_logName, 2, "%s", sql.c_str());
    }
    const int code = Prepare(db, sql);
    if (code != SQLITE_OK) {
        Fail(code, db == nullptr ? kNotOpen : sqlite3_errmsg(db));
    }
}

SqliteStatement::~SqliteStatement() {
    Finalize();
}

// Replaces an earlier statement and forgets its error. The code is only returned, not remembered;
// the constructor is what passes it to Fail().
int SqliteStatement::Prepare(sqlite3* db, const std::string& sql) {
    Finalize();
    m_db = db;
    m_error = 0;
    if (db == nullptr) {
        return SQLITE_MISUSE;
    }
    const int code = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (code != SQLITE_OK) {
        Finalize();
    }
    return code;
}

void SqliteStatement::Finalize() {
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

// Makes the statement ready for another run. The bindings are cleared separately because
// sqlite3_reset() keeps them. Without a statement the error stays, so a failed prepare is not
// forgotten.
void SqliteStatement::Reset() {
    if (m_stmt != nullptr) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_error = 0;
    }
}

// Only the first error is logged and kept; what follows is mostly its consequence.
void SqliteStatement::Fail(int code, const char* what) {
    if (m_error == 0 && m_logName != nullptr) {
        VTL_LOG(m_logName, 6, "Execute failed, error = %s", what);
    }
    if (m_error == 0) {
        m_error = code;
    }
}

// Parameters count from 1, as in SQLite itself.
SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
    if (m_stmt == nullptr) {
        Fail(SQLITE_MISUSE, kNotOpen);
    } else if (m_error == 0) {
        const int code = sqlite3_bind_int64(m_stmt, index, static_cast<sqlite3_int64>(value));
        if (code != SQLITE_OK) {
            Fail(code, sqlite3_errmsg(m_db));
        }
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& value) {
    if (m_stmt == nullptr) {
        Fail(SQLITE_MISUSE, kNotOpen);
    } else if (m_error == 0) {
        const int code =
            sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        if (code != SQLITE_OK) {
            Fail(code, sqlite3_errmsg(m_db));
        }
    }
    return *this;
}

// Gives SQLITE_ROW or SQLITE_DONE when it went well; a remembered error is returned without
// stepping.
int SqliteStatement::Step() {
    if (m_stmt == nullptr) {
        return m_error != 0 ? m_error : SQLITE_MISUSE;
    }
    if (m_error != 0) {
        return m_error;
    }
    const int code = sqlite3_step(m_stmt);
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
        Fail(code, sqlite3_errmsg(m_db));
    }
    return code;
}

bool SqliteStatement::NextRow() {
    return m_error == 0 && Step() == SQLITE_ROW;
}

// Rows are stepped over unread, so a statement that returns some is still carried through to its
// end.
bool SqliteStatement::Run() {
    while (NextRow()) {
    }
    return m_error == 0;
}

int SqliteStatement::ColumnCount() const {
    return m_stmt != nullptr ? sqlite3_column_count(m_stmt) : 0;
}

std::string SqliteStatement::ColumnName(int column) const {
    const char* name = m_stmt != nullptr ? sqlite3_column_name(m_stmt, column) : nullptr;
    return name != nullptr ? std::string(name) : std::string();
}

std::string SqliteStatement::ColumnText(int column) const {
    const unsigned char* text = m_stmt != nullptr ? sqlite3_column_text(m_stmt, column) : nullptr;
    if (text == nullptr) {
        return std::string();
    }
    // Asked after the text, because fetching the text may convert the value and change its length.
    // Using the length keeps zero bytes inside it.
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

// Larger values lose their upper 32 bits; ColumnInt64() keeps them.
int SqliteStatement::ColumnInt(int column) const {
    return m_stmt != nullptr ? sqlite3_column_int(m_stmt, column) : 0;
}

int64_t SqliteStatement::ColumnInt64(int column) const {
    return m_stmt != nullptr ? sqlite3_column_int64(m_stmt, column) : 0;
}

// Runs SQL without parameters, several statements if the text holds them, and drops any rows.
bool SqliteStatement::Exec(sqlite3* db, const char* sql, const char* logName) {
    VTL_LOG(logName, 2, "%s", sql);
    if (db == nullptr) {
        VTL_LOG(logName, 6, "Execute failed, error = %s", kNotOpen);
        return false;
    }
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        VTL_LOG(logName, 6, "Execute failed, error = %s", error != nullptr ? error : "unknown");
        // The message was allocated by SQLite and must go back through its own free function,
        // which accepts null.
        sqlite3_free(error);
        return false;
    }
    return true;
}

}  // namespace vtl
