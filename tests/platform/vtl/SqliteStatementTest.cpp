// The one SQLite statement wrapper of the logic library and the program: values bound, never
// spliced; NULL columns; a failed prepare or bind stops the statement before it runs; the
// failure logged once under the caller's name; a kept statement reset and run again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vtl/DPrintLog.h"
#include "vtl/SqliteStatement.h"

using vtl::DPrintLog;
using vtl::SqliteStatement;

namespace {

// Each test gets its own in-memory database holding an empty table t, and the log is captured in
// lines with the level in front, as in "6 text", so a test can check both what a statement did and
// what it reported.
class SqliteStatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ASSERT_TRUE(SqliteStatement::Exec(db, "CREATE TABLE t (name TEXT, n INTEGER)", "Test::Create"));
        // Capture starts only after the table is made, so lines is still empty when a test body
        // begins; a test that expects no logging at all depends on this order.
        DPrintLog::instance()->SetStderr(false);
        DPrintLog::instance()->SetLevel(0);
        DPrintLog::instance()->SetCaptureSink(
            [this](int level, const std::string& line) { lines.push_back(std::to_string(level) + " " + line); });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture while the log outlives it, so it must be taken
        // out before the fixture is destroyed.
        DPrintLog::instance()->SetCaptureSink(nullptr);
        DPrintLog::instance()->SetStderr(true);
        sqlite3_close(db);
    }

    int Count() {
        // A null caller name keeps the count itself out of the captured log. A count that cannot
        // be read gives -1, which no real table size can equal.
        SqliteStatement count(db, "SELECT COUNT(*) FROM t", nullptr);
        return count.NextRow() ? count.ColumnInt(0) : -1;
    }
    // The log lines that contain text.
    std::vector<std::string> Lines(const std::string& text) const {
        std::vector<std::string> found;
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    sqlite3* db = nullptr;
    std::vector<std::string> lines;
};

TEST_F(SqliteStatementTest, BoundValuesArriveAsTheyAreAndNullReadsEmpty) {
    // The quoted value would end the literal and drop the table if it were spliced into the SQL.
    // The length 8 is given because a plain C string would stop at the embedded NUL after three
    // characters.
    const std::vector<std::string> names = {"", "plain", "it's'); DROP TABLE t; --", std::string("nul\0byte", 8),
                                            "\xe5\xaf\x86\xe7\xa0\x81"};
    // Besides the two 64-bit limits, 4102444800 is above 2147483647, so a value cut to a signed
    // 32-bit int on the way would show.
    const std::vector<int64_t> numbers = {0, -1, std::numeric_limits<int64_t>::max(),
                                          std::numeric_limits<int64_t>::min(), 4102444800};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(SqliteStatement(db, "INSERT INTO t VALUES(?, ?)", "Test::Insert")
                        .Bind(1, names[i])
                        .Bind(2, numbers[i])
                        .Run());
    }
    ASSERT_TRUE(SqliteStatement::Exec(db, "INSERT INTO t VALUES(NULL, NULL)", "Test::Insert"));

    // Rowid order is the order of insertion here, so row i pairs with names[i] and numbers[i], and
    // the NULL row comes last.
    SqliteStatement query(db, "SELECT name, n FROM t ORDER BY rowid", "Test::Query");
    EXPECT_EQ(query.ColumnCount(), 2);
    EXPECT_EQ(query.ColumnName(0), "name");
    EXPECT_EQ(query.ColumnName(1), "n");
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(query.NextRow()) << i;
        EXPECT_EQ(query.ColumnText(0), names[i]);
        EXPECT_EQ(query.ColumnInt64(1), numbers[i]);
    }
    ASSERT_TRUE(query.NextRow());
    // NULL reads just like the empty text and the 0 of the first row: these readers do not tell
    // the two apart.
    EXPECT_EQ(query.ColumnText(0), "");
    EXPECT_EQ(query.ColumnInt(1), 0);
    EXPECT_EQ(query.ColumnInt64(1), 0);
    EXPECT_FALSE(query.NextRow());
    // NextRow is false both at the end of the rows and on an error; Failed tells which it was.
    EXPECT_FALSE(query.Failed());
    // The text is logged with its placeholders; no bound value reaches the log.
    EXPECT_EQ(Lines("Test::Insert").size(), names.size() + 1);
    EXPECT_TRUE(Lines("DROP TABLE").empty());
    EXPECT_TRUE(Lines("plain").empty());
}

