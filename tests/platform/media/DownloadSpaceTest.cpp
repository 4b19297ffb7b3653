// Cloud record downloads against the free space of their disk. The disk is a folder of the test's
// own whose free space is made up through the SDK's free-space probe (a given amount less what
// the folder's files hold), so a download "runs out" without filling the real disk; a disk that
// refuses a write is the download file's write fault (ENOSPC). Files and links another program
// put under the names a download takes are left byte for byte as they were. The records come from a small
// HTTP server of the test's own: a given number of bytes, declared or sent in chunks.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <vtl/FreeSpace.h>

#include "DownloadFile.h"
#include "DownloadSpace.h"
#include "RecordingListener.h"
#include "SdkLogLines.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_Download.h"

namespace mediatest {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 120000;  // generous: the sanitizers' builds on a loaded machine
constexpr int64_t kMiB = int64_t{1} << 20;
constexpr int64_t kRecordBytes = 17000000;  // a short cloud record (17 MB)
constexpr int64_t kPiece = 64 * 1024;

char Pattern(int64_t at) {
    return static_cast<char>((at * 31) % 251);
}

// Serves /media/cloud/<serial>/<channel>/<id>/download: the record of that id, `bytes` long,
// with its length declared (Content-Length, sent until the client closes when it is never to
// end) or in chunks without one; a chunked one may be held after some bytes until the test lets
// it go on (Release).
class RecordServer {
public:
    struct Record {
        int64_t bytes = 0;
        bool declared = true;
        bool endless = false;  // declares `bytes` but sends until the client closes
        int64_t holdAt = -1;   // chunked: sends this many bytes, then waits for Release
    };

    RecordServer() {
        m_http.Get(R"(/media/cloud/[^/]+/[0-9]+/([^/]+)/download)",
                   [this](const httplib::Request& req, httplib::Response& res) { Serve(req.matches[1], res); });
        m_port = m_http.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_http.listen_after_bind(); });
        for (int i = 0; i < 1000 && !m_http.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~RecordServer() {
        m_bStopping = true;
        m_http.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    int Port() const { return m_http.is_running() ? m_port : -1; }
    void Add(const std::string& id, Record record) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records[id] = record;
    }
    int64_t Sent() const { return m_sent.load(); }
    // The held record `id` goes on.
    void Release(const std::string& id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released.insert(id);
    }

private:
    void Serve(const std::string& id, httplib::Response& res) {
        Record record;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_records.find(id);
            if (it == m_records.end()) {
                res.status = 404;
                return;
            }
            record = it->second;
        }
        auto piece = [this](int64_t offset, int64_t length, httplib::DataSink& sink) {
            std::string bytes(static_cast<size_t>(length), '\0');
            for (int64_t i = 0; i < length; ++i)
                bytes[static_cast<size_t>(i)] = Pattern(offset + i);
            if (!sink.write(bytes.data(), bytes.size()))
                return false;
            m_sent += length;
            return true;
        };
        if (record.declared) {
            res.set_content_provider(static_cast<size_t>(record.bytes), "video/mp4",
                                     [=](size_t offset, size_t, httplib::DataSink& sink) {
                                         const int64_t left = record.bytes - static_cast<int64_t>(offset);
                                         return piece(static_cast<int64_t>(offset), std::min(kPiece, left), sink);
                                     });
            return;
        }
        res.set_chunked_content_provider("video/mp4", [=](size_t offset, httplib::DataSink& sink) {
            const int64_t at = static_cast<int64_t>(offset);
            const int64_t left = record.bytes - at;
            if (left <= 0) {
                sink.done();
                return true;
            }
            if (at < record.holdAt)
                return piece(at, std::min({kPiece, left, record.holdAt - at}), sink);
            while (at == record.holdAt && !Released(id) && !m_bStopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return !m_bStopping && piece(at, std::min(kPiece, left), sink);
        });
    }

    httplib::Server m_http;
    int m_port = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    bool Released(const std::string& id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_released.count(id) > 0;
    }

    std::map<std::string, Record> m_records;  // guarded by m_mutex
    std::set<std::string> m_released;         // guarded by m_mutex
    std::atomic<bool> m_bStopping{false};
    std::atomic<int64_t> m_sent{0};
};

// The bytes the regular files of `folder` hold.
int64_t FolderBytes(const std::string& folder) {
    int64_t bytes = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && !entry.is_symlink(error))
            bytes += static_cast<int64_t>(entry.file_size(error));
    }
    return bytes;
}

