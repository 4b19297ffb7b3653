/*
 * Checks a cache that keeps device settings and channel JSON in the SQLite file DevInfoCache.db,
 * keyed by serial and, for most settings, by channel number. A test writes and reads through the
 * cache, then opens the same file through the Db helper to see which tables and rows are really
 * there. Reading matters as much as writing here, because a getter creates the file and the row it
 * does not find. Further tests cover files with missing columns, a user folder that is set late,
 * and several threads sharing one cache.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "CacheTestSupport.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/DBDevInfoCache.h"

using cachetest::Db;
using cachetest::ErrorLog;
using cachetest::TempDir;
using ZRLogic::DBDevInfoCache;

namespace {

// GoogleTest builds a new fixture for each test, so no test sees another one's file. Members are
// destroyed in reverse order, which ends m_impl before the folder goes. Each cache is a local of
// its test body and is gone before both; keep it that way, since it is built from a raw pointer to
// m_impl.
class DevInfoCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running. With an empty path the cache
        // would have no folder to work in, which is a different case with its own test below.
        ASSERT_FALSE(m_dir.Path().empty());
        m_impl = cachetest::MakeImpl(m_dir.Path());
    }
    TempDir m_dir;
    std::unique_ptr<ZRLogic::ZRLogicImpl> m_impl;
};

}  // namespace

TEST_F(DevInfoCacheTest, DefaultsOfANewRow) {
    DBDevInfoCache cache(m_impl.get());
    EXPECT_EQ(cache.GetStreamMode("SN1", 0), 0);
    EXPECT_FALSE(cache.GetPlaybackSound("SN1", 0));
    // The start values here are the opposite of what is expected, so the checks also prove that
    // the getter wrote both outputs.
    std::string mode = "untouched";
    bool visible = true;
    cache.GetLoginMode("SN1", &mode, &visible);
    EXPECT_EQ(mode, "safe");
    EXPECT_FALSE(visible);
    std::string json = "untouched";
    cache.GetChnlCache("SN1", 0, &json);
    EXPECT_EQ(json, "");  // a row whose JSON was never written reads as empty

    Db db(m_dir.File("DevInfoCache.db"));
    ASSERT_TRUE(db.Ok());
    // SQLite creates sqlite_sequence itself once a table uses AUTOINCREMENT, so it belongs in the
    // expected list.
    EXPECT_EQ(db.Tables(), (std::vector<std::string>{"ChnCommon", "DevCommon", "PlaybackCfg", "RealCfg",
                                                     "sqlite_sequence"}));
    // No setter was called in this test; the row comes from the GetStreamMode call at the top.
    EXPECT_EQ(db.Rows("SELECT SN, CNO, STREAM_MODE FROM RealCfg"), (std::vector<std::string>{"SN1|0|0"}));
}

TEST_F(DevInfoCacheTest, SettingsRoundTrip) {
    DBDevInfoCache cache(m_impl.get());
    cache.SetStreamMode("SN", 1, 3);
    cache.SetStreamMode("SN", 2, 5);
    EXPECT_EQ(cache.GetStreamMode("SN", 1), 3);
    EXPECT_EQ(cache.GetStreamMode("SN", 2), 5);
    // Zero is also the value of a new row, so this step shows that an explicit 0 replaces the
    // stored 3.
    cache.SetStreamMode("SN", 1, 0);
    EXPECT_EQ(cache.GetStreamMode("SN", 1), 0);

    cache.SetPlaybackSound("SN", 1, true);
    EXPECT_TRUE(cache.GetPlaybackSound("SN", 1));
    EXPECT_FALSE(cache.GetPlaybackSound("SN", 2));
    cache.SetPlaybackSound("SN", 1, false);
    EXPECT_FALSE(cache.GetPlaybackSound("SN", 1));

    // Only the exact word "compatible" is kept. Other words, an empty one and a null pointer read
    // back as "safe", while the visible flag is stored independently of the word.
    struct Case {
        const char* word;
        bool visible;
        const char* readBack;
    } cases[] = {
        {"compatible", true, "compatible"}, {"safe", false, "safe"}, {"", true, "safe"},
        {"Compatible", false, "safe"},      {nullptr, true, "safe"}, {"compatible", false, "compatible"}};
    for (const Case& k : cases) {
        cache.SetLoginMode("DEV", k.word, k.visible);
        std::string mode;
        // Starts as the opposite of the expected flag, so a getter that left it alone would fail
        // the check.
        bool visible = !k.visible;
        cache.GetLoginMode("DEV", &mode, &visible);
        EXPECT_EQ(mode, k.readBack) << (k.word ? k.word : "(null)");
        EXPECT_EQ(visible, k.visible);
    }
    // One row per serial, however often it was written.
    Db db(m_dir.File("DevInfoCache.db"));
    EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM DevCommon WHERE SN='DEV'"), (std::vector<std::string>{"1"}));
}

TEST_F(DevInfoCacheTest, PlaybackSoundIsOnOnlyForTheValueOne) {
    DBDevInfoCache cache(m_impl.get());
    cache.GetPlaybackSound("S", 0);  // creates the file and the row
    Db db(m_dir.File("DevInfoCache.db"));
    // The setter takes a bool and cannot be asked for a 2, so the value is planted with SQL. The
    // getter sees it at once, which also shows that it reads the file and not a copy held in
    // memory.
    ASSERT_EQ(db.Exec("UPDATE PlaybackCfg SET SOUND=2 WHERE SN='S'"), SQLITE_OK);
    EXPECT_FALSE(cache.GetPlaybackSound("S", 0));
    ASSERT_EQ(db.Exec("UPDATE PlaybackCfg SET SOUND=1 WHERE SN='S'"), SQLITE_OK);
    EXPECT_TRUE(cache.GetPlaybackSound("S", 0));
}

TEST_F(DevInfoCacheTest, ChannelJsonRoundTripAndReplace) {
    DBDevInfoCache cache(m_impl.get());
    ZRLogic::ChannelInfo_t c;
    c.strId = "id-1";
    c.strDeviceId = "SN";
    c.iChannelId = 2;
    c.strChannelName = std::string(3000, 'n');  // long texts are never cut
    const std::string json1 = c.ToJson();
    cache.SetChnlCache("SN", 2, json1);
    std::string out;
    cache.GetChnlCache("SN", 2, &out);
    EXPECT_EQ(out, json1);

    c.strChannelName = "second";
    const std::string json2 = c.ToJson();
    cache.SetChnlCache("SN", 2, json2);
    cache.GetChnlCache("SN", 2, &out);
    EXPECT_EQ(out, json2);

    // Stored Base64-encoded, one row.
    Db db(m_dir.File("DevInfoCache.db"));
    const auto rows = db.Rows("SELECT CHNL_CACHE FROM ChnCommon WHERE SN='SN' AND CNO=2");
    ASSERT_EQ(rows.size(), 1u);
    // JSON text of a record starts with a brace and the Base64 alphabet has none, so a brace in
    // the column would mean that the text was stored as it is.
    EXPECT_EQ(rows[0].find('{'), std::string::npos);
}

TEST_F(DevInfoCacheTest, HostileSerialsAreStoredAsTheyAre) {
    DBDevInfoCache cache(m_impl.get());
    // The serials carry quotes, whole SQL statements, printf conversions and no characters at all;
    // each has to work as an ordinary key.
    const std::vector<std::string> serials = {
        "a'b", "x'); DROP TABLE RealCfg; --", "q\"uote", "'; DROP TABLE ChnCommon; --", "%s%d%n", ""};
    // The six serials get the modes 10 to 15 in order, so two serials that ended up in one row
    // would show as a wrong number.
    int mode = 10;
    for (const auto& s : serials) {
        cache.SetStreamMode(s.c_str(), 1, mode);
        // The serial is put in without JSON escaping, so the one with a double quote gives
        // malformed JSON. The cache must hand it back unchanged, which means it may not parse what
        // it stores.
        cache.SetChnlCache(s.c_str(), 1, "{\"deviceId\":\"" + s + "\"}");
        cache.SetLoginMode(s.c_str(), "compatible", true);
        ++mode;
    }
    mode = 10;
    for (const auto& s : serials) {
        EXPECT_EQ(cache.GetStreamMode(s.c_str(), 1), mode) << s;
        std::string json;
        cache.GetChnlCache(s.c_str(), 1, &json);
        EXPECT_EQ(json, "{\"deviceId\":\"" + s + "\"}");
        std::string loginMode;
        // A null pointer is allowed for an output the caller does not want.
        cache.GetLoginMode(s.c_str(), &loginMode, nullptr);
        EXPECT_EQ(loginMode, "compatible") << s;
        ++mode;
    }
    Db db(m_dir.File("DevInfoCache.db"));
    // PlaybackCfg is present although this test never touches the sound setting: the tables are
    // created together, not each on its first use.
    EXPECT_EQ(db.Tables(), (std::vector<std::string>{"ChnCommon", "DevCommon", "PlaybackCfg", "RealCfg",
                                                     "sqlite_sequence"}));
    EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM RealCfg"),
              (std::vector<std::string>{std::to_string(serials.size())}));
}

TEST_F(DevInfoCacheTest, OldFileMissingAColumnGainsItAndKeepsItsRows) {
    {
        // Each table here lacks one column: STREAM_MODE, LOGIN_MODE_VISIBLE and CHNL_CACHE.
        // PlaybackCfg is left out altogether. The block ends the helper's life before the cache
        // opens the file.
        Db db(m_dir.File("DevInfoCache.db"));
        ASSERT_TRUE(db.Ok());
        ASSERT_EQ(db.Exec("CREATE TABLE RealCfg (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SN "
                          "varchar(64) NOT NULL, "
                          "CNO int NOT NULL)"),
                  SQLITE_OK);
        ASSERT_EQ(db.Exec("INSERT INTO RealCfg (SN, CNO) VALUES('OLD', 4)"), SQLITE_OK);
        ASSERT_EQ(
            db.Exec(
                "CREATE TABLE DevCommon (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SN varchar(64) NOT "
                "NULL, LOGIN_MODE_SAFE int DEFAULT 1)"),
            SQLITE_OK);
        // The 0 differs from the column's default of 1, so reading "compatible" later proves that
        // the old value survived.
        ASSERT_EQ(db.Exec("INSERT INTO DevCommon (SN, LOGIN_MODE_SAFE) VALUES('OLDDEV', 0)"), SQLITE_OK);
        ASSERT_EQ(
            db.Exec(
                "CREATE TABLE ChnCommon (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SN varchar(64) NOT "
                "NULL, CNO int NOT NULL)"),
            SQLITE_OK);
        ASSERT_EQ(db.Exec("INSERT INTO ChnCommon (SN, CNO) VALUES('OLD', 4)"), SQLITE_OK);
    }
    DBDevInfoCache cache(m_impl.get());
    EXPECT_EQ(cache.GetStreamMode("OLD", 4), 0);
    std::string mode;
    bool visible = true;
    cache.GetLoginMode("OLDDEV", &mode, &visible);
    EXPECT_EQ(mode, "compatible");
    EXPECT_FALSE(visible);
    std::string json = "x";
    cache.GetChnlCache("OLD", 4, &json);
    EXPECT_EQ(json, "");

    Db db(m_dir.File("DevInfoCache.db"));
    // The ID is still 1. With AUTOINCREMENT, a row that was deleted and inserted again would have
    // come back with a higher one.
    EXPECT_EQ(db.Rows("SELECT ID, SN, CNO, STREAM_MODE FROM RealCfg"),
              (std::vector<std::string>{"1|OLD|4|0"}));
    EXPECT_EQ(db.Rows("SELECT SN, LOGIN_MODE_SAFE, LOGIN_MODE_VISIBLE FROM DevCommon"),
              (std::vector<std::string>{"OLDDEV|0|0"}));
    // The added column stays NULL in the file; it is the getter that turns it into an empty text.
    EXPECT_EQ(db.Rows("SELECT SN, CHNL_CACHE FROM ChnCommon"), (std::vector<std::string>{"OLD|<null>"}));
}

TEST(DevInfoCacheNoFolder, NoUserFolderMeansNoFileUntilOneIsSet) {
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    // An empty path stands for a user folder that is not known yet, which is why this test does
    // not use the fixture.
    auto impl = cachetest::MakeImpl("");
    ErrorLog log;
    DBDevInfoCache cache(impl.get());
    // Without a file the answer is -1, which a caller can tell from the 0 of a newly created row.
    EXPECT_EQ(cache.GetStreamMode("SN", 1), -1);
    EXPECT_FALSE(cache.GetPlaybackSound("SN", 1));
    cache.SetStreamMode("SN", 1, 4);
    std::string mode = "untouched";
    bool visible = true;
    cache.GetLoginMode("SN", &mode, &visible);
    // The outputs keep what the caller put in them, so a caller has to set them beforehand.
    EXPECT_EQ(mode, "untouched");
    EXPECT_TRUE(visible);
    std::string json = "untouched";
    cache.GetChnlCache("SN", 1, &json);
    EXPECT_EQ(json, "untouched");
    EXPECT_TRUE(log.Contains("SetWorkingDirectory failed, error msg: work directory path is empty!"));
    EXPECT_TRUE(log.Contains("impossible error"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    cachetest::SetUserDataDir(impl.get(), dir.Path());
    // The same cache object finds the folder on its next call. It answers 0 and not the 4 set
    // earlier: a write without a folder is lost, not kept for later.
    EXPECT_EQ(cache.GetStreamMode("SN", 1), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("DevInfoCache.db")));
}

TEST_F(DevInfoCacheTest, ConcurrentCallersAreSerialised) {
    DBDevInfoCache cache(m_impl.get());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop variable changes and ends; the
        // cache is captured by reference and outlives the threads, since they are joined below.
        threads.emplace_back([&cache, t] {
            const std::string serial = "T" + std::to_string(t);
            for (int i = 0; i < 40; ++i) {
                cache.SetStreamMode(serial.c_str(), i % 4, i);
                cache.GetStreamMode(serial.c_str(), i % 4);
                cache.SetChnlCache(serial.c_str(), i % 4, "{\"n\":" + std::to_string(i) + "}");
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int t = 0; t < 4; ++t) {
        const std::string serial = "T" + std::to_string(t);
        // Channel 3 is written whenever i % 4 is 3, the last time with i = 39, so both stored
        // values must be from that round.
        EXPECT_EQ(cache.GetStreamMode(serial.c_str(), 3), 39);
        std::string json;
        cache.GetChnlCache(serial.c_str(), 3, &json);
        EXPECT_EQ(json, "{\"n\":39}");
    }
    Db db(m_dir.File("DevInfoCache.db"));
    // Four serials with four channels each give 16 rows, however many of the 160 rounds wrote to
    // them.
    EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM RealCfg"), (std::vector<std::string>{"16"}));
}
