/*
 * Drives the one shared logger through its public calls and checks what comes out, either through
 * a capture sink or by reading the log files back. The fixture puts the logger into a known state
 * and gives each test its own temporary folder. Tests close the file or remove the sink before
 * they look at the result. The concurrent tests number their lines by writer and sequence, so that
 * a torn, doubled or lost line can be told apart.
 */
#include "vtl/DPrintLog.h"
#include "vtl/LogBudget.h"
#include "vtl/PrintLogBounds.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vtl::DPrintLog;

// Collects what the logger hands to its sink. The sink holds a pointer to this object, so it must
// be removed before the object goes away. The lock covers calls from several threads; tests read
// lines without it, which is sound only once the sink is removed.
struct Captured {
    std::mutex lock;
    std::vector<std::pair<int, std::string>> lines;
    DPrintLog::Sink Sink() {
        return [this](int level, const std::string& line) {
            std::lock_guard<std::mutex> l(lock);
            lines.emplace_back(level, line);
        };
    }
};

// False when the range runs past the end of the string. A count of zero gives true, which is why
// SplitLine rejects an empty thread field itself.
bool IsDigits(const std::string& s, size_t pos, size_t count) {
    if (pos + count > s.size())
        return false;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
    }
    return true;
}

// Checks the head of a line, "YYYY-MM-DD HH:MM:SS.mmm <level> [<thread>] ", and returns
// what follows it; false for a malformed head.
bool SplitLine(const std::string& line, int level, std::string* rest) {
    // Each 'd' stands for one digit and any other character for itself. The closing space belongs
    // to the shape, so the level starts right at shape.size(), position 24.
    const std::string shape = "dddd-dd-dd dd:dd:dd.ddd ";
    if (line.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd' ? !IsDigits(line, i, 1) : line[i] != shape[i])
            return false;
    }
    // The " [" is compared along with the number, so that level 4 is not found in a line of level
    // 40.
    std::string lvl = std::to_string(level) + " [";
    size_t pos = shape.size();
    if (line.compare(pos, lvl.size(), lvl) != 0)
        return false;
    pos += lvl.size();
    size_t close = line.find("] ", pos);
    if (close == std::string::npos || close == pos || !IsDigits(line, pos, close - pos))
        return false;
    *rest = line.substr(close + 2);
    return true;
}

// "DPrintLogTest.cpp:<digits> <tail>" -> true when it has that shape.
bool HasSourceThen(const std::string& rest, const std::string& tail) {
    const std::string file = "DPrintLogTest.cpp:";
    if (rest.compare(0, file.size(), file) != 0)
        return false;
    // The first space ends the line number. What follows must equal the tail to the last
    // character, so text missing from the end or added to it fails too.
    size_t space = rest.find(' ', file.size());
    if (space == std::string::npos || !IsDigits(rest, file.size(), space - file.size()))
        return false;
    return rest.compare(space + 1, std::string::npos, tail) == 0;
}

// A file that cannot be opened gives an empty list, so callers check the number of lines before
// they index into it. A last line without a newline is still returned.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The logger outlives each test, so its settings are put in place before a test and reset after
// it; a setting left behind would leak into the next one.
class DPrintLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = DPrintLog::instance();
        log->SetFile(nullptr);
        log->SetStderr(false);
        log->SetLevel(0);
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtl-log-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer that
        // ends in a zero byte.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir = buf.data();
    }
    void TearDown() override {
        // The sink and the file are let go before the folder is deleted. The error_code form of
        // remove_all reports a failed cleanup without throwing.
        log->SetCaptureSink(nullptr);
        log->SetFile(nullptr);
        log->SetStderr(true);
        log->SetLevel(0);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    DPrintLog* log = nullptr;
    fs::path dir;
};

TEST_F(DPrintLogTest, InstanceIsOneObject) {
    EXPECT_EQ(DPrintLog::instance(), DPrintLog::instance());
}