// How many of this process's open files have a path holding `text` (a file removed still shows
// its last path, marked deleted).
int OpenFilesNaming(const std::string& text) {
    int count = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code readError;
        const fs::path target = fs::read_symlink(entry.path(), readError);
        if (!readError && target.string().find(text) != std::string::npos)
            ++count;
    }
    return count;
}

class DownloadSpaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(m_server.Port(), 0);
        ZROpenSDK_Api::GetInstance()->initOpenApi("127.0.0.1", m_server.Port(), "");
        char folder[] = "/tmp/vesk-download-space-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        m_download->setDownloadListener(&m_listener);
    }
    void TearDown() override {
        m_download->setDownloadListener(nullptr);
        vtl::FreeSpace::InstallProbe(nullptr);
        zrsdk::DownloadFile::InstallWriteFault(nullptr);
        RemoveFolders();
    }

    // Where a test moves the folder, and another folder a link in its place may lead to.
    std::string Moved() const { return m_folder + "-moved"; }
    std::string Other() const { return m_folder + "-other"; }
    void RemoveFolders() {
        if (m_folder.empty())
            return;
        std::error_code error;
        for (const std::string& folder : {m_folder, Moved(), Other()})
            fs::remove_all(folder, error);
    }

    // A disk with `freeBytes` free now, less what the folder's files grow by from now on, taken
    // `rate` times (more than once: something else writes there too). Like a real disk it never
    // has less than nothing free, however far past its space a look comes.
    void DiskWithFree(int64_t freeBytes, int64_t rate = 1) {
        const std::string folder = m_folder;
        const int64_t now = FolderBytes(folder);
        vtl::FreeSpace::InstallProbe([folder, freeBytes, rate, now](const std::string&) {
            return std::max<int64_t>(0, freeBytes - rate * (FolderBytes(folder) - now));
        });
    }

    // Downloads the record `id` into the folder; the states the listener heard once it ended.
    std::vector<std::string> Download(int index, const std::string& id) {
        const size_t before = m_listener.Get(m_listener.downloadStates).size();
        const std::string file = File(id);
        EXPECT_EQ(m_download->startDownload(index, "", file.c_str(), "SN", 1, "", id.c_str(), 0, 10), 0);
        EXPECT_TRUE(m_listener.Wait([&] { return m_listener.downloadStates.size() >= before + 2; }, kWaitMs));
        m_download->stopDownload(index);
        const std::vector<std::string> all = m_listener.Get(m_listener.downloadStates);
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }

    std::string File(const std::string& id) const { return m_folder + "/" + id + ".mp4"; }
    bool Exists(const std::string& path) const { return fs::exists(fs::symlink_status(path)); }
    // The file holds the record `bytes` long as the server sent it.
    ::testing::AssertionResult HoldsRecord(const std::string& id, int64_t bytes) const {
        std::ifstream in(File(id), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (static_cast<int64_t>(data.size()) != bytes)
            return ::testing::AssertionFailure() << data.size() << " bytes, not " << bytes;
        for (int64_t i = 0; i < bytes; ++i) {
            if (data[static_cast<size_t>(i)] != Pattern(i))
                return ::testing::AssertionFailure() << "byte " << i << " differs";
        }
        return ::testing::AssertionSuccess();
    }

    RecordServer m_server;
    RecordingListener m_listener;
    ZROpenSDK_Download* m_download = ZROpenSDK_Download::getInstance();
    std::string m_folder;
};

// A short record with 150 MiB free (less than the main window's 200 MiB warning, more than the
// 50 MiB below which the program does not start one) downloads whole.
TEST_F(DownloadSpaceTest, AShortRecordDownloadsWholeWith150MiBFree) {
    m_server.Add("short", {kRecordBytes, true, false});
    m_server.Add("short-chunked", {kRecordBytes, false, false});
    DiskWithFree(150 * kMiB);
    for (const std::string id : {"short", "short-chunked"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Download(1, id), (std::vector<std::string>{"1", "2"}));
        EXPECT_TRUE(HoldsRecord(id, kRecordBytes));
        EXPECT_FALSE(Exists(File(id) + ".part"));
    }
}

