/*
 * Holds one SQLite statement handle and checks it before each use. Slot hands out its address for
 * preparing, Bind fills the parameters, Step runs it, the Column readers take the current row, and
 * Reset readies the next run. With no statement held, Bind and Step return SQLITE_MISUSE while the
 * readers give empty text or 0.
 */
#include "DeviceManager/SqliteStatement.h"

#include <sqlite3.h>

namespace ZRLogic {

SqliteStatement::~SqliteStatement() {
    Finalize();
}

sqlite3_stmt** SqliteStatement::Slot() {
    // Released first, or the write through the returned address would overwrite the old handle and
    // leak it.
    Finalize();
    return &m_pStmt;
}

void SqliteStatement::Finalize() {
    if (m_pStmt) {
        sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
    }
}

int SqliteStatement::Bind(int iIndex, const std::string& strValue) {
    if (!m_pStmt) {
        return SQLITE_MISUSE;
    }
    // The explicit length binds text with embedded zero bytes whole; SQLITE_TRANSIENT makes SQLite
    // copy it, so strValue need not outlive this call.
    return sqlite3_bind_text64(m_pStmt, iIndex, strValue.data(), strValue.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

int SqliteStatement::Bind(int iIndex, int iValue) {
    if (!m_pStmt) {
        return SQLITE_MISUSE;
    }
    return sqlite3_bind_int(m_pStmt, iIndex, iValue);
}

int SqliteStatement::Bind(int iIndex, int64_t iValue) {
    if (!m_pStmt) {
        return SQLITE_MISUSE;
    }
    return sqlite3_bind_int64(m_pStmt, iIndex, static_cast<sqlite3_int64>(iValue));
}

int SqliteStatement::Step() {
    if (!m_pStmt) {
        return SQLITE_MISUSE;
    }
    return sqlite3_step(m_pStmt);
}

void SqliteStatement::Reset() {
    if (m_pStmt) {
        sqlite3_reset(m_pStmt);
        // sqlite3_reset alone keeps the bound values, and a parameter left unbound would reuse the
        // last run's.
        sqlite3_clear_bindings(m_pStmt);
    }
}

int SqliteStatement::ColumnCount() const {
    return m_pStmt ? sqlite3_column_count(m_pStmt) : 0;
}

std::string SqliteStatement::ColumnName(int iCol) const {
    const char* name = m_pStmt ? sqlite3_column_name(m_pStmt, iCol) : nullptr;
    return name ? std::string(name) : std::string();
}

std::string SqliteStatement::ColumnText(int iCol) const {
    if (!m_pStmt) {
        return std::string();
    }
    const unsigned char* text = sqlite3_column_text(m_pStmt, iCol);
    if (!text) {
        return std::string();
    }
    // Asked after sqlite3_column_text, which may convert the value to UTF-8 and so change its byte
    // count.
    const int len = sqlite3_column_bytes(m_pStmt, iCol);
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(len));
}

int SqliteStatement::ColumnInt(int iCol) const {
    return m_pStmt ? sqlite3_column_int(m_pStmt, iCol) : 0;
}

}  // namespace ZRLogic