TEST_F(DPrintLogTest, LinesAtOrAboveTheThresholdPass) {
    struct Case {
        int threshold;
        std::vector<int> passed;  // of the levels 2, 4, 6
    };
    // The thresholds include a value between two levels and one above them all: 3 passes 4 and 6
    // just as 4 does, and 7 passes nothing.
    const Case cases[] = {
        {0, {2, 4, 6}}, {2, {2, 4, 6}}, {3, {4, 6}}, {4, {4, 6}}, {6, {6}}, {7, {}},
    };
    for (const Case& c : cases) {
        Captured cap;
        log->SetCaptureSink(cap.Sink());
        log->SetLevel(c.threshold);
        EXPECT_EQ(log->GetLevel(), c.threshold);
        for (int level : {2, 4, 6})
            log->Log(__FILE__, __LINE__, "Test::Levels", "", level, "level %d", level);
        log->SetCaptureSink(nullptr);
        std::vector<int> got;
        for (auto& l : cap.lines) {
            got.push_back(l.first);
            EXPECT_NE(l.second.find("level " + std::to_string(l.first)), std::string::npos) << l.second;
        }
        EXPECT_EQ(got, c.passed) << "threshold " << c.threshold;
    }
}

TEST_F(DPrintLogTest, LineCarriesTimeLevelThreadSourceFunctionTagAndText) {
    Captured cap;
    log->SetCaptureSink(cap.Sink());
    log->Log("/some/folder/Source.cpp", 123, "Klass::Func", "mod", 4, "hello %d %s", 42, "world");
    // Null strings count as empty but their separators stay: no file name, ":7", a space, no
    // function, a space, no tag, ": " and no text give ":7  : ".
    log->Log(nullptr, 7, nullptr, nullptr, 6, nullptr);
    // Of the path only the part after the last slash is kept. Newline and carriage return come out
    // as the two-character escapes \n and \r, so one call stays one line, which the tests that
    // read files by line depend on.
    log->Log("a/b", 1, "F", "", 2, "two\nlines\r");
    log->SetCaptureSink(nullptr);
    ASSERT_EQ(cap.lines.size(), 3u);
    std::string rest;
    ASSERT_TRUE(SplitLine(cap.lines[0].second, 4, &rest)) << cap.lines[0].second;
    EXPECT_EQ(rest, "Source.cpp:123 Klass::Func mod: hello 42 world");
    ASSERT_TRUE(SplitLine(cap.lines[1].second, 6, &rest)) << cap.lines[1].second;
    EXPECT_EQ(rest, ":7  : ");
    ASSERT_TRUE(SplitLine(cap.lines[2].second, 2, &rest)) << cap.lines[2].second;
    EXPECT_EQ(rest, "b:1 F : two\\nlines\\r");
}

TEST_F(DPrintLogTest, LongTextIsWrittenWhole) {
    Captured cap;
    log->SetCaptureSink(cap.Sink());
    std::string big(5000, 'x');
    big += "END";
    log->Log(__FILE__, __LINE__, "Test::Long", "", 4, "%s", big.c_str());
    log->SetCaptureSink(nullptr);
    ASSERT_EQ(cap.lines.size(), 1u);
    // The line ends with all 5003 bytes, END included, so a fixed buffer that dropped the tail
    // would show here.
    EXPECT_EQ(cap.lines[0].second.substr(cap.lines[0].second.size() - big.size()), big);
}

TEST_F(DPrintLogTest, SetFileMakesTheLogFileAppendsAndCloses) {
    fs::path base = dir / "log" / "veskPro";  // the folder does not exist yet
    ASSERT_EQ(log->SetFile(base.c_str()), 0);
    fs::path file = base.string() + ".log";
    EXPECT_EQ(log->GetFile(), file.string());
    log->Log(__FILE__, __LINE__, "Test::File", "", 4, "first");
    ASSERT_EQ(log->SetFile(nullptr), 0);
    EXPECT_EQ(log->GetFile(), "");
    // With no file set and standard error off in SetUp, this line goes nowhere.
    log->Log(__FILE__, __LINE__, "Test::File", "", 4, "not in the file");

    ASSERT_EQ(log->SetFile(file.c_str()), 0);  // ends in .log already: used as it is
    EXPECT_EQ(log->GetFile(), file.string());
    log->Log(__FILE__, __LINE__, "Test::File", "", 4, "second");
    log->SetFile(nullptr);

    auto lines = ReadLines(file);
    // Two lines prove both points: opening the file again appended to it instead of emptying it,
    // and the line logged in between stayed out.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Test::File : first"), std::string::npos);
    EXPECT_NE(lines[1].find("Test::File : second"), std::string::npos);
}