// The free space at the start bounds a record: one that fits exactly downloads whole; one a byte
// longer, or a disk that cannot hold even what a download keeps free, ends as out of space
// ("12") at once, with the reason in the log and nothing left behind.
TEST_F(DownloadSpaceTest, TheFreeSpaceAtTheStartBoundsTheRecord) {
    const int64_t kept = zrsdk::DownloadSpace::kKeptBytes;
    struct Case {
        const char* what;
        int64_t free;
        RecordServer::Record record;
        std::string ended;
        const char* logged;
    } cases[] = {
        {"fits exactly", kRecordBytes + kept, {kRecordBytes, true, false}, "2", nullptr},
        {"fits exactly, in chunks", kRecordBytes + kept, {kRecordBytes, false, false}, "2", nullptr},
        {"a byte too long", kRecordBytes + kept - 1, {kRecordBytes, true, false}, "12", "does not fit in the"},
        {"a byte too long, in chunks", kRecordBytes + kept - 1, {kRecordBytes, false, false}, "12",
         "does not fit in the"},
        {"less than a download keeps free", kept - 1, {1024, true, false}, "12", "less than the"},
    };
    SdkLogLines log("download ");  // why each download ended
    int index = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "bound" + std::to_string(index);
        m_server.Add(id, c.record);
        DiskWithFree(c.free);
        EXPECT_EQ(Download(++index, id), (std::vector<std::string>{"1", c.ended}));
        if (c.ended == "2") {
            EXPECT_TRUE(HoldsRecord(id, c.record.bytes));
        } else {
            EXPECT_FALSE(Exists(File(id)));
            EXPECT_NE(log.Lines().find("code 12: "), std::string::npos) << log.Lines();
            EXPECT_NE(log.Lines().find(c.logged), std::string::npos) << log.Lines();
        }
        EXPECT_FALSE(Exists(File(id) + ".part"));
    }
}

// A record longer than two hours of a camera's main stream (declared at 9 GiB) is not refused
// while the disk has room for it: it is still downloading once it has written some megabytes.
TEST_F(DownloadSpaceTest, ALongRecordIsNotRefusedWhileTheDiskHoldsIt) {
    const int64_t declared = int64_t{9} << 30;
    m_server.Add("long", {declared, true, true});
    DiskWithFree(int64_t{20} << 30);
    const std::string file = File("long");
    ASSERT_EQ(m_download->startDownload(30, "", file.c_str(), "SN", 1, "", "long", 0, 10), 0);
    EXPECT_TRUE(m_listener.Wait([&] { return m_listener.downloaded >= 8 * kMiB || m_listener.downloadStates.size() >= 2; },
                                kWaitMs));
    EXPECT_EQ(m_listener.Get(m_listener.downloadStates), (std::vector<std::string>{"1"}));
    EXPECT_GE(m_listener.Get(m_listener.downloaded), 8 * kMiB);
    EXPECT_EQ(m_download->stopDownload(30), 0);
    EXPECT_FALSE(Exists(file));
}

// The disk runs out while a record that fitted at the start is written (something else writes
// there too): the download ends as out of space ("12") at its next look at the free space, and
// neither the file nor its part is left. The same when the disk itself refuses a write.
TEST_F(DownloadSpaceTest, ADownloadThatRunsOutOfSpaceEndsAsOutOfSpace) {
    const int64_t freeAtStart = 40 * kMiB;
    m_server.Add("grows", {30 * kMiB, true, false});
    m_server.Add("full", {kRecordBytes, true, false});
    SdkLogLines log("download ");  // why each download ended
    {
        SCOPED_TRACE("the free space runs out");
        DiskWithFree(freeAtStart, 2);
        const int64_t sentBefore = m_server.Sent();
        EXPECT_EQ(Download(40, "grows"), (std::vector<std::string>{"1", "12"}));
        EXPECT_FALSE(Exists(File("grows")));
        EXPECT_FALSE(Exists(File("grows") + ".part"));
        EXPECT_NE(log.Lines().find("code 12: the disk has"), std::string::npos) << log.Lines();
        // It stopped reading when the space ran out, not at the end of the record.
        EXPECT_LT(m_server.Sent() - sentBefore, freeAtStart / 2 + 16 * kMiB);
    }
    {
        SCOPED_TRACE("the disk refuses a write");
        DiskWithFree(int64_t{1} << 30);
        zrsdk::DownloadFile::InstallWriteFault([] { return ENOSPC; });
        EXPECT_EQ(Download(41, "full"), (std::vector<std::string>{"1", "12"}));
        EXPECT_FALSE(Exists(File("full")));
        EXPECT_FALSE(Exists(File("full") + ".part"));
        EXPECT_NE(log.Lines().find("No space left on device"), std::string::npos) << log.Lines();
    }
}

