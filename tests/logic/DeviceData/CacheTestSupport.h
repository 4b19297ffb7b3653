#pragma once
// Helpers of the cache tests: a temporary user data folder, a logic implementation object
// pointing at it, error-log capture and direct looks into the SQLite files.
#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TempDir.h"
#include "ZRLogicImpl.h"
#include "vtl/DPrintLog.h"

namespace cachetest {

using logictest::TempDir;

// Collects the log lines of level 6 and above while it lives.
class ErrorLog {
public:
    ErrorLog() {
        vtl::DPrintLog::instance()->SetCaptureSink([this](int level, const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (level >= 6) {
                m_lines.push_back(line);
            }
        });
    }
    ~ErrorLog() { vtl::DPrintLog::instance()->SetCaptureSink(nullptr); }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    bool Contains(const std::string& text) {
        for (const auto& l : Lines()) {
            if (l.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A direct connection to a cache file, for looking at what the caches wrote.
class Db {
public:
    explicit Db(const std::string& path) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~Db() { sqlite3_close(m_db); }
    bool Ok() const { return m_db != nullptr; }
    int Exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }
    // Every row of the query, its columns joined by "|" (NULL as "<null>").
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            rows.push_back("<error>");
            return rows;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (i) {
                    row += "|";
                }
                const unsigned char* t = sqlite3_column_text(stmt, i);
                row += t ? reinterpret_cast<const char*>(t) : "<null>";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    std::vector<std::string> Tables() {
        return Rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    }

private:
    sqlite3* m_db = nullptr;
};

// A logic implementation object whose user data folder is dir ("" = none set).
inline std::unique_ptr<ZRLogic::ZRLogicImpl> MakeImpl(const std::string& dir) {
    // No manager is needed: the caches only read the folder and the test flag.
    std::unique_ptr<ZRLogic::ZRLogicImpl> impl(new ZRLogic::ZRLogicImpl(
        [](ZRLogic::ZRLogicImpl*, int) { return ZRLogic::ZRLogicImpl::ManagerRef(); }));
    impl->SetCurUserDataDir(dir);
    return impl;
}

inline void SetUserDataDir(ZRLogic::ZRLogicImpl* impl, const std::string& dir) {
    impl->SetCurUserDataDir(dir);
}

}  // namespace cachetest