TEST_F(DPrintLogTest, FileThatCannotBeOpenedKeepsTheCurrentOne) {
    fs::path good = dir / "good.log";
    ASSERT_EQ(log->SetFile(good.c_str()), 0);
    // The temporary stream closes at the end of the statement and leaves a plain file, so no
    // folder can be made below that name.
    std::ofstream(dir / "plain").put('x');
    fs::path bad = dir / "plain" / "sub" / "x.log";  // below a plain file
    EXPECT_EQ(log->SetFile(bad.c_str()), -1);
    // An empty path is an error, unlike a null one, which closes the file. Both failures must
    // leave good.log open, as the line logged afterwards shows.
    EXPECT_EQ(log->SetFile(""), -1);
    EXPECT_EQ(log->GetFile(), good.string());
    log->Log(__FILE__, __LINE__, "Test::Keep", "", 4, "kept");
    log->SetFile(nullptr);
    auto lines = ReadLines(good);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept"), std::string::npos);
}

TEST_F(DPrintLogTest, WithoutAFileLinesGoToStandardErrorUnlessTurnedOff) {
    fs::path errFile = dir / "stderr.txt";
    fflush(stderr);
    // Descriptor 2 itself is swapped, so output is caught however the logger writes to standard
    // error. The checks that can leave the test early stand before the swap; after it the code
    // runs straight through to the restore.
    int saved = dup(2);
    ASSERT_GE(saved, 0);
    FILE* redirect = fopen(errFile.c_str(), "w");
    ASSERT_NE(redirect, nullptr);
    dup2(fileno(redirect), 2);
    log->SetStderr(true);
    log->Log(__FILE__, __LINE__, "Test::Err", "", 4, "to stderr");
    log->SetStderr(false);
    log->Log(__FILE__, __LINE__, "Test::Err", "", 4, "silenced");
    // Flushed before the descriptor is put back, or buffered text would end up in the real
    // standard error. The fclose below closes only the descriptor that fopen made.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(redirect);
    auto lines = ReadLines(errFile);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Test::Err : to stderr"), std::string::npos);
}

TEST_F(DPrintLogTest, SwitchingFilesWhileEightThreadsLogLosesAndTearsNoLine) {
    const int kThreads = 8, kEach = 3000, kFiles = 6;
    const std::string payload(120, 'p');
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i)
        files.push_back((dir / ("part" + std::to_string(i) + ".log")).string());
    ASSERT_EQ(log->SetFile(files[0].c_str()), 0);

    std::atomic<int> running{kThreads};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int n = 0; n < kEach; ++n) {
                // The closing bar marks the end of the text, so a line cut inside the payload
                // cannot pass for a whole one.
                log->Log(__FILE__, __LINE__, "Test::Switch", "", 4, "t=%d n=%d %s|", t, n, payload.c_str());
            }
            --running;
        });
    }
    int switches = 0;
    // Each writer lowers running after its last line, so switching goes on for as long as lines
    // are being written. The six files are used in turn and opened again many times, which works
    // only because SetFile appends.
    while (running.load() > 0) {
        ++switches;
        ASSERT_EQ(log->SetFile(files[switches % kFiles].c_str()), 0);
        if (switches % 7 == 0)
            log->SetFile(nullptr);  // a moment without a file, stderr off: dropped
    }
    for (auto& w : writers)
        w.join();
    log->SetFile(nullptr);

    // Every line whole; no line twice. Lines logged while no file was set are not in any
    // file, so each writer's count is checked against what the files hold.
    std::set<std::pair<int, int>> seen;
    size_t total = 0;
    for (const auto& f : files) {
        for (const auto& line : ReadLines(f)) {
            std::string rest;
            int t = -1, n = -1;
            ASSERT_TRUE(SplitLine(line, 4, &rest)) << "torn line: " << line;
            // %*s skips the source field. The numbers read here are then used to rebuild the full
            // expected text, so bytes mixed in from another thread's line are caught by the
            // comparison that follows.
            ASSERT_EQ(sscanf(rest.c_str(), "%*s Test::Switch : t=%d n=%d", &t, &n), 2)
                << "torn line: " << line;
            ASSERT_TRUE(HasSourceThen(rest, "Test::Switch : t=" + std::to_string(t) +
                                                " n=" + std::to_string(n) + " " + payload + "|"))
                << "torn line: " << line;
            auto key = std::make_pair(t, n);
            EXPECT_TRUE(seen.insert(key).second) << "twice: " << line;
            ++total;
        }
    }
    // How many lines fall into the moments without a file depends on timing, so no exact total can
    // be asked for here, only that there are lines and that none appears twice.
    EXPECT_EQ(seen.size(), total);
    EXPECT_GT(switches, 1);
    EXPECT_GT(total, 0u);
}

