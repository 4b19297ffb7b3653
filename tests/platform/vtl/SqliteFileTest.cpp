// Opening the system's SQLite files: a sound file opens as it is (its rows kept), a damaged one
// (not a database, a damaged schema; its journal goes with it) is set aside under a name of
// its own and made again, once, logged; a file another connection holds locked is opened as it
// is, not set aside.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "vtl/AsideCopies.h"
#include "vtl/DPrintLog.h"
#include "vtl/SqliteFile.h"
#include "vtl/SqliteStatement.h"

using vtl::DPrintLog;
using vtl::SqliteFile;
using vtl::SqliteStatement;

namespace {

class SqliteFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp ? tmp : "/tmp") + "/vtl-sqlite-file-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
        path = dir + "/Cache.db";
        DPrintLog::instance()->SetStderr(false);
        DPrintLog::instance()->SetLevel(0);
        DPrintLog::instance()->SetCaptureSink([this](int level, const std::string& line) {
            lines.push_back(std::to_string(level) + " " + line);
        });
    }
    void TearDown() override {
        DPrintLog::instance()->SetCaptureSink(nullptr);
        DPrintLog::instance()->SetStderr(true);
        for (const std::string& name : Names()) {
            std::remove((dir + "/" + name).c_str());
        }
        rmdir(dir.c_str());
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            closedir(d);
        }
        return names;
    }
    std::vector<std::string> Aside() const {
        std::vector<std::string> aside;
        for (const std::string& name : Names()) {
            if (name.rfind("Cache.db.damaged-", 0) == 0) {
                aside.push_back(name);
            }
        }
        return aside;
    }
    void Write(const std::string& file, const std::string& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A database of one table with one row.
    void MakeSound() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_TRUE(
            SqliteStatement::Exec(db, "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (7)", "Test"));
        sqlite3_close(db);
    }
    int Logged(const std::string& text) const {
        int n = 0;
        for (const std::string& line : lines) {
            n += line.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    std::string dir;
    std::string path;
    std::vector<std::string> lines;
};

// Whether the connection is a sound database that takes a table and a row.
bool Works(sqlite3* db) {
    return db && SqliteStatement::Exec(
                     db, "CREATE TABLE IF NOT EXISTS w (n INTEGER); INSERT INTO w VALUES (1)", "Test");
}

TEST_F(SqliteFileTest, SoundAndMissingFilesOpenAsTheyAre) {
    sqlite3* fresh = SqliteFile::Open(path, "Test::Open");
    ASSERT_TRUE(Works(fresh));
    sqlite3_close(fresh);
    std::remove(path.c_str());
    MakeSound();
    bool madeAgain = true;
    sqlite3* db = SqliteFile::Open(path, "Test::Open", &madeAgain);
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(madeAgain);
    SqliteStatement row(db, "SELECT n FROM t", nullptr);
    ASSERT_TRUE(row.NextRow());
    EXPECT_EQ(row.ColumnInt(0), 7);
    row.Finalize();
    sqlite3_close(db);
    EXPECT_TRUE(Aside().empty());
    EXPECT_EQ(Logged("damaged"), 0);
}

TEST_F(SqliteFileTest, DamagedFilesAreSetAsideAndMadeAgainOnce) {
    struct Case {
        const char* name;
        bool sqliteHeader;  // the damage lies past a sound header
    };
    for (const Case& c : {Case{"not a database", false}, Case{"schema overwritten", true}}) {
        SCOPED_TRACE(c.name);
        std::string damaged;
        if (c.sqliteHeader) {
            MakeSound();
            damaged = Read(path);
            ASSERT_GT(damaged.size(), 200u);
            for (size_t i = 100; i < damaged.size(); ++i) {
                damaged[i] = static_cast<char>(0xA5);
            }
        } else {
            damaged = std::string(3000, 'x');
        }
        Write(path, damaged);
        Write(path + "-journal", "left by the damaged file");
        lines.clear();
        bool madeAgain = false;
        sqlite3* db = SqliteFile::Open(path, "Test::Open", &madeAgain);
        ASSERT_TRUE(Works(db));
        EXPECT_TRUE(madeAgain);
        sqlite3_close(db);
        const std::vector<std::string> aside = Aside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(Read(dir + "/" + aside[0]), damaged);
        // Its journal went with it (SQLite may have emptied it): the new file has none of it.
        EXPECT_NE(Read(path + "-journal"), "left by the damaged file");
        EXPECT_EQ(Logged("is damaged"), 1);
        EXPECT_EQ(Logged("kept as " + dir + "/" + aside[0] + ", made again"), 1);
        // Made again once: the new file opens as it is.
        db = SqliteFile::Open(path, "Test::Open", &madeAgain);
        ASSERT_NE(db, nullptr);
        EXPECT_FALSE(madeAgain);
        sqlite3_close(db);
        EXPECT_EQ(Aside().size(), 1u);
        for (const std::string& name : Names()) {
            std::remove((dir + "/" + name).c_str());
        }
    }
}

// A file damaged again and again leaves only the newest copies aside, each with its journal.
TEST_F(SqliteFileTest, RepeatedDamageKeepsTheNewestCopies) {
    for (const int opens : {1, 2, 5}) {
        SCOPED_TRACE(opens);
        for (int i = 0; i < opens; ++i) {
            Write(path, std::string(3000, static_cast<char>('a' + i)));
            Write(path + "-journal", "journal " + std::to_string(i));
            bool madeAgain = false;
            sqlite3* db = SqliteFile::Open(path, "Test::Open", &madeAgain);
            ASSERT_TRUE(Works(db));
            EXPECT_TRUE(madeAgain);
            sqlite3_close(db);
        }
        const std::vector<std::string> aside = vtl::AsideCopies::Copies(path);
        ASSERT_EQ(aside.size(), static_cast<size_t>(std::min(opens, vtl::AsideCopies::kMaxCopies)));
        for (size_t k = 0; k < aside.size(); ++k) {
            const int i = opens - static_cast<int>(aside.size()) + static_cast<int>(k);
            EXPECT_EQ(Read(aside[k]), std::string(3000, static_cast<char>('a' + i)));
        }
        // Nothing of the removed copies is left, their journals neither (SQLite may have emptied
        // or removed a journal while it opened the damaged file).
        for (const std::string& name : Names()) {
            const std::string file = dir + "/" + name;
            const bool kept = file.rfind(path, 0) == 0 &&
                              (file.size() <= path.size() + 8 ||
                               std::any_of(aside.begin(), aside.end(),
                                           [&](const std::string& copy) { return file.rfind(copy, 0) == 0; }));
            EXPECT_TRUE(kept) << name;
        }
        for (const std::string& name : Names()) {
            std::remove((dir + "/" + name).c_str());
        }
    }
}

// Copies are ordered by the time in their names, then by their number (as a number: 10 after
// 2); files belonging to a copy, and names of another form, are not copies.
TEST_F(SqliteFileTest, CopiesAreOrderedByTimeAndNumber) {
    for (const char* name : {"Cache.db.damaged-20240101-000000-10", "Cache.db.damaged-20240101-000000",
                             "Cache.db.damaged-20231231-235959-3", "Cache.db.damaged-20240101-000000-2",
                             "Cache.db.damaged-20240101-000000-journal", "Cache.db.damaged-2024",
                             "Other.db.damaged-20250101-000000"}) {
        Write(dir + "/" + name, name);
    }
    const std::vector<std::string> expected{dir + "/Cache.db.damaged-20231231-235959-3",
                                            dir + "/Cache.db.damaged-20240101-000000",
                                            dir + "/Cache.db.damaged-20240101-000000-2",
                                            dir + "/Cache.db.damaged-20240101-000000-10"};
    EXPECT_EQ(vtl::AsideCopies::Copies(path), expected);
    EXPECT_EQ(vtl::AsideCopies::Prune(path, {"-journal"}), 2);
    EXPECT_EQ(vtl::AsideCopies::Copies(path),
              std::vector<std::string>(expected.end() - vtl::AsideCopies::kMaxCopies, expected.end()));
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Cache.db.damaged-2024", "Cache.db.damaged-20240101-000000-10",
                                               "Cache.db.damaged-20240101-000000-2",
                                               "Other.db.damaged-20250101-000000"}));
}

TEST_F(SqliteFileTest, ALockedFileIsNotDamaged) {
    MakeSound();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_TRUE(SqliteStatement::Exec(holder, "BEGIN EXCLUSIVE", "Test"));
    bool madeAgain = true;
    sqlite3* db = SqliteFile::Open(path, "Test::Open", &madeAgain);
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(madeAgain);
    SqliteStatement blocked(db, "SELECT n FROM t", nullptr);
    EXPECT_FALSE(blocked.NextRow());
    blocked.Finalize();
    EXPECT_TRUE(Aside().empty());
    ASSERT_TRUE(SqliteStatement::Exec(holder, "COMMIT", "Test"));
    sqlite3_close(holder);
    SqliteStatement row(db, "SELECT n FROM t", nullptr);
    ASSERT_TRUE(row.NextRow());
    EXPECT_EQ(row.ColumnInt(0), 7);
    row.Finalize();
    sqlite3_close(db);
}

}  // namespace