// The part file removed, renamed, put in another file's place or cut short by another program,
// or its folder removed, renamed or moved (a link to another folder put in its place), while the
// record is written: the download fails ("0", the cause in the log) at its next look, having
// written less than the bytes between two looks since, and not as out of space (the free space
// it saw at its start would let it write on). Nothing is left under the download's names, its
// own part file is gone wherever its folder went, no file it wrote stays open, and a file that
// came to stand under its part file's name is left as it is.
TEST_F(DownloadSpaceTest, ADownloadWhoseFileOrFolderGoesAwayFailsWithItsCause) {
    const int64_t hold = kMiB;
    const std::string moved = Moved();
    const std::string other = Other();
    const char* gone = "code 0: the file is gone from its folder";
    auto anotherAt = [](const std::string& path) {
        fs::remove(path);
        std::ofstream(path) << "another";
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& part)> away;
        const char* cause;      // what the log says after the download's code
        std::string anotherIn;  // the folder where another file stands under the part file's name
        int64_t bytes = int64_t{1} << 30;  // the record's (by default longer than the disk holds)
    } cases[] = {
        {"its folder removed", [this](const std::string&) { fs::remove_all(m_folder); }, gone, ""},
        {"its part file removed", [](const std::string& part) { fs::remove(part); }, gone, ""},
        {"its part file renamed", [this](const std::string& part) { fs::rename(part, m_folder + "/moved.mp4"); },
         gone, ""},
        {"another file in its place", anotherAt, gone, m_folder},
        {"its folder renamed", [&](const std::string&) { fs::rename(m_folder, moved); }, gone, ""},
        {"its folder moved, a link to another folder in its place",
         [&](const std::string&) {
             fs::rename(m_folder, moved);
             fs::create_directory(other);
             fs::create_directory_symlink(other, m_folder);
         },
         gone, ""},
        {"its folder renamed, another file in its part file's place there",
         [&](const std::string& part) {
             fs::rename(m_folder, moved);
             anotherAt(moved + "/" + fs::path(part).filename().string());
         },
         gone, moved},
        // A record that would otherwise come whole (then named with zeros where its start was).
        {"its part file cut short", [](const std::string& part) { fs::resize_file(part, 0); },
         "code 0: the file was changed by another program", "", 6 * kMiB},
    };
    int index = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SdkLogLines log("download ");
        fs::create_directories(m_folder);
        const std::string id = "away" + std::to_string(++index);
        m_server.Add(id, {c.bytes, false, false, hold});
        DiskWithFree(64 * kMiB);
        const size_t before = m_listener.Get(m_listener.downloadStates).size();
        const long long writtenBefore = m_listener.Get(m_listener.downloaded);
        const std::string file = File(id);
        ASSERT_EQ(m_download->startDownload(index, "", file.c_str(), "SN", 1, "", id.c_str(), 0, 10), 0);
        ASSERT_TRUE(m_listener.Wait([&] { return m_listener.downloaded - writtenBefore >= hold; }, kWaitMs));
        c.away(file + ".part");
        m_server.Release(id);
        EXPECT_TRUE(m_listener.Wait([&] { return m_listener.downloadStates.size() >= before + 2; }, kWaitMs));
        m_download->stopDownload(index);
        const std::vector<std::string> all = m_listener.Get(m_listener.downloadStates);
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  (std::vector<std::string>{"1", "0"}));
        EXPECT_TRUE(log.Has(c.cause)) << log.Lines();
        EXPECT_LT(m_listener.Get(m_listener.downloaded) - writtenBefore, hold + ZROpenSDK_Download::kSpaceLookBytes);
        const std::string partName = id + ".mp4.part";
        for (const std::string& folder : {m_folder, moved, other}) {
            SCOPED_TRACE(folder);
            EXPECT_FALSE(Exists(folder + "/" + id + ".mp4"));
            if (folder == c.anotherIn) {
                std::ifstream in(folder + "/" + partName);
                EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                          "another");
            } else {
                EXPECT_FALSE(Exists(folder + "/" + partName));
            }
        }
        EXPECT_EQ(OpenFilesNaming(m_folder), 0);
        RemoveFolders();
    }
}

