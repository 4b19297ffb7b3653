// The user manager on the bus without a cloud: usage-report batches, the friend removal sent
// to the device manager, answers that need no REST call, refused arguments, requests that are
// never answered, and REST requests without a client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UserManagerTestSupport.h"

namespace {

using namespace UserManagerTest;

// Derives each text from the name with its own prefix, so a swapped field or a mixed-up entry
// shows in the comparison.
LogReportInfo_t Report(const std::string& strName, int64_t lBegin = 100, int64_t lEnd = 200) {
    LogReportInfo_t info;
    info.strName = strName;
    info.strValue = "v-" + strName;
    info.lBeginTime = lBegin;
    info.lEndTime = lEnd;
    info.strExtra1 = "x1-" + strName;
    info.strExtra2 = "x2-" + strName;
    return info;
}

// A request answered at once: every request posted before it has been handled when it comes.
void Drain(UserManagerHarness& h) {
    // This request needs no REST client, so it works without Connect. It relies on the manager
    // handling its requests in the order they were posted.
    auto answer = h.Call<UserManagerGetTempOSSKeyEvent>([](UserManager& u) { return u.GetTempOSSKey(); });
    // A fatal assertion in a helper leaves just the helper; the calling test records the failure
    // and goes on.
    ASSERT_NE(answer, nullptr);
}

TEST(UserManagerBusTest, TenthReportPostsTheBatchWithAllTen) {
    UserManagerHarness h;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(h.User().SetLogReportInfo(Report("r" + std::to_string(i))), 0) << i;
    // The first nine calls return 0 because they only fill the buffer; the tenth returns the
    // sequence number of the posted batch. Its begin time of 0 replaces both times, so the 500 is
    // dropped.
    const int iSeq = h.User().SetLogReportInfo(Report("r9", 0, 500));
    ASSERT_GT(iSeq, 0);
    auto batch = h.Answers().Wait<UserManagerSetLogReportInfo>(iSeq);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->iResult, 0);
    ASSERT_EQ(batch->lstLogReport.size(), 10u);
    // Counts along with the list, since the batch must keep the order in which the reports came
    // in.
    int i = 0;
    for (const LogReportItem_t& item : batch->lstLogReport) {
        const std::string strName = "r" + std::to_string(i);
        EXPECT_EQ(item.strName, strName);
        EXPECT_EQ(item.strValue, "v-" + strName);
        EXPECT_EQ(item.strExtra1, "x1-" + strName);
        EXPECT_EQ(item.strExtra2, "x2-" + strName);
        if (i < 9) {
            EXPECT_EQ(item.lBeginTime, 100);
            EXPECT_EQ(item.lEndTime, 200);
        } else {
            // A begin time of 0 makes both times the current time.
            EXPECT_GT(item.lBeginTime, 500);
            // Equal values show that the begin and end times are set to the same moment.
            EXPECT_EQ(item.lBeginTime, item.lEndTime);
        }
        ++i;
    }
    // The eleventh starts a new batch.
    EXPECT_EQ(h.User().SetLogReportInfo(Report("r10")), 0);
}

TEST(UserManagerBusTest, FlushHandsOverTheBufferAndPostsNothing) {
    UserManagerHarness h;
    LogReportInfo_t flush;
    flush.bFlush = true;
    // With nothing buffered a flush is still accepted and returns 0.
    EXPECT_EQ(h.User().SetLogReportInfo(flush), 0);  // empty buffer
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.User().SetLogReportInfo(Report("old" + std::to_string(i))), 0);
    // The flush call's own fields are not stored as a report; were this name kept, it would be the
    // first entry of the next batch.
    flush.strName = "the flush itself";
    EXPECT_EQ(h.User().SetLogReportInfo(flush), 0);
    int iSeq = 0;
    for (int i = 0; i < 10; ++i)
        iSeq = h.User().SetLogReportInfo(Report("new" + std::to_string(i)));
    // iSeq holds the last return value alone. Had the three old reports stayed, new6 would have
    // been the tenth, the batch would have gone out there, and new9 would have returned 0.
    ASSERT_GT(iSeq, 0);
    auto batch = h.Answers().Wait<UserManagerSetLogReportInfo>(iSeq);
    ASSERT_NE(batch, nullptr);
    ASSERT_EQ(batch->lstLogReport.size(), 10u);
    EXPECT_EQ(batch->lstLogReport.front().strName, "new0");
    EXPECT_EQ(batch->lstLogReport.back().strName, "new9");
}

TEST(UserManagerBusTest, DelFriendTellsTheDeviceManagerAndAnswersZero) {
    UserManagerHarness h;
    // Call posts the request and waits for its answer, so the device manager's record can be read
    // straight afterwards.
    auto answer = h.Call<UserManagerDelFriendEvent>([](UserManager& u) { return u.DelFriend(4242); });
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->iResult, 0);
    const std::vector<SpyRecord> told = h.Device()->RecordsOf(InternalNotifyDelFriendEvent::kTypeId);
    // Exactly one notice, and a fatal check because told[0] is read next.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].iFriendId, 4242);
    EXPECT_EQ(told[0].iKind, ZRLogicEvent::KIND_NOTIFY);
    // The notice names the user manager as its sender.
    EXPECT_EQ(told[0].uSrcId, h.User().GetID());
}

