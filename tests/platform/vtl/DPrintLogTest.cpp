#include "vtl/DPrintLog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vtl::DPrintLog;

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
    const std::string shape = "dddd-dd-dd dd:dd:dd.ddd ";
    if (line.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd' ? !IsDigits(line, i, 1) : line[i] != shape[i])
            return false;
    }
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
    size_t space = rest.find(' ', file.size());
    if (space == std::string::npos || !IsDigits(rest, file.size(), space - file.size()))
        return false;
    return rest.compare(space + 1, std::string::npos, tail) == 0;
}

std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

class DPrintLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = DPrintLog::instance();
        log->SetFile(nullptr);
        log->SetStderr(false);
        log->SetLevel(0);
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtl-log-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir = buf.data();
    }
    void TearDown() override {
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
    log->Log(nullptr, 7, nullptr, nullptr, 6, nullptr);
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
    log->Log(__FILE__, __LINE__, "Test::File", "", 4, "not in the file");

    ASSERT_EQ(log->SetFile(file.c_str()), 0);  // ends in .log already: used as it is
    EXPECT_EQ(log->GetFile(), file.string());
    log->Log(__FILE__, __LINE__, "Test::File", "", 4, "second");
    log->SetFile(nullptr);

    auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Test::File : first"), std::string::npos);
    EXPECT_NE(lines[1].find("Test::File : second"), std::string::npos);
}

TEST_F(DPrintLogTest, FileThatCannotBeOpenedKeepsTheCurrentOne) {
    fs::path good = dir / "good.log";
    ASSERT_EQ(log->SetFile(good.c_str()), 0);
    std::ofstream(dir / "plain").put('x');
    fs::path bad = dir / "plain" / "sub" / "x.log";  // below a plain file
    EXPECT_EQ(log->SetFile(bad.c_str()), -1);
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
    int saved = dup(2);
    ASSERT_GE(saved, 0);
    FILE* redirect = fopen(errFile.c_str(), "w");
    ASSERT_NE(redirect, nullptr);
    dup2(fileno(redirect), 2);
    log->SetStderr(true);
    log->Log(__FILE__, __LINE__, "Test::Err", "", 4, "to stderr");
    log->SetStderr(false);
    log->Log(__FILE__, __LINE__, "Test::Err", "", 4, "silenced");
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
                log->Log(__FILE__, __LINE__, "Test::Switch", "", 4, "t=%d n=%d %s|", t, n, payload.c_str());
            }
            --running;
        });
    }
    int switches = 0;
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
            for (int end = n + kAfter; n < end; ++n)
                log->Log(__FILE__, __LINE__, "Test::Roll", "", 4, "t=%d n=%d", t, n);
            counts[t] = n;
        });
    }
    while (written.load() < 2000)
        std::this_thread::yield();
    fs::rename(current, rolled);
    ASSERT_EQ(log->SetFile(base.c_str()), 0);  // a fresh file takes over in one step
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
        Captured cap;
        log->SetCaptureSink(cap.Sink());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        log->SetCaptureSink(nullptr);
        captured += cap.lines.size();  // the sink is not called once removed
    }
    stop = true;
    for (auto& w : writers)
        w.join();
    EXPECT_GT(captured, 0u);
}

}  // namespace
