/*
 * Checks the static string helpers of ZRLogicFunctions with tables of inputs and expected results,
 * each table walked by a loop that puts the failing input into the message in most tests. The
 * helpers are called directly, with no library object or set-up. PathPath also writes to the
 * process-wide print log, so its tests put a LogCapture on the stack, which redirects that log
 * into memory until the scope ends. Because the log is a shared singleton, two captures must not
 * be alive at once: the inner one would take over the sink and clear it when it ends.
 */
#include "ZRLogicFunctions.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "vtl/DPrintLog.h"

namespace {

using ZRLogic::ZRLogicFunctions;
using Pieces = std::vector<std::string>;

// Collects the print log's lines while it lives; restores the level and stderr output.
class LogCapture {
public:
    // The old level is read in the initializer list, before the body overwrites it with 0. The
    // sink lambda keeps this, so the object has to stay at one address while the sink is
    // installed.
    LogCapture() : m_oldLevel(vtl::DPrintLog::instance()->GetLevel()) {
        vtl::DPrintLog::instance()->SetLevel(0);
        vtl::DPrintLog::instance()->SetStderr(false);
        vtl::DPrintLog::instance()->SetCaptureSink([this](int level, const std::string& line) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.emplace_back(level, line);
        });
    }
    ~LogCapture() {
        // The sink goes first, because it points into this object and would write to dead members
        // if a line were logged later. Only the level was saved; stderr is switched on whatever
        // its state was before.
        vtl::DPrintLog::instance()->SetCaptureSink(vtl::DPrintLog::Sink());
        vtl::DPrintLog::instance()->SetStderr(true);
        vtl::DPrintLog::instance()->SetLevel(m_oldLevel);
    }
    // Returns a copy made under the lock, so the caller can read it while further lines arrive.
    std::vector<std::pair<int, std::string>> Lines() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }

private:
    int m_oldLevel;
    std::mutex m_lock;
    std::vector<std::pair<int, std::string>> m_lines;
};

bool EndsWith(const std::string& s, const std::string& tail) {
    // The size test must come first: the sizes are unsigned, so a tail longer than s would make
    // the subtraction wrap around to a huge position.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ZRLogicFunctions, ConvertTimeKeepsFourteenDigits) {
    // The digits alone count, and a T goes after the eighth. With milliseconds there are seventeen
    // digits and the last three are dropped; with fewer than fourteen the result is empty.
    const std::pair<std::string, std::string> cases[] = {
        {"2020-05-23 13:29:56", "20200523T132956"},
        {"20200523132956", "20200523T132956"},
        {"2020-05-23 13:29", ""},  // twelve digits
        {"2020-05-23 13:29:56.789", "20200523T132956"},
        {"2020/05/23T13:29:5", ""},  // thirteen digits
        {"x2020y05z23 13h29m56s", "20200523T132956"},
        {"", ""},
        {"no digits at all", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZRLogicFunctions::ConvertTimeTo_yyyyMMddTHHmmss(c.first), c.second)
            << "input \"" << c.first << "\"";
    }
}

TEST(ZRLogicFunctions, IsVecContainsStrComparesExactly) {
    const std::vector<std::string> names = {"ID", "SN", "CHNL_CACHE"};
    const std::pair<std::string, bool> cases[] = {
        {"ID", true}, {"CHNL_CACHE", true}, {"id", false}, {"CHNL", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZRLogicFunctions::IsVecContainsStr(names, c.first), c.second) << c.first;
    }
    // An empty string is an ordinary value here: it is not found in an empty vector, but is found
    // in one that holds an empty string.
    EXPECT_FALSE(ZRLogicFunctions::IsVecContainsStr({}, ""));
    EXPECT_TRUE(ZRLogicFunctions::IsVecContainsStr({""}, ""));
}

TEST(ZRLogicFunctions, StrReplaceCharReplacesEveryByte) {
    struct Case {
        std::string text;
        char from;
        char to;
        std::string expected;
    };
    // The last text needs its explicit length 3, since building a string from the bare literal
    // would stop at the zero byte after "a".
    const Case cases[] = {
        {"a\\b\\c", '\\', '/', "a/b/c"},
        {"\\\\x\\", '\\', '/', "//x/"},
        {"abc", 'z', 'y', "abc"},
        {"", 'a', 'b', ""},
        {std::string("a\0b", 3), '\0', '-', "a-b"},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        ZRLogicFunctions::StrReplaceChar(s, c.from, c.to);
        EXPECT_EQ(s, c.expected);
    }
}

