/*
 * Checks the in-memory tree of departments and channels and the decryption of device passwords.
 * AddGroup and AddChannel hand out the ids that the other calls take; a channel is one shared
 * record, found by serial and number, while its rights text is kept per department. Each test that
 * needs a tree builds its own, so its ids start at 0. Where a failing call has to log an error,
 * LogCapture collects the lines. The last test changes cipher settings that are shared by the
 * whole process and has to put them back.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceManager/DevicePasswordCipher.h"
#include "DeviceManager/OrganizationManager.h"
#include "ZRSecurity.h"
#include "vtl/DPrintLog.h"

using ZRLogic::ChannelInfo_t;
using ZRLogic::GroupInfo_t;
using ZRLogic::OrganizationManager;

namespace {

// Everything not set here keeps its default, so such a channel is online, has no alarm and has the
// id -1 until the tree gives it one.
ChannelInfo_t Chn(const std::string& serial, int number, const std::string& name = "c") {
    ChannelInfo_t c;
    c.strDeviceId = serial;
    c.iChannelId = number;
    c.strChannelName = name;
    c.strDisplayName = name;
    return c;
}

int64_t AddDept(OrganizationManager& tree, const std::string& deptId) {
    GroupInfo_t g;
    g.strDeptId = deptId;
    return tree.AddGroup(g);
}

// Collects error lines logged while it lives.
class LogCapture {
public:
    // The sink and the level belong to the one process-wide logger, so only one capture may live
    // at a time: the destructor removes the sink and does not put an earlier one back.
    LogCapture() {
        m_oldLevel = vtl::DPrintLog::instance()->GetLevel();
        vtl::DPrintLog::instance()->SetLevel(2);
        // The lambda holds this, so the object must stay where it is while the sink is set. The
        // lock is needed because the logger may be called from other threads.
        vtl::DPrintLog::instance()->SetCaptureSink([this](int level, const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (level >= 6) {
                m_errors.push_back(line);
            }
        });
    }
    ~LogCapture() {
        // The sink is removed before the members are destroyed, so a later log line does not reach
        // a dead mutex or vector.
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        vtl::DPrintLog::instance()->SetLevel(m_oldLevel);
    }
    // Returns a copy made under the lock, so the caller can walk through it while new lines
    // arrive.
    std::vector<std::string> Errors() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_errors;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_errors;
    int m_oldLevel = 4;
};

bool AnyContains(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines) {
        if (l.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(OrganizationManager, IdsStartAtZeroAndSurviveClear) {
    OrganizationManager tree;
    EXPECT_EQ(tree.Init(nullptr), 0);
    GroupInfo_t g;
    EXPECT_EQ(tree.AddGroup(g), 0);
    EXPECT_EQ(g.iUniqueID, 0);
    ChannelInfo_t c = Chn("A", 1);
    // Departments and channels have separate counters, so the first of each gets 0.
    EXPECT_EQ(tree.AddChannel(0, "Real", c), 0);
    EXPECT_EQ(c.iUniqueID, 0);
    // The record still carries the id 0 from its first use; the tree ignores that and hands out a
    // new one.
    EXPECT_EQ(tree.AddGroup(g), 1);

    tree.Clear();
    EXPECT_EQ(tree.GetChannelCount(), 0);
    std::vector<GroupInfo_t> groups;
    tree.GetGroupList(&groups);
    EXPECT_TRUE(groups.empty());

    // A new corp continues from the previous counters; the same channel gets a new id.
    EXPECT_EQ(AddDept(tree, "d"), 2);
    ChannelInfo_t again = Chn("A", 1);
    // The channel had the id 0 before Clear. Since counters go on, an id remembered from the old
    // content does not come to mean a new channel.
    EXPECT_EQ(tree.AddChannel(2, "Real", again), 1);
}

TEST(OrganizationManager, OneChannelInTwoDepartments) {
    OrganizationManager tree;
    const int64_t d1 = AddDept(tree, "d1");
    const int64_t d2 = AddDept(tree, "d2");
    ChannelInfo_t first = Chn("SN1", 0, "first");
    ChannelInfo_t second = Chn("SN1", 0, "second");
    const int64_t uid1 = tree.AddChannel(d1, "Real", first);
    const int64_t uid2 = tree.AddChannel(d2, "Alarm", second);
    // Serial and number identify a channel, so adding it under a second department gives the same
    // id and no second record.
    EXPECT_EQ(uid1, uid2);
    EXPECT_EQ(tree.GetChannelCount(), 1);

    ChannelInfo_t out;
    ASSERT_EQ(tree.GetChannelInfo(uid1, &out), 0);
    // The record is shared, so the later add also replaced what the first department sees. The
    // rights below stay separate.
    EXPECT_EQ(out.strChannelName, "second");

    std::map<int64_t, std::string> auth1, auth2;
    ASSERT_EQ(tree.GetChnlAuth(d1, auth1), 0);
    ASSERT_EQ(tree.GetChnlAuth(d2, auth2), 0);
    EXPECT_EQ(auth1.at(uid1), "Real");
    EXPECT_EQ(auth2.at(uid1), "Alarm");

    EXPECT_TRUE(tree.HasChannelRight(d1, uid1, "Real"));
    EXPECT_FALSE(tree.HasChannelRight(d1, uid1, "Alarm"));
    // A department id of -1 asks across all departments: it is enough that one of them grants the
    // right.
    EXPECT_TRUE(tree.HasChannelRight(-1, uid1, "Alarm"));
    EXPECT_TRUE(tree.HasChannelRight(-1, uid1, "Real"));
    EXPECT_FALSE(tree.HasChannelRight(-1, uid1, "Ptz"));
}

TEST(OrganizationManager, ReAddingReplacesTheWholeRecord) {
    OrganizationManager tree;
    const int64_t d = AddDept(tree, "d");
    ChannelInfo_t c = Chn("SN", 1);
    const int64_t uid = tree.AddChannel(d, "", c);
    EXPECT_EQ(tree.SetChannelPlay(uid, true), 0);
    EXPECT_EQ(tree.SetAlarmNew(uid, true, 1234), 0);
    ChannelInfo_t fresh = Chn("SN", 1, "renamed");
    // The record is stored as it comes in, with its default flags, so the play and alarm states
    // set above are lost. Only the id is carried over.
    EXPECT_EQ(tree.AddChannel(d, "Real", fresh), uid);
    ChannelInfo_t out;
    ASSERT_EQ(tree.GetChannelInfo(uid, &out), 0);
    EXPECT_FALSE(out.bPlay);
    EXPECT_FALSE(out.bAlarmNew);
    EXPECT_EQ(out.iLastAlarmTime, 0);
    EXPECT_EQ(out.strChannelName, "renamed");
    EXPECT_EQ(out.iUniqueID, uid);
}

TEST(OrganizationManager, RightMustMatchOneListElementExactly) {
    OrganizationManager tree;
    const int64_t d = AddDept(tree, "d");
    ChannelInfo_t c = Chn("SN", 1);
    const int64_t uid = tree.AddChannel(d, "Real,Alarm", c);
    ChannelInfo_t e = Chn("SN", 2);
    const int64_t uidEmpty = tree.AddChannel(d, "", e);
    // The rights text is compared element by element between the commas, without trimming or case
    // folding, so a part of a word or the whole list does not match. An empty text behaves like a
    // list with one empty element, which is why asking for "" succeeds there. An unknown channel
    // has no rights.
    struct Case {
        int64_t chnl;
        const char* right;
        bool held;
    } cases[] = {{uid, "Real", true},   {uid, "Alarm", true},      {uid, "Rea", false},
                 {uid, "real", false},  {uid, "Alarm ", false},    {uid, "Real,Alarm", false},
                 {uid, "Ptz", false},   {uidEmpty, "Real", false}, {uidEmpty, "", true},
                 {12345, "Real", false}};
    for (const Case& k : cases) {
        EXPECT_EQ(tree.HasChannelRight(d, k.chnl, k.right), k.held) << k.chnl << " " << k.right;
        // Only one department exists at this point, so asking across all of them must give the
        // same answers.
        EXPECT_EQ(tree.HasChannelRight(-1, k.chnl, k.right), k.held) << k.chnl << " " << k.right;
    }
    // A department that does not hold the channel grants nothing.
    const int64_t other = AddDept(tree, "other");
    EXPECT_FALSE(tree.HasChannelRight(other, uid, "Real"));
}

TEST(OrganizationManager, FindChannelWithAndWithoutAList) {
    OrganizationManager tree;
    const int64_t d = AddDept(tree, "d");
    // The ids rise in the order in which the channels are added below, not by serial or number:
    // A/0, B/0, A/1, A/2, then the one with the empty serial.
    ChannelInfo_t a0 = Chn("A", 0), b0 = Chn("B", 0), a1 = Chn("A", 1), a2 = Chn("A", 2), e = Chn("", 5);
    const int64_t uA0 = tree.AddChannel(d, "", a0);
    const int64_t uB0 = tree.AddChannel(d, "", b0);
    const int64_t uA1 = tree.AddChannel(d, "", a1);
    const int64_t uA2 = tree.AddChannel(d, "", a2);
    const int64_t uE = tree.AddChannel(d, "", e);

    // A null serial matches any channel, while an empty one matches only a channel whose serial is
    // empty. For the number, a null pointer and -1 both mean any.
    struct Case {
        const char* serial;  // null: any
        bool hasNumber;
        int number;
        std::vector<int64_t> expected;
    } cases[] = {
        {"A", false, 0, {uA0, uA1, uA2}},
        {"A", true, -1, {uA0, uA1, uA2}},
        {"A", true, 1, {uA1}},
        {nullptr, false, 0, {uA0, uB0, uA1, uA2, uE}},
        {nullptr, true, 0, {uA0, uB0}},
        {"", false, 0, {uE}},
        {"Z", false, 0, {}},
        {"A", true, 7, {}},
    };
    for (const Case& k : cases) {
        // The call takes a pointer to a non-const int, so it gets a copy and not the constant
        // table entry.
        int number = k.number;
        int* pNumber = k.hasNumber ? &number : nullptr;
        // With a list: every match in ascending id, out holds the last one.
        std::vector<ChannelInfo_t> list;
        ChannelInfo_t out;
        tree.FindChannel(&out, &list, k.serial, pNumber);
        ASSERT_EQ(list.size(), k.expected.size()) << (k.serial ? k.serial : "(null)") << " " << number;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].iUniqueID, k.expected[i]);
        }
        // When nothing matches, the record is left alone and still has its default id of -1; that
        // is how a caller notices a miss.
        EXPECT_EQ(out.iUniqueID, k.expected.empty() ? -1 : k.expected.back());
        // Without a list: out holds the first match.
        ChannelInfo_t first;
        tree.FindChannel(&first, nullptr, k.serial, pNumber);
        // The same query can give a different record depending on the list: for serial "A" it is
        // A/0 without one and A/2 with one.
        EXPECT_EQ(first.iUniqueID, k.expected.empty() ? -1 : k.expected.front());
    }
    EXPECT_EQ(tree.GetChannelUID("A", 1), uA1);
    EXPECT_EQ(tree.GetChannelUID("A", 9), -1);
    // Here a null serial is refused; it does not mean any serial as it does in FindChannel.
    EXPECT_EQ(tree.GetChannelUID(nullptr, 1), -1);
}

TEST(OrganizationManager, SetAlarmNewZeroThenOne) {
    OrganizationManager tree;
    const int64_t d = AddDept(tree, "d");
    ChannelInfo_t c = Chn("SN", 1);
    const int64_t uid = tree.AddChannel(d, "", c);
    ChannelInfo_t out;

    // The result is 0 when the flag changed, 1 when it already had that value, and -1 for an
    // unknown channel.
    EXPECT_EQ(tree.SetAlarmNew(uid, true, 500), 0);
    EXPECT_EQ(tree.SetAlarmNew(uid, true, 0), 1);  // unchanged flag, time still stored
    tree.GetChannelInfo(uid, &out);
    EXPECT_TRUE(out.bAlarmNew);
    EXPECT_EQ(out.iLastAlarmTime, 0);

    EXPECT_EQ(tree.SetAlarmNew(uid, true, 700), 1);
    EXPECT_EQ(tree.SetAlarmNew(uid, false, 900), 0);  // clearing keeps the stored time
    EXPECT_EQ(tree.SetAlarmNew(uid, false, 900), 1);
    tree.GetChannelInfo(uid, &out);
    EXPECT_FALSE(out.bAlarmNew);
    // The 700 was stored by a call that returned 1, so a 1 does not mean that nothing was written.
    // The 900 of the clearing calls was ignored.
    EXPECT_EQ(out.iLastAlarmTime, 700);

    EXPECT_EQ(tree.SetAlarmNew(uid + 100, true, 1), -1);
}

TEST(OrganizationManager, GetRealChannelListNeedsOnlineAndTheExactRight) {
    OrganizationManager tree;
    const int64_t d1 = AddDept(tree, "d1");
    const int64_t d2 = AddDept(tree, "d2");
    // Each channel stands for one case: listed, offline, a longer word that begins with "Real",
    // the right granted only by the other department, and no rights at all.
    ChannelInfo_t ok = Chn("S", 1), offline = Chn("S", 2), prefix = Chn("S", 3), viaOther = Chn("S", 4),
                  none = Chn("S", 5);
    offline.bOnline = false;
    offline.strStatus = "offline";
    const int64_t uOk = tree.AddChannel(d1, "Alarm,Real", ok);
    tree.AddChannel(d1, "Real", offline);
    tree.AddChannel(d1, "RealTime,Alarm", prefix);
    tree.AddChannel(d1, "Alarm", viaOther);
    const int64_t uViaOther = tree.AddChannel(d2, "Real", viaOther);
    tree.AddChannel(d2, "", none);

    std::vector<int64_t> real;
    EXPECT_EQ(tree.GetRealChannelList(&real), 0);
    // viaOther belongs to both departments but appears once, because the list holds channel ids
    // and not pairs of department and channel.
    EXPECT_EQ(real, (std::vector<int64_t>{uOk, uViaOther}));

    // Going offline removes a channel; coming back online restores it.
    tree.SetChannelOnline(uOk, 0, false);
    // The vector is emptied before each call so that it can hold only the new answer.
    real.clear();
    tree.GetRealChannelList(&real);
    EXPECT_EQ(real, (std::vector<int64_t>{uViaOther}));
    tree.SetChannelOnline(uOk, 0, true);
    real.clear();
    tree.GetRealChannelList(&real);
    EXPECT_EQ(real, (std::vector<int64_t>{uOk, uViaOther}));
}

TEST(OrganizationManager, SetChannelOnlineWritesLocalOfflineTimeOnlyWhenGoingOffline) {
    OrganizationManager tree;
    const int64_t d = AddDept(tree, "d");
    ChannelInfo_t c = Chn("S", 1);
    const int64_t uid = tree.AddChannel(d, "", c);
    const int64_t when = 1700000000;
    ASSERT_EQ(tree.SetChannelOnline(uid, when, false), 0);

    time_t t = static_cast<time_t>(when);
    struct tm lt;
    // The expected text is worked out with the time zone of the machine, so the test does not
    // depend on where it runs.
    ASSERT_NE(localtime_r(&t, &lt), nullptr);
    char expected[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. The digits are local
    // time even though the text ends in Z.
    std::snprintf(expected, sizeof(expected), "%04d%02d%02dT%02d%02d%02dZ", lt.tm_year + 1900, lt.tm_mon + 1,
                  lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
    ChannelInfo_t out;
    tree.GetChannelInfo(uid, &out);
    EXPECT_EQ(out.strStatus, "offline");
    EXPECT_FALSE(out.bOnline);
    EXPECT_EQ(out.strLastOffLineTime, expected);

    ASSERT_EQ(tree.SetChannelOnline(uid, when + 3600, true), 0);
    tree.GetChannelInfo(uid, &out);
    EXPECT_EQ(out.strStatus, "online");
    EXPECT_TRUE(out.bOnline);
    // Going online an hour later changes the status but keeps the time of the last drop.
    EXPECT_EQ(out.strLastOffLineTime, expected);

    EXPECT_EQ(tree.SetChannelOnline(uid + 1, 0, false), -1);
    EXPECT_EQ(tree.SetChannelPlay(uid + 1, true), -1);
}

TEST(OrganizationManager, DepartmentsAndProgress) {
    OrganizationManager tree;
    LogCapture capture;
    const int64_t d = AddDept(tree, "d");
    ASSERT_EQ(tree.ModifyGroupProgress(d, true, "cursor-9"), 0);
    // A null pointer is accepted for the third text, so the name can be changed alone.
    ASSERT_EQ(tree.ModifyGroup(d, "name", nullptr), 0);
    GroupInfo_t g;
    ASSERT_EQ(tree.GetGroupInfo(d, &g), 0);
    EXPECT_TRUE(g.bAllLoaded);
    EXPECT_EQ(g.strNextCursor, "cursor-9");
    EXPECT_EQ(g.strDeptName, "name");
    EXPECT_EQ(g.strDeptId, "d");
    // No error has been logged so far, so the matches below can only come from the calls that fail
    // after this point.
    EXPECT_TRUE(capture.Errors().empty());

    EXPECT_EQ(tree.GetGroupInfo(d + 1, &g), -1);
    // Without a record to fill, the look-up only answers whether the department is there.
    EXPECT_EQ(tree.GetGroupInfo(d, nullptr), 0);
    EXPECT_EQ(tree.GetGroupInfo(d + 1, nullptr), -1);
    EXPECT_EQ(tree.ModifyGroupProgress(d + 1, true, "x"), -1);
    // The log line has to carry the full name of the function that failed.
    EXPECT_TRUE(AnyContains(capture.Errors(), "ZRLogic::OrganizationManager::ModifyGroupProgress"));
    EXPECT_EQ(tree.ModifyGroup(d + 1, "n", "p"), -1);
    EXPECT_TRUE(AnyContains(capture.Errors(), "ZRLogic::OrganizationManager::ModifyGroup"));

    // A department without channels has no rights entry yet.
    std::map<int64_t, std::string> auth{{1, "stale"}};
    EXPECT_EQ(tree.GetChnlAuth(d, auth), -1);
    EXPECT_TRUE(AnyContains(capture.Errors(), "ZRLogic::OrganizationManager::GetChnlAuth"));

    std::vector<int64_t> uids;
    tree.GetGroupUIDList(&uids);
    // The failed calls for d + 1 did not create a department.
    EXPECT_EQ(uids, (std::vector<int64_t>{d}));
}

TEST(OrganizationManager, DeviceEncryptModeComesFromTheFirstChannel) {
    OrganizationManager tree;
    const int64_t d = AddDept(tree, "d");
    // The channel added first has the higher number, 4, and the mode 1. Getting 1 back shows that
    // "first" goes by id and not by channel number.
    ChannelInfo_t c1 = Chn("DEV", 4), c2 = Chn("DEV", 1);
    c1.iEncryptMode = 1;
    c2.iEncryptMode = 0;
    tree.AddChannel(d, "", c1);
    tree.AddChannel(d, "", c2);
    EXPECT_EQ(tree.GetDeviceEncryptMode("DEV"), 1);
    // An unknown device gives -1, which stays distinct from the valid mode 0.
    EXPECT_EQ(tree.GetDeviceEncryptMode("NONE"), -1);
}

TEST(OrganizationManager, ListsComeInAscendingIdOrder) {
    OrganizationManager tree;
    const int64_t d = AddDept(tree, "d");
    for (int i = 0; i < 5; ++i) {
        // The serials run backwards, S4 down to S0, while the ids go up, so a list sorted by
        // serial would come out the other way round.
        ChannelInfo_t c = Chn("S" + std::to_string(4 - i), i);
        tree.AddChannel(d, "", c);
    }
    std::vector<int64_t> uids;
    tree.GetChannelUIDList(&uids);
    EXPECT_EQ(uids, (std::vector<int64_t>{0, 1, 2, 3, 4}));
    std::vector<ChannelInfo_t> list;
    tree.GetChannelList(&list);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.front().strDeviceId, "S4");
    EXPECT_EQ(list.back().strDeviceId, "S0");
}

TEST(OrganizationManager, DecryptDevicePasswordUsesTheSerialKeyAndTheSettings) {
    using ZRLogic::DevicePasswordCipher;
    // The key comes from the upper-cased serial and the salt, so the serial's case does not matter.
    EXPECT_EQ(DevicePasswordCipher::KeyFor("ab12"), DevicePasswordCipher::KeyFor("AB12"));
    EXPECT_NE(DevicePasswordCipher::KeyFor("AB12"), DevicePasswordCipher::KeyFor("AB13"));
    // The key is the MD5 digest of the upper-cased serial followed directly by the salt, which is
    // rebuilt here by hand for comparison.
    const std::string bytes = std::string("AB12") + DevicePasswordCipher::kDefaultSalt;
    EXPECT_EQ(DevicePasswordCipher::KeyFor("ab12"),
              ZRSecurity::Md5Digest(bytes.data(), static_cast<int>(bytes.size())));

    const std::string key = DevicePasswordCipher::KeyFor("AB12");
    // The number is the length of the plain text, eight characters.
    const std::string cipher =
        ZRSecurity::AesEncrypt("secret-1", 8, key.c_str(), DevicePasswordCipher::kDefaultIv);
    // The only ASSERT stands before the settings are changed. Keep it so: an ASSERT that fails
    // later would leave the function before the defaults are restored.
    ASSERT_FALSE(cipher.empty());
    EXPECT_EQ(OrganizationManager::DecryptDevicePassword("ab12", cipher), "secret-1");
    // A wrong serial leads to a different key, and text that is no cipher text cannot be read at
    // all; both give an empty result and not garbled characters.
    EXPECT_EQ(OrganizationManager::DecryptDevicePassword("OTHER", cipher), "");
    EXPECT_EQ(OrganizationManager::DecryptDevicePassword("AB12", "not a cipher text"), "");

    // Other settings: the old cipher text no longer decrypts; restoring the defaults brings it back.
    DevicePasswordCipher::SetSettings("OTHERSALT", "0123456789abcdef");
    EXPECT_EQ(DevicePasswordCipher::GetSalt(), "OTHERSALT");
    EXPECT_EQ(OrganizationManager::DecryptDevicePassword("AB12", cipher), "");
    DevicePasswordCipher::SetSettings("", "");
    EXPECT_EQ(DevicePasswordCipher::GetSalt(), "QUILBORN");
    // The same cipher text can be read again, so the settings are used at each call and no key
    // from before is kept.
    EXPECT_EQ(OrganizationManager::DecryptDevicePassword("AB12", cipher), "secret-1");
}