TEST_F(SqliteStatementTest, AFailedPrepareOrBindStopsTheStatementBeforeItRuns) {
    // This row matches the value bound below, so a delete that ran after all would show as a count
    // of 0.
    ASSERT_TRUE(SqliteStatement(db, "INSERT INTO t VALUES('kept', 1)", "Test::Insert").Run());

    struct Case {
        const char* what;
        sqlite3* db;
        const char* sql;
        int bindIndex;
        const char* logged;
    };
    // In the last case the SQL has two placeholders and the bind asks for a third. Were it run
    // regardless, ?2 would be NULL, the condition true for every row, and the kept row deleted.
    const Case cases[] = {
        {"syntax", db, "DELEET FROM t WHERE name = ?", 1, "Execute failed, error = near \"DELEET\""},
        {"no table", db, "DELETE FROM missing WHERE name = ?", 1, "Execute failed, error = no such table"},
        {"no database", nullptr, "DELETE FROM t WHERE name = ?", 1, "Execute failed, error = database not open"},
        // A bind beyond the placeholders: the statement must not run with its value missing.
        {"bind out of range", db, "DELETE FROM t WHERE name = ? OR ?2 IS NULL", 3,
         "Execute failed, error = column index out of range"},
    };
    for (const Case& c : cases) {
        lines.clear();
        SqliteStatement statement(c.db, c.sql, "Test::Delete");
        statement.Bind(c.bindIndex, std::string("kept"));
        // The failed statement is asked to run three times, by NextRow, Run and Step, yet the
        // check below allows one logged failure in total.
        EXPECT_FALSE(statement.NextRow()) << c.what;
        EXPECT_FALSE(statement.Run()) << c.what;
        EXPECT_TRUE(statement.Failed()) << c.what;
        EXPECT_NE(statement.Step(), SQLITE_DONE) << c.what;
        const std::vector<std::string> failures = Lines("Execute failed");
        ASSERT_EQ(failures.size(), 1u) << c.what;
        EXPECT_NE(failures[0].find(c.logged), std::string::npos) << c.what << ": " << failures[0];
        // Searching backwards from position 0 matches only at the start, so this checks that the
        // level is 6.
        EXPECT_EQ(failures[0].rfind("6 ", 0), 0u) << failures[0];
        EXPECT_NE(failures[0].find("Test::Delete"), std::string::npos) << failures[0];
        EXPECT_EQ(Count(), 1) << c.what;
    }
}

// One object goes through its states in turn: empty, failed prepare, prepared and reused,
// finalized. With no caller name, the returned codes are the only sign of failure.
TEST_F(SqliteStatementTest, AnUnnamedStatementGivesTheCodesAndLogsNothing) {
    SqliteStatement statement;
    EXPECT_FALSE(statement.IsValid());
    EXPECT_EQ(statement.Step(), SQLITE_MISUSE);
    EXPECT_EQ(statement.Prepare(nullptr, "SELECT 1"), SQLITE_MISUSE);
    EXPECT_EQ(statement.Prepare(db, "SELEC 1"), SQLITE_ERROR);
    EXPECT_FALSE(statement.IsValid());
    EXPECT_EQ(statement.ColumnCount(), 0);
    EXPECT_EQ(statement.ColumnText(0), "");

    // Kept and run again, as a cache keeps its statements: Reset clears the values.
    ASSERT_EQ(statement.Prepare(db, "INSERT INTO t VALUES(?, ?)"), SQLITE_OK);
    ASSERT_TRUE(statement.IsValid());
    statement.Bind(1, std::string("a")).Bind(2, 1);
    EXPECT_EQ(statement.Step(), SQLITE_DONE);
    statement.Reset();
    // Only the number is bound this time. sqlite3_reset by itself keeps old bindings, so if the
    // values were not cleared as well, this row would read "a:2" instead of ":2".
    statement.Bind(2, 2);
    EXPECT_EQ(statement.Step(), SQLITE_DONE);
    statement.Reset();
    // Bind returns the statement, not a code, so the error is held until Step returns it, and no
    // row is inserted.
    statement.Bind(9, 3);  // a failed bind, forgotten by the next reset
    EXPECT_EQ(statement.Step(), SQLITE_RANGE);
    statement.Reset();
    statement.Bind(1, std::string("c")).Bind(2, 3);
    EXPECT_EQ(statement.Step(), SQLITE_DONE);
    statement.Finalize();
    EXPECT_FALSE(statement.IsValid());

    SqliteStatement rows(db, "SELECT name, n FROM t ORDER BY rowid", nullptr);
    std::vector<std::string> seen;
    while (rows.Step() == SQLITE_ROW) {
        seen.push_back(rows.ColumnText(0) + ":" + std::to_string(rows.ColumnInt(1)));
    }
    // Four steps were tried but three rows stand: the one with the failed bind is absent, and the
    // row after it shows that Reset made the statement usable again.
    EXPECT_EQ(seen, (std::vector<std::string>{"a:1", ":2", "c:3"}));
    EXPECT_TRUE(lines.empty()) << lines.front();
}

// The fixture already made t, so the first call fails inside SQLite, while the second has no
// connection at all; both must return false and log one line each, in call order.
TEST_F(SqliteStatementTest, ExecReportsAndLogsItsFailure) {
    EXPECT_FALSE(SqliteStatement::Exec(db, "CREATE TABLE t (x)", "Test::Exec"));
    EXPECT_FALSE(SqliteStatement::Exec(nullptr, "CREATE TABLE u (x)", "Test::Exec"));
    const std::vector<std::string> failures = Lines("Execute failed");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("table t already exists"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("database not open"), std::string::npos) << failures[1];
}

}  // namespace