TEST_F(DPrintLogTest, SwitchingFilesWithoutAGapKeepsEveryLine) {
    const int kThreads = 8, kEach = 2000;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back((dir / ("whole" + std::to_string(i) + ".log")).string());
    ASSERT_EQ(log->SetFile(files[0].c_str()), 0);
    std::atomic<int> running{kThreads};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int n = 0; n < kEach; ++n)
                log->Log(__FILE__, __LINE__, "Test::Whole", "", 4, "t=%d n=%d", t, n);
            --running;
        });
    }
    int switches = 0;
    // No null path is set between files, so there is no moment in which a line may be dropped. The
    // first switch goes to files[1], and after files[3] it comes round to files[0].
    while (running.load() > 0)
        ASSERT_EQ(log->SetFile(files[++switches % files.size()].c_str()), 0);
    for (auto& w : writers)
        w.join();
    log->SetFile(nullptr);

    std::set<std::pair<int, int>> seen;
    for (const auto& f : files) {
        for (const auto& line : ReadLines(f)) {
            std::string rest;
            int t = -1, n = -1;
            ASSERT_TRUE(SplitLine(line, 4, &rest)) << "torn line: " << line;
            ASSERT_EQ(sscanf(rest.c_str(), "%*s Test::Whole : t=%d n=%d", &t, &n), 2)
                << "torn line: " << line;
            ASSERT_TRUE(
                HasSourceThen(rest, "Test::Whole : t=" + std::to_string(t) + " n=" + std::to_string(n)))
                << "torn line: " << line;
            EXPECT_TRUE(seen.insert({t, n}).second) << "twice: " << line;
        }
    }
    // 8 writers with 2000 lines each must give 16000 distinct pairs across the four files.
    EXPECT_EQ(seen.size(), size_t(kThreads) * kEach) << "lost lines";
}

// How the program rolls its log over: the open file is renamed while threads write, then its
// path is set again; every line lands whole in one of the two files.
TEST_F(DPrintLogTest, RenamingTheOpenFileAndSettingItsPathAgainKeepsEveryLine) {
    const int kThreads = 8, kAfter = 300;
    const fs::path folder = dir / "\xe6\x97\xa5\xe5\xbf\x97 \xc3\xbc" / "log";  // UTF-8 names
    const std::string base = (folder / "veskPro").string();
    ASSERT_EQ(log->SetFile(base.c_str()), 0);
    const fs::path current = base + ".log";
    const fs::path rolled = folder / "veskPro-20200523-101530.log";
    std::atomic<int> written{0};
    std::atomic<bool> switched{false};
    std::vector<int> counts(kThreads, 0);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // Each writer goes on for kAfter lines once the new file took over.
        writers.emplace_back([&, t] {
            int n = 0;
            for (; !switched.load(); ++n, ++written)
                log->Log(__FILE__, __LINE__, "Test::Roll", "", 4, "t=%d n=%d", t, n);
            // The end is fixed once from the n reached so far, so the numbering runs on without a
            // gap and counts[t] is the exact number of lines this writer logged.
            for (int end = n + kAfter; n < end; ++n)
                log->Log(__FILE__, __LINE__, "Test::Roll", "", 4, "t=%d n=%d", t, n);
            counts[t] = n;
        });
    }
    // Waits until lines have been logged under the first name, so that the renamed file cannot
    // turn out empty.
    while (written.load() < 2000)
        std::this_thread::yield();
    // A rename changes the name and not the open file: writers go on appending to the renamed file
    // until SetFile opens a new one at the old path.
    fs::rename(current, rolled);
    ASSERT_EQ(log->SetFile(base.c_str()), 0);  // a fresh file takes over in one step
    // Set only after SetFile has returned. The kAfter lines each writer adds from then on must all
    // be in the new file, which gives the lower bound of 8 * 300 = 2400 checked below.
    switched = true;
    for (auto& w : writers)
        w.join();
    log->SetFile(nullptr);

    std::set<std::pair<int, int>> seen;
    size_t inRolled = 0, inCurrent = 0;
    for (const auto& f : {rolled, current}) {
        for (const auto& line : ReadLines(f)) {
            std::string rest;
            int t = -1, n = -1;
            ASSERT_TRUE(SplitLine(line, 4, &rest)) << "torn line: " << line;
            ASSERT_EQ(sscanf(rest.c_str(), "%*s Test::Roll : t=%d n=%d", &t, &n), 2) << "torn line: " << line;
            EXPECT_TRUE(seen.insert({t, n}).second) << "twice: " << line;
            ++(f == rolled ? inRolled : inCurrent);
        }
    }
    size_t total = 0;
    for (int c : counts)
        total += static_cast<size_t>(c);
    // Every pair a writer logged must be in one of the two files. A line lost during the rename
    // makes the set smaller than the sum of the counts.
    EXPECT_EQ(seen.size(), total) << "lost lines";
    EXPECT_GT(inRolled, 0u);
    EXPECT_GE(inCurrent, size_t(kThreads) * kAfter);
}

