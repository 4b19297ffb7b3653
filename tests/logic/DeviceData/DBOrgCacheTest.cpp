/*
 * Checks two SQLite caches that hold one table per organisation: OrgDevCache.db keeps the rights
 * text of each channel in a department, and OrgInfoCache.db keeps the cache time of each
 * department. The two meet in SetDeptDevices and SetDeptsDevices, which belong to the device cache
 * but store the time in the other file as well, so a failure has to undo both sides. Tests write
 * through the caches, read back into maps, and use the Db helper to count rows or to damage a
 * table on purpose. Table names are built from organisation ids, so ids with quotes or capital
 * letters are tested too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "CacheTestSupport.h"
#include "DeviceManager/CorpTableName.h"
#include "DeviceManager/DBOrgDevCache.h"
#include "DeviceManager/DBOrgInfoCache.h"

using cachetest::Db;
using cachetest::ErrorLog;
using cachetest::TempDir;
using ZRLogic::DBOrgDevCache;
using ZRLogic::DBOrgInfoCache;
using ZRLogic::DeptCacheWrite_t;
using ZRLogic::DeptChannelAuth_t;

namespace {

using DeviceMap = std::map<std::string, std::map<int, std::string>>;
using TimeMap = std::map<std::string, std::string>;

// The order of the members matters: they are destroyed from the last to the first, so both caches
// go before m_impl, whose raw pointer they were given, and the folder goes at the very end.
class OrgCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        m_impl = cachetest::MakeImpl(m_dir.Path());
        m_dev.reset(new DBOrgDevCache(m_impl.get()));
        m_info.reset(new DBOrgInfoCache(m_impl.get()));
    }
    // Returns serial, then channel number, then rights text. The map starts empty, so a department
    // without rows, a missing table and a failed read look the same to the caller.
    DeviceMap Devices(const std::string& corp, const std::string& dept) {
        DeviceMap m;
        m_dev->GetDeptDevices(corp, dept, &m);
        return m;
    }
    TimeMap Times(const std::string& corp) {
        TimeMap m;
        m_info->GetCacheTimes(corp, &m);
        return m;
    }
    TempDir m_dir;
    std::unique_ptr<ZRLogic::ZRLogicImpl> m_impl;
    std::unique_ptr<DBOrgDevCache> m_dev;
    std::unique_ptr<DBOrgInfoCache> m_info;
};

}  // namespace

TEST(CorpTableName, PlainIdsKeepTheirNameOthersAreHexEncoded) {
    // An id of digits and lower-case letters is used as it is. Otherwise each byte becomes two hex
    // digits after an underscore: "AB" is 41 42, so CORP_4142. An underscore in an id also forces
    // the hex form, so a plain name cannot be mistaken for an encoded one.
    struct Case {
        const char* id;
        const char* name;
    } cases[] = {{"1234", "\"CORP1234\""},   {"", "\"CORP\""},           {"abc9", "\"CORPabc9\""},
                 {"AB", "\"CORP_4142\""},    {"a'b", "\"CORP_612762\""}, {"x\"y", "\"CORP_782279\""},
                 {"a-b", "\"CORP_612d62\""}, {"a_b", "\"CORP_615f62\""}};
    for (const Case& k : cases) {
        EXPECT_EQ(ZRLogic::CorpTableName(k.id), k.name) << k.id;
    }
    // SQLite compares table names without regard to ASCII case, so "ab" and "AB" would share one
    // table if capitals were not encoded.
    EXPECT_NE(ZRLogic::CorpTableName("ab"), ZRLogic::CorpTableName("AB"));
    // SQL writes a double quote inside a quoted identifier as two of them.
    EXPECT_EQ(ZRLogic::QuoteSqlIdentifier("a\"b"), "\"a\"\"b\"");
}

TEST_F(OrgCacheTest, CacheTimesStartEmptyAndRoundTrip) {
    EXPECT_TRUE(Times("corp1").empty());
    EXPECT_TRUE(Db(m_dir.File("OrgInfoCache.db")).Tables().empty());  // reading creates no table
    m_info->SetCacheTime("corp1", "d1", "100");
    m_info->SetCacheTime("corp1", "d2", "200");
    // A second write for a department updates its row, 100 to 150, so three calls leave two rows.
    m_info->SetCacheTime("corp1", "d1", "150");
    EXPECT_EQ(Times("corp1"), (TimeMap{{"d1", "150"}, {"d2", "200"}}));
    Db db(m_dir.File("OrgInfoCache.db"));
    EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM CORPcorp1"), (std::vector<std::string>{"2"}));
}

TEST_F(OrgCacheTest, SetDevAuthKeepsOneRowPerChannel) {
    EXPECT_TRUE(Devices("c", "d").empty());
    m_dev->SetDevAuth("c", "d", "SN1", 0, "Real");
    // An empty rights text is still a row: the channel is listed as belonging to the department,
    // with no rights.
    m_dev->SetDevAuth("c", "d", "SN1", 1, "");
    m_dev->SetDevAuth("c", "d", "SN2", 0, "Alarm");
    // The key is department, serial and channel number together. This call repeats an earlier key
    // and the next one differs only in the department, so five calls make four rows.
    m_dev->SetDevAuth("c", "d", "SN1", 0, "Real,Ptz");
    m_dev->SetDevAuth("c", "other", "SN1", 0, "Talk");
    EXPECT_EQ(Devices("c", "d"), (DeviceMap{{"SN1", {{0, "Real,Ptz"}, {1, ""}}}, {"SN2", {{0, "Alarm"}}}}));
    EXPECT_EQ(Devices("c", "other"), (DeviceMap{{"SN1", {{0, "Talk"}}}}));
    Db db(m_dir.File("OrgDevCache.db"));
    EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM CORPc"), (std::vector<std::string>{"4"}));
}

TEST_F(OrgCacheTest, ClearDeptAuthRemovesOnlyThatDepartmentsRows) {
    m_dev->SetDevAuth("c", "d", "SN1", 0, "Real");
    m_dev->SetDevAuth("c", "e", "SN1", 0, "Real");
    m_dev->ClearDeptAuth("c", "d");
    EXPECT_TRUE(Devices("c", "d").empty());
    EXPECT_EQ(Devices("c", "e"), (DeviceMap{{"SN1", {{0, "Real"}}}}));
}

TEST_F(OrgCacheTest, DepartmentWriteReplacesRowsAndCacheTimeTogether) {
    // A row of a neighbouring department, to show that replacing "d" does not reach beyond it.
    m_dev->SetDevAuth("c", "keep", "K", 0, "Real");
    std::vector<DeptChannelAuth_t> rows = {{"A", 0, "Real"}, {"A", 1, "Real,Alarm"}, {"B", 0, ""}};
    ASSERT_EQ(m_dev->SetDeptDevices("c", "d", rows, "111"), 0);
    EXPECT_EQ(Devices("c", "d"), (DeviceMap{{"A", {{0, "Real"}, {1, "Real,Alarm"}}}, {"B", {{0, ""}}}}));
    // "keep" is absent because SetDevAuth writes only the rights and sets no cache time.
    EXPECT_EQ(Times("c"), (TimeMap{{"d", "111"}}));

    // Channel A/1 left the department: it must not come back from the cache.
    rows = {{"A", 0, "Alarm"}, {"B", 0, ""}, {"A", 0, "Real"}};  // a repeated channel keeps the later text
    ASSERT_EQ(m_dev->SetDeptDevices("c", "d", rows, "222"), 0);
    EXPECT_EQ(Devices("c", "d"), (DeviceMap{{"A", {{0, "Real"}}}, {"B", {{0, ""}}}}));
    EXPECT_EQ(Times("c"), (TimeMap{{"d", "222"}}));
    EXPECT_EQ(Devices("c", "keep"), (DeviceMap{{"K", {{0, "Real"}}}}));

    // A department without channels: no rows, but its cache time is stored.
    ASSERT_EQ(m_dev->SetDeptDevices("c", "empty", {}, "333"), 0);
    // An empty map alone could also mean that the department was never cached; the stored time is
    // what tells the two apart.
    EXPECT_TRUE(Devices("c", "empty").empty());
    EXPECT_EQ(Times("c"), (TimeMap{{"d", "222"}, {"empty", "333"}}));

    Db db(m_dir.File("OrgInfoCache.db"));
    EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM CORPc"), (std::vector<std::string>{"2"}));
}

TEST_F(OrgCacheTest, FailedDepartmentWriteChangesNothing) {
    std::vector<DeptChannelAuth_t> rows = {{"A", 0, "Real"}, {"A", 1, "Real"}};
    ASSERT_EQ(m_dev->SetDeptDevices("c", "d", rows, "100"), 0);
    {
        // Break the cache-time table of another organisation so that its write fails at the end.
        Db db(m_dir.File("OrgInfoCache.db"));
        // The planted table has no CACHE_TIME column. The cache finds a table of the right name
        // and uses it, so storing the time fails although the rights rows could be written.
        ASSERT_EQ(db.Exec("CREATE TABLE CORPbroken (ID INTEGER PRIMARY KEY, DEPT_ID varchar(64))"),
                  SQLITE_OK);
    }
    m_dev->SetDevAuth("broken", "d", "OLD", 0, "Real");
    ErrorLog log;
    // The return value is the only direct sign of failure for the caller, so it must not be 0; the
    // rights file has to show OLD again and not NEW.
    EXPECT_NE(m_dev->SetDeptDevices("broken", "d", {{"NEW", 0, "Real"}}, "500"), 0);
    EXPECT_EQ(Devices("broken", "d"), (DeviceMap{{"OLD", {{0, "Real"}}}}));
    EXPECT_TRUE(log.Contains("errmsg"));
    // The connection is usable afterwards.
    ASSERT_EQ(m_dev->SetDeptDevices("c", "d", {{"A", 0, "Alarm"}}, "101"), 0);
    EXPECT_EQ(Devices("c", "d"), (DeviceMap{{"A", {{0, "Alarm"}}}}));
    // The time moves from 100 to 101, so both files take part again after the failed call.
    EXPECT_EQ(Times("c"), (TimeMap{{"d", "101"}}));
}

TEST_F(OrgCacheTest, HostileIdsAreStoredAsTheyAreAndLeaveTheSchemaIntact) {
    // "safe" owns the table CORPsafe that the other texts try to drop, so its data would be the
    // first to go missing if an id or a value were run as SQL.
    const std::vector<std::string> corps = {"x'; DROP TABLE CORPsafe; --", "q\"uote", "safe",
                                            "a\"; DROP TABLE \"CORPsafe"};
    const std::string dept = "d'); DROP TABLE CORPsafe; --";
    const std::string serial = "SN' OR '1'='1";
    const std::string auth = "Real','x'); DROP TABLE CORPsafe; --";
    for (const auto& corp : corps) {
        m_dev->SetDevAuth(corp, dept, serial, 7, auth);
        m_info->SetCacheTime(corp, dept, "'; DROP TABLE CORPsafe; --");
        // A department write replaces all rows of its department. Using dept + "2" keeps the row
        // that SetDevAuth has just stored under dept.
        ASSERT_EQ(m_dev->SetDeptDevices(corp, dept + "2", {{serial, 1, auth}}, "9'9"), 0);
    }
    for (const auto& corp : corps) {
        EXPECT_EQ(Devices(corp, dept), (DeviceMap{{serial, {{7, auth}}}})) << corp;
        EXPECT_EQ(Devices(corp, dept + "2"), (DeviceMap{{serial, {{1, auth}}}})) << corp;
        EXPECT_EQ(Times(corp), (TimeMap{{dept, "'; DROP TABLE CORPsafe; --"}, {dept + "2", "9'9"}})) << corp;
    }
    Db devDb(m_dir.File("OrgDevCache.db"));
    Db infoDb(m_dir.File("OrgInfoCache.db"));
    std::vector<std::string> expected;
    for (const auto& corp : corps) {
        // The bare name has no quotes around it, which is how SQLite lists it. The hex forms of
        // the odd ids appear here next to the plain CORPsafe.
        expected.push_back(ZRLogic::CorpTableBareName(corp));
    }
    expected.push_back("sqlite_sequence");
    // The helper's list is compared element by element, so the expected names need a fixed order
    // as well.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(devDb.Tables(), expected);
    EXPECT_EQ(infoDb.Tables(), expected);
}

TEST_F(OrgCacheTest, DroppingOneOrganisationLeavesTheOthers) {
    for (const std::string corp : {"one", "two", "t'hree"}) {
        ASSERT_EQ(m_dev->SetDeptDevices(corp, "d", {{"S", 0, "Real"}}, "5"), 0);
    }
    // Each call drops the table in its own file only, so removing an organisation completely takes
    // both.
    m_dev->DropCorpTable("two");
    m_info->DropCorpTable("two");
    // Reading an organisation whose table is gone gives an empty result and does not bring old
    // rows back.
    EXPECT_TRUE(Devices("two", "d").empty());
    EXPECT_TRUE(Times("two").empty());
    for (const std::string corp : {"one", "t'hree"}) {
        EXPECT_EQ(Devices(corp, "d"), (DeviceMap{{"S", {{0, "Real"}}}})) << corp;
        EXPECT_EQ(Times(corp), (TimeMap{{"d", "5"}})) << corp;
    }
    // Dropping an organisation that has no table is harmless.
    m_dev->DropCorpTable("never");
    m_info->DropCorpTable("never");
    EXPECT_EQ(Devices("one", "d"), (DeviceMap{{"S", {{0, "Real"}}}}));

    // A dropped organisation is written again from nothing (its tables are made anew).
    ASSERT_EQ(m_dev->SetDeptDevices("two", "d", {{"T", 2, "Alarm"}}, "6"), 0);
    EXPECT_EQ(Devices("two", "d"), (DeviceMap{{"T", {{2, "Alarm"}}}}));
    EXPECT_EQ(Times("two"), (TimeMap{{"d", "6"}}));
}

TEST_F(OrgCacheTest, BatchOfDepartmentsIsWrittenWholeOrNotAtAll) {
    // Each entry holds the department, its channels and its cache time. The third has no channels
    // and must still store its time.
    std::vector<DeptCacheWrite_t> batch = {
        {"d1", {{"A", 0, "Real"}, {"A", 1, "Alarm"}}, "11"},
        {"d2", {{"B", 0, "Real"}}, "12"},
        {"empty", {}, "13"},
    };
    ASSERT_EQ(m_dev->SetDeptsDevices("c", batch), 0);
    EXPECT_EQ(Devices("c", "d1"), (DeviceMap{{"A", {{0, "Real"}, {1, "Alarm"}}}}));
    EXPECT_EQ(Devices("c", "d2"), (DeviceMap{{"B", {{0, "Real"}}}}));
    EXPECT_TRUE(Devices("c", "empty").empty());
    EXPECT_EQ(Times("c"), (TimeMap{{"d1", "11"}, {"d2", "12"}, {"empty", "13"}}));
    EXPECT_EQ(m_dev->SetDeptsDevices("c", {}), 0);  // nothing to write

    // The second organisation's cache-time table is broken: the first department of its batch
    // is taken back with the rest.
    m_dev->SetDevAuth("broken", "d1", "OLD1", 0, "Real");
    // Both departments get an old row first, so a partly undone batch would show as NEW1 or NEW2
    // in one of them.
    m_dev->SetDevAuth("broken", "d2", "OLD2", 0, "Real");
    {
        Db db(m_dir.File("OrgInfoCache.db"));
        ASSERT_EQ(db.Exec("CREATE TABLE CORPbroken (ID INTEGER PRIMARY KEY, DEPT_ID varchar(64))"),
                  SQLITE_OK);
    }
    ErrorLog log;
    // Only the rows change; the department names and times of the first batch are used again for
    // the other organisation.
    batch[0].vecRows = {{"NEW1", 0, "Real"}};
    batch[1].vecRows = {{"NEW2", 0, "Real"}};
    EXPECT_NE(m_dev->SetDeptsDevices("broken", batch), 0);
    EXPECT_EQ(Devices("broken", "d1"), (DeviceMap{{"OLD1", {{0, "Real"}}}}));
    EXPECT_EQ(Devices("broken", "d2"), (DeviceMap{{"OLD2", {{0, "Real"}}}}));
    // The failed batch used the same department names, so this also shows that organisations do
    // not share times.
    EXPECT_EQ(Times("c"), (TimeMap{{"d1", "11"}, {"d2", "12"}, {"empty", "13"}}));
}

TEST_F(OrgCacheTest, NullColumnsReadAsEmpty) {
    m_dev->SetDevAuth("c", "d", "S", 0, "Real");
    m_info->SetCacheTime("c", "d", "1");
    {
        // Files written by other tools may hold NULLs; make the columns nullable to plant one.
        Db db(m_dir.File("OrgInfoCache.db"));
        // m_info has already used the table that is dropped here, so the read below has to work on
        // its replacement.
        ASSERT_EQ(db.Exec("DROP TABLE CORPc"), SQLITE_OK);
        ASSERT_EQ(
            db.Exec(
                "CREATE TABLE CORPc (ID INTEGER PRIMARY KEY, DEPT_ID varchar(64), CACHE_TIME varchar(64))"),
            SQLITE_OK);
        ASSERT_EQ(db.Exec("INSERT INTO CORPc (DEPT_ID, CACHE_TIME) VALUES('d', NULL)"), SQLITE_OK);
    }
    // The department stays in the map with an empty time; it is not skipped because of the NULL.
    EXPECT_EQ(Times("c"), (TimeMap{{"d", ""}}));
}

TEST(OrgCacheNoFolder, NoUserFolderMeansNoFile) {
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    auto impl = cachetest::MakeImpl("");
    ErrorLog log;
    DBOrgDevCache dev(impl.get());
    DBOrgInfoCache info(impl.get());
    DeviceMap devices;
    // Nothing is returned by this call, so an untouched map is the only thing a caller sees when
    // there is no folder.
    dev.GetDeptDevices("c", "d", &devices);
    dev.SetDevAuth("c", "d", "S", 0, "Real");
    // The department write does report the missing folder, with -1, and stores neither rows nor
    // time.
    EXPECT_EQ(dev.SetDeptDevices("c", "d", {{"S", 0, "Real"}}, "1"), -1);
    info.SetCacheTime("c", "d", "1");
    TimeMap times;
    info.GetCacheTimes("c", &times);
    EXPECT_TRUE(devices.empty());
    EXPECT_TRUE(times.empty());
    EXPECT_TRUE(log.Contains("SetWorkingDirectory failed, error msg: work directory path is empty!"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    cachetest::SetUserDataDir(impl.get(), dir.Path());
    ASSERT_EQ(dev.SetDeptDevices("c", "d", {{"S", 0, "Real"}}, "1"), 0);
    info.GetCacheTimes("c", &times);
    // This time was written by the device cache and read by the info cache. The earlier
    // SetCacheTime call had no folder and left nothing behind.
    EXPECT_EQ(times, (TimeMap{{"d", "1"}}));
}