TEST(UserManagerBusTest, WithoutOtherManagersDelFriendAndLogoutStillAnswer) {
    // With no spies there is nobody to receive the notices, and both requests must still be
    // answered.
    UserManagerHarness h(/*bWithSpies=*/false);
    auto del = h.Call<UserManagerDelFriendEvent>([](UserManager& u) { return u.DelFriend(1); });
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->iResult, 0);
    auto logout = h.Call<UserManagerLogoutEvent>([](UserManager& u) { return u.Logout(); });
    ASSERT_NE(logout, nullptr);
    EXPECT_EQ(logout->iResult, 1);  // no REST client
}

TEST(UserManagerBusTest, TempOssKeyIsAnsweredAtOnceWithResultOne) {
    UserManagerHarness h;
    auto answer = h.Call<UserManagerGetTempOSSKeyEvent>([](UserManager& u) { return u.GetTempOSSKey(); });
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->iResult, 1);
    // Walks over pointers so that the six reply texts are checked in place: a result of 1 comes
    // with all of them empty.
    for (const std::string* p : {&answer->strReply1, &answer->strReply2, &answer->strReply3,
                                 &answer->strReply4, &answer->strReply5, &answer->strReply6})
        EXPECT_TRUE(p->empty());
}

TEST(UserManagerBusTest, RefusedArgumentsPostNothing) {
    UserManagerHarness h;
    UserManager& u = h.User();
    // A refused call returns -1 at once instead of a positive sequence number, so the caller has
    // no answer to wait for.
    EXPECT_EQ(u.Connect(nullptr), -1);
    EXPECT_EQ(u.Login(nullptr, "b"), -1);
    EXPECT_EQ(u.Login("a", nullptr), -1);
    EXPECT_EQ(u.ModifyPassword("a", nullptr), -1);
    EXPECT_EQ(u.ModifyNickname(nullptr), -1);
    EXPECT_EQ(u.ModifyAvatar(nullptr), -1);
    EXPECT_EQ(u.ModifyCountry(nullptr), -1);
    EXPECT_EQ(u.VerifyImageValidCode(nullptr, "c"), -1);
    EXPECT_EQ(u.VerifyImageValidCode("i", nullptr), -1);
    EXPECT_EQ(u.Suggest(nullptr, "c"), -1);
    // Each of these three calls leaves out one text and keeps the others valid, so the null alone
    // causes the refusal.
    EXPECT_EQ(u.TransmitInfo(true, "d", nullptr, "device.config.get", "{}", 5), -1);
    EXPECT_EQ(u.TransmitInfo(true, "d", "https", nullptr, "{}", 5), -1);
    EXPECT_EQ(u.TransmitInfo(true, "d", "https", "device.config.get", nullptr, 5), -1);
    // Not an allowed pass-through API or protocol.
    EXPECT_EQ(u.TransmitInfo(true, "d", "https", "account.password.reset", "{}", 5), -1);
    // The API name is an allowed one here, so the refusal comes from the protocol, and on the
    // other variant.
    EXPECT_EQ(u.TransmitInfo(false, "d", "file", "device.config.get", "{}", 5), -1);
}

TEST(UserManagerBusTest, NeverAnsweredRequestsGetNoAnswer) {
    UserManagerHarness h;
    UserManager& u = h.User();
    // The calls in a braced list run from left to right, so the 15 requests are posted in the
    // order written.
    const std::vector<int> seqs = {
        u.Login("a", "b"),       u.ModifyPassword("old", "new"), u.ModifyNickname("n"),
        u.ModifyAvatar("p"),     u.ModifyCountry("c"),           u.QueryUpgradeInfo(true),
        u.AcceptFriend(1, true), u.GetAdvertisement(),           u.OperateAdvertisement(1, 0),
        u.Suggest("s", "c"),     u.GetEncryptPermission(),       u.SetEncryptPermission(true),
        u.GetSignDomain(),       u.GetPushMessageDetail(7),      u.GetH5Pages()};
    // Must come before the checks: a missing answer proves something only once the manager has
    // handled the requests.
    Drain(h);
    for (int iSeq : seqs) {
        // Each request was accepted and given a number, so the silence that follows is not a
        // refusal.
        EXPECT_GT(iSeq, 0);
        EXPECT_FALSE(h.Answers().Has(iSeq)) << iSeq;
    }
}

TEST(UserManagerBusTest, RestRequestsWithoutClientFailWithOne) {
    UserManagerHarness h;
    // Connect was never called, so no REST client exists; the request is still answered, with 1.
    auto banners = h.Call<UserManagerGetBannerListEvent>([](UserManager& u) { return u.GetBannerList(); });
    ASSERT_NE(banners, nullptr);
    EXPECT_EQ(banners->iResult, 1);
    auto login = h.Call<UserManagerLoginAccountEvent>(
        [](UserManager& u) { return u.LoginAccount("", "someone", "some-password"); });
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->iResult, 1);
    // The answer event must not hand the password back, even when the login failed.
    EXPECT_TRUE(login->strPassword.empty());
    // A failed login sends the push manager nothing, neither a start nor a stop.
    EXPECT_TRUE(h.Push()->Records().empty());
}

TEST(UserManagerBusTest, CorpSdkParamIsTheCurrentCorpsSecondText) {
    UserManagerHarness h;
    // Before an organisation is chosen the text is empty.
    EXPECT_EQ(h.User().GetCorpSdkParam(), "");
    // Three different texts, so returning the corp id or the push text by mistake would show.
    h.Impl().SetCurCorpId("corp-x", "sdk-x", "push-x");
    EXPECT_EQ(h.User().GetCorpSdkParam(), "sdk-x");
}

}  // namespace