TEST(ZRLogicFunctions, PathPathJoinsFolderAndName) {
    struct Case {
        std::string folder;
        std::string name;
        std::string expected;
    };
    // Backslashes in the folder turn into slashes, and one slash is added unless the folder then
    // ends with one. A name that starts with a slash therefore yields two in a row.
    const Case cases[] = {
        {"C:\\data", "Org.db", "C:/data/Org.db"},
        {"C:/data/", "Org.db", "C:/data/Org.db"},
        {"C:\\data\\", "Org.db", "C:/data/Org.db"},
        {"/home/u/.local", "DevInfoCache.db", "/home/u/.local/DevInfoCache.db"},
        {"/", "x", "/x"},
        {"dir", "sub\\file", "dir/sub\\file"},  // the name stays as it is
        {"dir", "/file", "dir//file"},
    };
    LogCapture capture;
    for (const Case& c : cases) {
        EXPECT_EQ(ZRLogicFunctions::PathPath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
    }
    EXPECT_TRUE(capture.Lines().empty()) << "a valid join logs nothing";
}

TEST(ZRLogicFunctions, PathPathWithEmptyPartLogsEmpty) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "Org.db"},
        {"C:\\data", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // A fresh capture for each pair makes the expected count of one line apply to that pair
        // alone.
        LogCapture capture;
        EXPECT_EQ(ZRLogicFunctions::PathPath(c.first, c.second), "");
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u) << "folder \"" << c.first << "\", name \"" << c.second << "\"";
        EXPECT_EQ(lines[0].first, 6);
        EXPECT_NE(lines[0].second.find("ZRLogicFunctions.cpp:"), std::string::npos) << lines[0].second;
        EXPECT_NE(lines[0].second.find(" ZRLogic::ZRLogicFunctions::PathPath "), std::string::npos)
            << lines[0].second;
        EXPECT_TRUE(EndsWith(lines[0].second, ": empty")) << lines[0].second;
    }
}

TEST(ZRLogicFunctions, SplitKeepsEveryPiece) {
    struct Case {
        std::string text;
        std::string separator;
        Pieces expected;
    };
    // The expected pieces follow from adding the separator to the text and cutting at each match.
    // "a-" becomes "a---": the match at index 1 gives "a", and the single dash left over matches
    // nothing and is lost. "a---b" becomes "a---b--", which gives "a" and then "-b".
    const Case cases[] = {
        {"a,b", ",", {"a", "b"}},      {"a,,b", ",", {"a", "", "b"}},
        {"a,b,", ",", {"a", "b", ""}}, {"", ",", {""}},
        {",", ",", {"", ""}},          {"abc", ",", {"abc"}},
        {"a--b", "--", {"a", "b"}},    {"--a", "--", {"", "a"}},
        {"a-b", "--", {"a-b"}},        {"a---b", "--", {"a", "-b"}},
        {"a-", "--", {"a"}},  // the added separator overlaps the text's own dash
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZRLogicFunctions::split(c.text, c.separator), c.expected)
            << "text \"" << c.text << "\", separator \"" << c.separator << "\"";
    }
}

TEST(ZRLogicFunctions, SplitWithEmptySeparatorReturnsWholeText) {
    const std::string texts[] = {"", "a", "a,b,c"};
    for (const std::string& text : texts) {
        // The braces build a vector with the text as its one element, so an empty text must give
        // one empty piece, not an empty vector.
        EXPECT_EQ(ZRLogicFunctions::split(text, ""), Pieces{text});
    }
}

TEST(ZRLogicFunctions, IsStrContainsStrMatchesWholePieces) {
    struct Case {
        std::string list;
        std::string item;
        bool expected;
    };
    // An empty item matches when the list has an empty piece: between two commas, after a trailing
    // comma, or as the single piece of an empty list.
    const Case cases[] = {
        {"share,auth", "auth", true},
        {"share,auth", "share", true},
        {"share,auth", "aut", false},
        {"share,auth", "Auth", false},
        {"", "", true},
        {"share,,auth", "", true},
        {"share,auth", "", false},
        {"share,auth,", "", true},
        {"share", "share,auth", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZRLogicFunctions::IsStrContainsStr(c.list, c.item), c.expected)
            << "list \"" << c.list << "\", item \"" << c.item << "\"";
    }
}

}  // namespace