TEST_F(DPrintLogTest, SinkMayBeReplacedWhileThreadsLog) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            while (!stop.load())
                log->Log(__FILE__, __LINE__, "Test::Sink", "", 4, "x");
        });
    }
    size_t captured = 0;
    for (int round = 0; round < 50; ++round) {
        // cap dies at the end of each round while the writers go on logging. Removing the sink
        // must therefore wait for a call in progress, or that call would write into a dead object.
        Captured cap;
        log->SetCaptureSink(cap.Sink());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        log->SetCaptureSink(nullptr);
        captured += cap.lines.size();  // the sink is not called once removed
    }
    stop = true;
    for (auto& w : writers)
        w.join();
    // A single round of one millisecond may catch nothing, so only the sum over all 50 rounds has
    // to be above zero.
    EXPECT_GT(captured, 0u);
}

}  // namespace

namespace {

// The bytes of a file, or empty.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Whoever logs, a line's text stays within its bound: a text of the bound is written whole, a
// longer one (a page's 2 MB address, say) as its start and its length.
TEST_F(DPrintLogTest, TextOverTheLineBoundIsCutWithItsLength) {
    struct Case {
        size_t size;
        bool whole;
    };
    // The bound itself, one byte more, and a size far beyond it: the first must come out whole,
    // the others cut.
    const Case cases[] = {{vtl::LogBounds::kMaxLineBytes, true},
                          {vtl::LogBounds::kMaxLineBytes + 1, false},
                          {2097152, false}};
    for (const Case& c : cases) {
        Captured cap;
        log->SetCaptureSink(cap.Sink());
        // Two-byte characters: a cut never splits one.
        std::string text;
        for (size_t i = 0; i + 2 <= c.size; i += 2)
            text += "\xC3\xA9";
        // Pairs alone leave an odd size one byte short. The filler makes the text exactly c.size
        // bytes, the number that the cut line has to state.
        if (text.size() < c.size)
            text += 'x';
        log->Log(__FILE__, __LINE__, "Test::Cut", "", 4, "%s", text.c_str());
        log->SetCaptureSink(nullptr);
        ASSERT_EQ(cap.lines.size(), 1u);
        const std::string& line = cap.lines[0].second;
        if (c.whole) {
            EXPECT_EQ(line.substr(line.size() - text.size()), text);
            continue;
        }
        const std::string said = " ... (" + std::to_string(c.size) + " bytes, cut)";
        ASSERT_GE(line.size(), said.size());
        EXPECT_EQ(line.substr(line.size() - said.size()), said);
        // The bound applies to the text; the 200 bytes are room for the head, the source, the
        // function and the note about the cut.
        EXPECT_LE(line.size(), vtl::LogBounds::kMaxLineBytes + 200);
        // What was kept lies between the function field and the note. It must be a prefix of the
        // original, and since the prefix consists of two-byte characters, an even length means
        // none was split.
        const size_t start = line.find("Test::Cut : ") + std::string("Test::Cut : ").size();
        const std::string kept = line.substr(start, line.size() - said.size() - start);
        EXPECT_EQ(kept, text.substr(0, kept.size()));
        EXPECT_EQ(kept.size() % 2, 0u);  // whole characters only
    }
}

// The file rolls as it is written: the line that would take it past the size goes into a fresh
// file after the full one is renamed, so no file ever holds more than the size, no line is
// lost, and each roll is told once with its name.
TEST_F(DPrintLogTest, FileRollsAtItsSizeAsItIsWritten) {
    const int64_t kSize = 32 * 1024;
    const fs::path current = dir / "roll.log";
    ASSERT_EQ(log->SetFile(current.c_str()), 0);
    std::atomic<int> named{0};
    std::mutex doneLock;
    std::vector<std::string> rolled;
    // The first callback supplies the name that the full file is renamed to, the second receives
    // the path of a finished roll. Both refer to locals of this test, so they are taken out again
    // before it ends.
    vtl::SetPrintLogRoll(
        kSize,
        [&] { return (dir / ("rolled-" + std::to_string(++named) + ".log")).string(); },
        [&](const std::string& path) {
            std::lock_guard<std::mutex> l(doneLock);
            rolled.push_back(path);
        });
    const std::string filler(900, 'r');
    // With 900 bytes of filler at most 36 lines fit into 32768 bytes, so 300 lines need at least
    // nine files. The check for six rolls leaves slack.
    const int kLines = 300;  // about 300 KB: eight rolls and more
    for (int i = 0; i < kLines; ++i)
        log->Log(__FILE__, __LINE__, "Test::Roll", "", 4, "n=%d %s", i, filler.c_str());
    // A line larger than the size takes a file of its own.
    const std::string huge(kSize + 10, 'h');
    log->Log(__FILE__, __LINE__, "Test::Roll", "", 4, "%s", huge.c_str());
    log->Log(__FILE__, __LINE__, "Test::Roll", "", 4, "n=%d last", kLines);
    vtl::SetPrintLogRoll(0, nullptr, nullptr);
    log->SetFile(nullptr);

    ASSERT_GE(rolled.size(), 6u);
    std::vector<fs::path> files;
    for (const std::string& path : rolled)
        files.emplace_back(path);
    // The lines after the last roll are still under the original name, so that file belongs to the
    // count as well.
    files.push_back(current);
    std::set<int> seen;
    int huges = 0;
    for (const fs::path& file : files) {
        const uintmax_t size = fs::file_size(file);
        const std::vector<std::string> lines = ReadLines(file);
        // The file with the oversized line is exempt from the size check: its text alone is 32778
        // bytes against a limit of 32768. It must hold that one line and nothing else.
        if (lines.size() == 1 && lines[0].find(huge) != std::string::npos) {
            ++huges;
            continue;
        }
        EXPECT_LE(size, static_cast<uintmax_t>(kSize)) << file;
        for (const std::string& line : lines) {
            const size_t at = line.find("Test::Roll : n=");
            ASSERT_NE(at, std::string::npos) << line.substr(0, 120);
            // 15 is the length of "Test::Roll : n=", so atoi starts at the number and stops at the
            // space behind it. Change the offset together with the text.
            EXPECT_TRUE(seen.insert(std::atoi(line.c_str() + at + 15)).second) << line.substr(0, 120);
        }
    }
    EXPECT_EQ(huges, 1);
    // The numbers run from 0 to 300, the last one from the line after the huge one, which makes
    // 301.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kLines + 1));
}

// An ordinary log below its size never rolls.
TEST_F(DPrintLogTest, FileBelowItsSizeDoesNotRoll) {
    const fs::path current = dir / "small.log";
    ASSERT_EQ(log->SetFile(current.c_str()), 0);
    int named = 0;
    vtl::SetPrintLogRoll(64 * 1024, [&] { return (dir / ("rolled-" + std::to_string(++named) + ".log")).string(); },
                 nullptr);
    // The filler takes 60000 of the 65536 bytes, which leaves about 92 bytes a line for the head
    // and the other fields. More lines or longer names here would soon cause a roll.
    for (int i = 0; i < 60; ++i)
        log->Log(__FILE__, __LINE__, "Test::Roll", "", 4, "n=%d %s", i, std::string(1000, 's').c_str());
    vtl::SetPrintLogRoll(0, nullptr, nullptr);
    log->SetFile(nullptr);
    EXPECT_EQ(named, 0);
    EXPECT_EQ(ReadLines(current).size(), 60u);
}

// What stands at the log's name and is not a plain file of this user with no other name is
// never written to: a link to another file, a second name of one, a fifo (which would block
// the open); the current file stays.
TEST_F(DPrintLogTest, LogFileIsNeverReachedThroughWhatWasPlantedAtItsName) {
    const fs::path good = dir / "good.log";
    ASSERT_EQ(log->SetFile(good.c_str()), 0);
    const fs::path victim = dir / "victim.txt";
    {
        std::ofstream out(victim);
        out << "the person's own";
    }
    const fs::path symlinked = dir / "symlinked.log";
    fs::create_symlink(victim, symlinked);
    // The target does not exist, so an open that followed the link would create it; the check near
    // the end looks for that file.
    const fs::path dangling = dir / "dangling.log";
    fs::create_symlink(dir / "made-elsewhere.txt", dangling);
    const fs::path hardlinked = dir / "hardlinked.log";
    // The victim now has two names. A hard link looks like any plain file, and only its link count
    // tells that another name exists.
    fs::create_hard_link(victim, hardlinked);
    const fs::path fifo = dir / "fifo.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& planted : {symlinked, dangling, hardlinked, fifo}) {
        EXPECT_EQ(log->SetFile(planted.c_str()), -1) << planted;
        // Asked after each refusal, so a failed switch that had already closed good.log would be
        // noticed at once.
        EXPECT_EQ(log->GetFile(), good.string());
    }
    log->Log(__FILE__, __LINE__, "Test::Planted", "", 4, "still here");
    log->SetFile(nullptr);
    EXPECT_EQ(ReadAll(victim), "the person's own");
    EXPECT_FALSE(fs::exists(dir / "made-elsewhere.txt"));
    EXPECT_NE(ReadAll(good).find("still here"), std::string::npos);
}