// What stands under the names a download takes before it starts. A symbolic or a hard link to
// another file at the part file's name, or at the record's own name, is never written through:
// the file it leads to keeps every byte, the link stays, and the download fails ("0") with the
// reason in the log. So with another user's file, a folder or a dangling link there. A part
// file an earlier download of the program left behind (a file of its own, with no other name) is
// moved out of the way and the record downloads whole into a file of its own.
TEST_F(DownloadSpaceTest, NamesTakenBeforeTheDownloadAreNeverWrittenThrough) {
    const std::string target = m_folder + "-target";
    const std::string kept = "a person's own file, kept as it is";
    auto writeTarget = [&] {
        fs::remove(target);
        std::ofstream(target, std::ios::binary) << kept;
    };
    auto targetKept = [&]() -> ::testing::AssertionResult {
        std::ifstream in(target, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (now != kept)
            return ::testing::AssertionFailure() << "the linked file holds " << now.size() << " bytes";
        return ::testing::AssertionSuccess();
    };
    struct Case {
        const char* what;
        const char* suffix;  // the name planted on: the part file's or the record's
        std::function<void(const std::string& at)> plant;
        const char* cause;  // what the log says after the download's code; null: it downloads
    } cases[] = {
        {"a symbolic link at the part file's name", ".part",
         [&](const std::string& at) { fs::create_symlink(target, at); }, "code 0: a link stands under the name"},
        {"a hard link at the part file's name", ".part", [&](const std::string& at) { fs::create_hard_link(target, at); },
         "code 0: a file with another name elsewhere stands under the name"},
        {"a dangling link at the part file's name", ".part",
         [&](const std::string& at) { fs::create_symlink(m_folder + "/nowhere", at); },
         "code 0: a link stands under the name"},
        {"a folder at the part file's name", ".part", [](const std::string& at) { fs::create_directory(at); },
         "code 0: something that is not a file stands under the name"},
        {"a symbolic link at the record's name", "", [&](const std::string& at) { fs::create_symlink(target, at); },
         "code 0: a file named"},
        {"a hard link at the record's name", "", [&](const std::string& at) { fs::create_hard_link(target, at); },
         "code 0: a file named"},
        {"a part file left by an earlier download", ".part",
         [](const std::string& at) { std::ofstream(at, std::ios::binary) << "left from before"; }, nullptr},
    };
    DiskWithFree(int64_t{1} << 30);
    int index = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SdkLogLines log("download ");
        fs::create_directories(m_folder);
        writeTarget();
        const std::string id = "taken" + std::to_string(++index);
        m_server.Add(id, {2 * kMiB, true, false});
        const std::string planted = File(id) + c.suffix;
        c.plant(planted);
        struct stat before {};
        ASSERT_EQ(::lstat(planted.c_str(), &before), 0);
        const std::vector<std::string> states = Download(index, id);
        EXPECT_TRUE(targetKept());
        if (!c.cause) {
            EXPECT_EQ(states, (std::vector<std::string>{"1", "2"}));
            EXPECT_TRUE(HoldsRecord(id, 2 * kMiB));
            EXPECT_FALSE(Exists(File(id) + ".part"));
        } else {
            EXPECT_EQ(states, (std::vector<std::string>{"1", "0"}));
            EXPECT_TRUE(log.Has(c.cause)) << log.Lines();
            // What was planted stands as it was; nothing else of the download is left.
            struct stat after {};
            ASSERT_EQ(::lstat(planted.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            for (const std::string& name : {File(id), File(id) + ".part"}) {
                if (name != planted)
                    EXPECT_FALSE(Exists(name)) << name;
            }
        }
        EXPECT_EQ(OpenFilesNaming(m_folder), 0);
        RemoveFolders();
    }
    fs::remove(target);
}

}  // namespace
}  // namespace mediatest