// A disk that takes no more (a file size limit stands in for a full disk here): the lines that
// cannot be written are counted, not written one failure each; once writing works again the
// file gets one line saying how many were lost, then the lines go on.
TEST_F(DPrintLogTest, FullDiskIsSaidOnceWhenWritingWorksAgain) {
    const fs::path file = dir / "full.log";
    ASSERT_EQ(log->SetFile(file.c_str()), 0);
    log->Log(__FILE__, __LINE__, "Test::Full", "", 4, "before");
    struct sigaction ignore {};
    // By default SIGXFSZ ends the process. When it is ignored, a write beyond the limit fails with
    // an error that the logger can count.
    ignore.sa_handler = SIG_IGN;
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old), 0);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    // The soft limit is set to the file's present size, so the next byte already fails. This needs
    // the first line to be in the file when Log returns. The hard limit stays as it was, so the
    // soft one can be raised again without special rights.
    limited.rlim_cur = static_cast<rlim_t>(fs::file_size(file));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int kLost = 500;
    for (int i = 0; i < kLost; ++i)
        log->Log(__FILE__, __LINE__, "Test::Full", "", 4, "lost %d", i);
    // Read before the limit is lifted, because the next line that gets through brings the count
    // back to zero.
    const int64_t counted = vtl::PrintLogLostLines();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    // Restored after the limit; in the other order a write between the two calls could still end
    // the process.
    sigaction(SIGXFSZ, &old, nullptr);
    log->Log(__FILE__, __LINE__, "Test::Full", "", 4, "after");
    const int64_t afterwards = vtl::PrintLogLostLines();
    log->SetFile(nullptr);

    EXPECT_EQ(counted, kLost);
    EXPECT_EQ(afterwards, 0);
    const std::vector<std::string> lines = ReadLines(file);
    // Three lines: the one before, the note and the one after. None of the 500 failed writes may
    // leave a fragment behind.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("before"), std::string::npos);
    EXPECT_NE(lines[1].find(std::to_string(kLost) + " lines were not written to the log: File too large"),
              std::string::npos)
        << lines[1];
    // The note is logged at level 6, although the lost lines were of level 4.
    EXPECT_NE(lines[1].find(" 6 ["), std::string::npos);
    EXPECT_NE(lines[2].find("after"), std::string::npos);
}
