// devcloud's parts without a process or a socket: options, fixture, generator, replay guard,
// journal masking, fault parsing, answer shaping, push broker users, and the router end to end.
#include <gtest/gtest.h>

#include <ZRSecurity.h>
#include <tamrix/ApiTable.h>
#include <tamrix/Signature.h>

#include <push/PushIdentity.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "ApiRouter.h"
#include "DevCloudCodes.h"
#include "DevCloudOptions.h"
#include "DeviceApis.h"
#include "FaultInjector.h"
#include "FixtureModel.h"
#include "HostileAnswers.h"
#include "Journal.h"
#include "OrgGenerator.h"
#include "PushBrokerUsers.h"
#include "PushClientUsers.h"
#include "ReplayGuard.h"
#include "RouterFixture.h"
#include "SessionStore.h"

namespace devcloud {
namespace {

TEST(DevCloudOptionsTest, ParsesAndRefuses) {
    ParsedOptions ok = ParseOptions({"--http-port", "0", "--https-port", "-1", "--generate-channels", "100",
                                     "--generate-depts", "5", "--demo", "--max-body", "2048"});
    ASSERT_EQ(ok.error, "");
    EXPECT_EQ(ok.options.httpPort, 0);
    EXPECT_EQ(ok.options.httpsPort, -1);
    EXPECT_EQ(ok.options.generateChannels, 100);
    EXPECT_EQ(ok.options.generateDepts, 5);
    EXPECT_EQ(ok.options.maxBodyBytes, 2048u);
    EXPECT_TRUE(ok.options.demo);
    EXPECT_EQ(ok.options.host, "127.0.0.1");
    ParsedOptions guard =
        ParseOptions({"--max-connections", "8", "--head-timeout-ms", "500", "--body-timeout-ms", "700"});
    ASSERT_EQ(guard.error, "");
    EXPECT_EQ(guard.options.maxConnections, 8);
    EXPECT_EQ(guard.options.headTimeoutMs, 500);
    EXPECT_EQ(guard.options.bodyTimeoutMs, 700);
    EXPECT_EQ(ParseOptions({"--update-package", "/tmp/u.tar.gz"}).options.updatePackage, "/tmp/u.tar.gz");
    EXPECT_EQ(ParseOptions({}).options.updatePackage, "");

    const std::vector<std::vector<std::string>> bad = {
        {"--http-port"},
        {"--http-port", "65536"},
        {"--http-port", "12x"},
        {"--https-port", "-2"},
        {"--whatever"},
        {"--control-token", ""},
        {"--update-package", ""},
        {"--generate-depts", "3"},
        {"--max-body", "0"},
        {"--max-connections", "0"},
        {"--head-timeout-ms", "99"},
        {"--body-timeout-ms", "x"},
    };
    for (const auto& args : bad) {
        EXPECT_NE(ParseOptions(args).error, "") << args[0];
    }
}

TEST(DevCloudOptionsTest, PushAppFileGoesWithABroker) {
    ParsedOptions ok = ParseOptions({"--push-broker", "127.0.0.1:1883", "--push-user", "devcloud",
                                     "--push-app-file", "/run/app"});
    ASSERT_EQ(ok.error, "");
    EXPECT_EQ(ok.options.pushAppFile, "/run/app");
    EXPECT_NE(ParseOptions({"--push-app-file", "/run/app"}).error, "");
    EXPECT_NE(ParseOptions({"--push-broker", "127.0.0.1:1883", "--push-user", "d", "--push-app-file", ""}).error, "");
    // The help names the broker plugin the users need (the broker's own dynamic security
    // plugin is not what devcloud speaks to).
    const std::string help = OptionsUsage();
    const size_t appFile = help.find("--push-app-file");
    ASSERT_NE(appFile, std::string::npos);
    const std::string described = help.substr(appFile, help.find("\n  --", appFile + 1) - appFile);
    EXPECT_NE(described.find("vesk-broker-guard.so"), std::string::npos) << described;
    EXPECT_EQ(described.find("dynamic"), std::string::npos) << described;
}

TEST(PushBrokerUsersTest, ARequestNamesOneChangeUnderItsTag) {
    EXPECT_EQ(PushBrokerUsers::Request("d1-c7", PushBrokerUsers::Add("pc-abc", "secret-pass")),
              "v1 d1-c7 add pc-abc secret-pass");
    EXPECT_EQ(PushBrokerUsers::Request("d1-c8", PushBrokerUsers::Remove("pc-abc")), "v1 d1-c8 remove pc-abc");
    // What the request's words can't carry is not sent.
    const PushUserChange unsendable[] = {
        PushBrokerUsers::Add("pc abc", "p"),        PushBrokerUsers::Add("pc/abc", "p"),
        PushBrokerUsers::Add("pc-abc", "two words"), PushBrokerUsers::Add("pc-abc", "line\nbreak"),
        PushBrokerUsers::Add(std::string(129, 'a'), "p"), PushBrokerUsers::Add("pc-abc", std::string(257, 'p')),
        PushBrokerUsers::Remove(""),
    };
    for (const PushUserChange& c : unsendable) {
        EXPECT_EQ(PushBrokerUsers::Request("d1-c9", c), "") << c.user;
    }
    EXPECT_EQ(PushBrokerUsers::Request("a tag", PushBrokerUsers::Remove("pc-abc")), "");
}

TEST(PushBrokerUsersTest, TheAnswerIsFoundByItsTagAndSaysWhatWasNotDone) {
    struct Case {
        const char* payload;
        bool read;
        const char* tag;
        bool done;
    };
    const Case cases[] = {
        {"v1 d1-c7 ok", true, "d1-c7", true},
        {"v1 d1-c7 refused full", true, "d1-c7", false},
        {"v1 d1-c7 refused", false, "", false},
        {"v2 d1-c7 ok", false, "", false},
        {"v1 d1-c7 ok more", false, "", false},
        {"v1  d1-c7 ok", false, "", false},
        {"v1 d1/c7 ok", false, "", false},
        {"", false, "", false},
        {"{\"responses\":[]}", false, "", false},
    };
    for (const Case& c : cases) {
        std::string tag;
        std::string failure;
        ASSERT_EQ(PushBrokerUsers::ReadAnswer(c.payload, &tag, &failure), c.read) << c.payload;
        if (c.read) {
            EXPECT_EQ(tag, c.tag) << c.payload;
            EXPECT_EQ(failure.empty(), c.done) << c.payload;
        }
    }
    std::string tag;
    std::string failure;
    EXPECT_FALSE(PushBrokerUsers::ReadAnswer("v1 t ok" + std::string(200, ' '), &tag, &failure));
}

namespace {

// The broker as PushClientUsers' worker sees it: records the commands it is given and answers
// them with the outcome set for their push id, else with the one set for all (done at first).
// Any thread.
class RecordingBroker {
public:
    PushClientUsers::CommandRunner Runner() {
        return [this](const PushUserChange& change, std::string* error) {
            std::lock_guard<std::mutex> l(m_lock);
            m_sent.push_back(change);
            auto own = m_outcomeOf.find(change.user);
            const UserChangeOutcome outcome = own == m_outcomeOf.end() ? m_outcome : own->second;
            if (outcome != UserChangeOutcome::kDone) {
                *error = outcome == UserChangeOutcome::kRefused ? "refused" : "no answer";
            }
            return outcome;
        };
    }
    void SetOutcome(UserChangeOutcome outcome) {
        std::lock_guard<std::mutex> l(m_lock);
        m_outcome = outcome;
    }
    void SetOutcomeFor(const std::string& user, UserChangeOutcome outcome) {
        std::lock_guard<std::mutex> l(m_lock);
        m_outcomeOf[user] = outcome;
    }
    std::vector<PushUserChange> Sent() const {
        std::lock_guard<std::mutex> l(m_lock);
        return m_sent;
    }
    // The last command sent for the user, if any. Commands for different users come in no set
    // order (each push id has its own retry time), so a test asks per user.
    std::optional<PushUserChange> LastFor(const std::string& user) const {
        std::lock_guard<std::mutex> l(m_lock);
        for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it) {
            if (it->user == user)
                return *it;
        }
        return std::nullopt;
    }
    // How many commands for the user were sent.
    size_t SentFor(const std::string& user) const {
        std::lock_guard<std::mutex> l(m_lock);
        return static_cast<size_t>(std::count_if(m_sent.begin(), m_sent.end(),
                                                 [&](const PushUserChange& c) { return c.user == user; }));
    }

private:
    mutable std::mutex m_lock;
    UserChangeOutcome m_outcome = UserChangeOutcome::kDone;
    std::map<std::string, UserChangeOutcome> m_outcomeOf;
    std::vector<PushUserChange> m_sent;
};

const char kPublisher[] = "devcloud";
constexpr int kSettleMs = 30000;  // generous: the worker only has to get scheduled

}  // namespace

TEST(PushClientUsersTest, APushIdHasItsUserWhileOneOfItsSessionsLives) {
    RecordingBroker broker;
    PushClientUsers users(PushApp{"{app-id}", "app-secret"}, kPublisher, broker.Runner());
    using Tarvolin::SDK::PushIdentity;
    const std::string pushId = PushIdentity::MakePushId("pc", "02:00:00:00:00:01", "{app-id}");
    ASSERT_EQ(users.PushIdOf("pc", "02:00:00:00:00:01"), pushId);
    // The user is the client's push id, its password the HMAC of the push id under the secret.
    ASSERT_EQ(users.SignedIn("s1", "demo", pushId), PushClientUsers::Claim::Bound);
    ASSERT_TRUE(users.WaitSettled(pushId, kSettleMs));
    ASSERT_EQ(broker.Sent().size(), 1u);
    EXPECT_EQ(broker.Sent()[0], PushBrokerUsers::Add(pushId, PushIdentity::MakePassword(pushId, "app-secret")));
    EXPECT_EQ(users.Users(), std::set<std::string>{pushId});
    // A second session of the same client needs no new user; the user goes with the last one.
    ASSERT_EQ(users.SignedIn("s2", "demo", pushId), PushClientUsers::Claim::Bound);
    ASSERT_EQ(users.SignedIn("s2", "demo", pushId), PushClientUsers::Claim::Bound);
    users.SignedOut("s1");
    ASSERT_TRUE(users.WaitSettled(pushId, kSettleMs));
    EXPECT_EQ(broker.Sent().size(), 1u);
    users.SignedOut("s2");
    ASSERT_TRUE(users.WaitSettled(pushId, kSettleMs));
    ASSERT_EQ(broker.Sent().size(), 2u);
    EXPECT_EQ(broker.Sent()[1], PushBrokerUsers::Remove(pushId));
    EXPECT_TRUE(users.Users().empty());
    users.SignedOut("s2");  // signed out already: nothing more
    users.SignedOut("never-signed-in");
    ASSERT_TRUE(users.WaitSettled(pushId, kSettleMs));
    EXPECT_EQ(broker.Sent().size(), 2u);

    // Another kind of client is another push id.
    const std::string webId = users.PushIdOf("web", "02:00:00:00:00:01");
    ASSERT_EQ(users.SignedIn("s3", "demo", webId), PushClientUsers::Claim::Bound);
    EXPECT_EQ(users.Users(), std::set<std::string>{PushIdentity::MakePushId("web", "02:00:00:00:00:01", "{app-id}")});

    // Without a usable client kind or id there is no push id.
    EXPECT_EQ(users.PushIdOf("", "02:00:00:00:00:06"), "");
    EXPECT_EQ(users.PushIdOf("pc", ""), "");
    EXPECT_EQ(users.PushIdOf("pc", "id\nwith a line break"), "");
}

TEST(PushClientUsersTest, APushIdBelongsToTheFirstAccountUntilItsLastSessionEnds) {
    RecordingBroker broker;
    PushClientUsers users(PushApp{"{app-id}", "app-secret"}, kPublisher, broker.Runner());
    const std::string pushId = users.PushIdOf("pc", "02:00:00:00:00:01");
    ASSERT_EQ(users.SignedIn("demo-1", "demo", pushId), PushClientUsers::Claim::Bound);
    ASSERT_EQ(users.SignedIn("demo-2", "demo", pushId), PushClientUsers::Claim::Bound);
    EXPECT_EQ(users.SignedIn("second-1", "second", pushId), PushClientUsers::Claim::Refused);
    users.SignedOut("second-1");  // the refused session holds nothing
    users.SignedOut("demo-1");
    EXPECT_EQ(users.SignedIn("second-2", "second", pushId), PushClientUsers::Claim::Refused);
    EXPECT_EQ(users.OwnerOf(pushId), "demo");
    users.SignedOut("demo-2");
    EXPECT_EQ(users.OwnerOf(pushId), "");
    EXPECT_EQ(users.SignedIn("second-3", "second", pushId), PushClientUsers::Claim::Bound);
    EXPECT_EQ(users.OwnerOf(pushId), "second");
    ASSERT_TRUE(users.WaitSettled(pushId, kSettleMs));
    EXPECT_EQ(users.Users(), std::set<std::string>{pushId});
}

TEST(PushClientUsersTest, CommandsTheBrokerDidNotTakeAreBroughtInLineLater) {
    RecordingBroker broker;
    broker.SetOutcome(UserChangeOutcome::kUnanswered);
    PushClientUsers users(PushApp{"{app-id}", "app-secret"}, kPublisher, broker.Runner(), /*retryMs=*/10);
    const std::string kept = users.PushIdOf("pc", "02:00:00:00:00:01");
    const std::string ended = users.PushIdOf("pc", "02:00:00:00:00:02");
    // Both sign-ins are answered while the broker does not answer; one session ends meanwhile.
    ASSERT_EQ(users.SignedIn("s1", "demo", kept), PushClientUsers::Claim::Bound);
    ASSERT_EQ(users.SignedIn("s2", "demo", ended), PushClientUsers::Claim::Bound);
    users.SignedOut("s2");
    EXPECT_FALSE(users.WaitSettled(kept, 50));
    broker.SetOutcome(UserChangeOutcome::kDone);
    // Once the broker takes commands again the live session's user is made and the ended
    // one's (maybe made by a command that only looked failed) is removed.
    ASSERT_TRUE(users.WaitSettled(kept, kSettleMs));
    ASSERT_TRUE(users.WaitSettled(ended, kSettleMs));
    using Tarvolin::SDK::PushIdentity;
    const std::optional<PushUserChange> lastForEnded = broker.LastFor(ended);
    if (lastForEnded) {
        EXPECT_EQ(*lastForEnded, PushBrokerUsers::Remove(ended));
    }
    EXPECT_EQ(broker.LastFor(kept), PushBrokerUsers::Add(kept, PushIdentity::MakePassword(kept, "app-secret")))
        << "the last command for the live session's push id is the one the broker took";
    EXPECT_EQ(users.Users(), std::set<std::string>{kept});
}

TEST(PushClientUsersTest, ANewBrokerSessionGetsEveryWantedUserAgain) {
    RecordingBroker broker;
    PushClientUsers users(PushApp{"{app-id}", "app-secret"}, kPublisher, broker.Runner());
    const std::string kept = users.PushIdOf("pc", "02:00:00:00:00:01");
    const std::string ended = users.PushIdOf("pc", "02:00:00:00:00:02");
    ASSERT_EQ(users.SignedIn("s1", "demo", kept), PushClientUsers::Claim::Bound);
    ASSERT_EQ(users.SignedIn("s2", "demo", ended), PushClientUsers::Claim::Bound);
    users.SignedOut("s2");
    ASSERT_TRUE(users.WaitSettled(kept, kSettleMs));
    ASSERT_TRUE(users.WaitSettled(ended, kSettleMs));
    const size_t before = broker.Sent().size();
    // A restarted broker knows no users: the live session's user is given again, nothing for
    // the ended one.
    users.BrokerSessionBegan();
    ASSERT_TRUE(users.WaitSettled(kept, kSettleMs));
    using Tarvolin::SDK::PushIdentity;
    const std::vector<PushUserChange> sent = broker.Sent();
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back(), PushBrokerUsers::Add(kept, PushIdentity::MakePassword(kept, "app-secret")));
}

// A change the broker refused is not sent again, and holds no other push id back: a refused
// add leaves no user (its sign-out sends nothing), a refused removal is forgotten.
TEST(PushClientUsersTest, ARefusedChangeIsFinalAndHoldsNoOtherPushIdBack) {
    RecordingBroker broker;
    // A retry time no test waits for: had the refusal been retried, the others would wait for it.
    PushClientUsers users(PushApp{"{app-id}", "app-secret"}, kPublisher, broker.Runner(),
                          /*retryMs=*/3600000);
    const std::string refusedAdd = users.PushIdOf("pc", "02:00:00:00:00:01");
    const std::string refusedRemoval = users.PushIdOf("pc", "02:00:00:00:00:02");
    const std::string other = users.PushIdOf("pc", "02:00:00:00:00:03");
    broker.SetOutcomeFor(refusedAdd, UserChangeOutcome::kRefused);
    ASSERT_EQ(users.SignedIn("s1", "demo", refusedAdd), PushClientUsers::Claim::Bound);
    ASSERT_EQ(users.SignedIn("s2", "demo", refusedRemoval), PushClientUsers::Claim::Bound);
    ASSERT_EQ(users.SignedIn("s3", "demo", other), PushClientUsers::Claim::Bound);
    ASSERT_TRUE(users.WaitSettled(refusedAdd, kSettleMs));
    ASSERT_TRUE(users.WaitSettled(refusedRemoval, kSettleMs));
    ASSERT_TRUE(users.WaitSettled(other, kSettleMs));
    broker.SetOutcomeFor(refusedRemoval, UserChangeOutcome::kRefused);
    users.SignedOut("s2");
    ASSERT_TRUE(users.WaitSettled(refusedRemoval, kSettleMs));
    // Sign-outs after the refusals are carried out at once.
    users.SignedOut("s3");
    ASSERT_TRUE(users.WaitSettled(other, kSettleMs));
    users.SignedOut("s1");
    ASSERT_TRUE(users.WaitSettled(refusedAdd, kSettleMs));
    // A broker session anew asks nothing of the refused ones.
    users.BrokerSessionBegan();
    ASSERT_TRUE(users.WaitSettled(refusedAdd, kSettleMs));
    ASSERT_TRUE(users.WaitSettled(refusedRemoval, kSettleMs));
    EXPECT_EQ(broker.SentFor(refusedAdd), 1u);      // its add
    EXPECT_EQ(broker.SentFor(refusedRemoval), 2u);  // its add and its removal
    EXPECT_EQ(broker.SentFor(other), 2u);
    EXPECT_EQ(broker.Sent().back(), PushBrokerUsers::Remove(other));
}

// A push id whose changes go unanswered waits for its own retry time; the others are carried
// out meanwhile, and a new broker session tries it at once.
TEST(PushClientUsersTest, AnUnansweredPushIdWaitsAloneForItsRetry) {
    RecordingBroker broker;
    PushClientUsers users(PushApp{"{app-id}", "app-secret"}, kPublisher, broker.Runner(),
                          /*retryMs=*/3600000);
    const std::string stuck = users.PushIdOf("pc", "02:00:00:00:00:01");
    const std::string signedOut = users.PushIdOf("pc", "02:00:00:00:00:02");
    const std::string later = users.PushIdOf("pc", "02:00:00:00:00:03");
    ASSERT_EQ(users.SignedIn("s2", "demo", signedOut), PushClientUsers::Claim::Bound);
    ASSERT_TRUE(users.WaitSettled(signedOut, kSettleMs));
    broker.SetOutcomeFor(stuck, UserChangeOutcome::kUnanswered);
    ASSERT_EQ(users.SignedIn("s1", "demo", stuck), PushClientUsers::Claim::Bound);
    ASSERT_EQ(users.SignedIn("s3", "demo", later), PushClientUsers::Claim::Bound);
    users.SignedOut("s2");
    ASSERT_TRUE(users.WaitSettled(later, kSettleMs));
    ASSERT_TRUE(users.WaitSettled(signedOut, kSettleMs));
    EXPECT_EQ(broker.LastFor(signedOut), PushBrokerUsers::Remove(signedOut));
    EXPECT_FALSE(users.WaitSettled(stuck, 0));
    EXPECT_EQ(broker.SentFor(stuck), 1u);
    // The broker is back: the stuck push id does not wait for its retry time.
    broker.SetOutcomeFor(stuck, UserChangeOutcome::kDone);
    users.BrokerSessionBegan();
    ASSERT_TRUE(users.WaitSettled(stuck, kSettleMs));
    EXPECT_EQ(broker.SentFor(stuck), 2u);
}

// A broker with room for `capacity` users, as PushClientUsers' worker sees it: an add beyond
// that is refused "full". Any thread.
class SmallBroker {
public:
    explicit SmallBroker(size_t capacity) : m_capacity(capacity) {}
    PushClientUsers::CommandRunner Runner() {
        return [this](const PushUserChange& change, std::string* error) {
            std::lock_guard<std::mutex> l(m_lock);
            if (change.IsRemoval()) {
                m_users.erase(change.user);
                return UserChangeOutcome::kDone;
            }
            if (m_users.count(change.user) == 0 && m_users.size() >= m_capacity) {
                *error = "the broker refused the change (full)";
                return UserChangeOutcome::kFull;
            }
            m_users.insert(change.user);
            return UserChangeOutcome::kDone;
        };
    }
    std::set<std::string> Users() const {
        std::lock_guard<std::mutex> l(m_lock);
        return m_users;
    }
    // Room freed by someone else than devcloud.
    void Grow(size_t capacity) {
        std::lock_guard<std::mutex> l(m_lock);
        m_capacity = capacity;
    }

private:
    mutable std::mutex m_lock;
    size_t m_capacity;
    std::set<std::string> m_users;
};

// A broker that is full refuses a user for now, not for good: a client signed in meanwhile gets
// its user once another's goes, the longest waiting first, and one that signed out while
// waiting gets none; room freed by others is found on the next retry.
TEST(PushClientUsersTest, AUserRefusedForAFullBrokerComesOnceRoomFrees) {
    struct Case {
        const char* name;
        int retryMs;
        bool freedBySignOut;  // else the broker grows by itself
    };
    const Case cases[] = {
        {"a user goes", 3600000, true},
        {"room freed by others", 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallBroker broker(1);
        PushClientUsers users(PushApp{"{app-id}", "app-secret"}, kPublisher, broker.Runner(), c.retryMs);
        const std::string first = users.PushIdOf("pc", "02:00:00:00:00:01");
        const std::string gone = users.PushIdOf("pc", "02:00:00:00:00:02");
        const std::string late = users.PushIdOf("pc", "02:00:00:00:00:03");
        ASSERT_EQ(users.SignedIn("s1", "demo", first), PushClientUsers::Claim::Bound);
        ASSERT_TRUE(users.WaitSettled(first, kSettleMs));
        ASSERT_EQ(users.SignedIn("s2", "demo", gone), PushClientUsers::Claim::Bound);
        ASSERT_EQ(users.SignedIn("s3", "demo", late), PushClientUsers::Claim::Bound);
        EXPECT_FALSE(users.WaitSettled(late, 100));
        users.SignedOut("s2");  // waited, then left: it gets no user
        ASSERT_TRUE(users.WaitSettled(gone, kSettleMs));
        EXPECT_EQ(broker.Users(), std::set<std::string>{first});
        if (c.freedBySignOut) {
            users.SignedOut("s1");
        } else {
            broker.Grow(2);
        }
        ASSERT_TRUE(users.WaitSettled(late, kSettleMs));
        EXPECT_EQ(broker.Users().count(late), 1u);
        EXPECT_EQ(broker.Users().count(gone), 0u);
    }
}

// Push ids the broker never takes: the publisher's name and its client ids.
TEST(PushClientUsersTest, ThePublishersNamesAreRefusedBeforeTheBrokerIsAsked) {
    RecordingBroker broker;
    PushClientUsers users(PushApp{"{app-id}", "app-secret"}, kPublisher, broker.Runner());
    EXPECT_TRUE(users.BrokerRefuses(users.PushIdOf(kPublisher, "02:00:00:00:00:01")));
    EXPECT_TRUE(users.BrokerRefuses(kPublisher));
    EXPECT_FALSE(users.BrokerRefuses(users.PushIdOf("pc", "02:00:00:00:00:01")));
    EXPECT_FALSE(users.BrokerRefuses(users.PushIdOf("devcloudx", "02:00:00:00:00:01")));
    EXPECT_TRUE(broker.Sent().empty());
}

TEST(SessionStoreTest, IdleSessionsExpireAndEveryEndIsHeardOnce) {
    int64_t now = 1000;
    SessionStore sessions(/*idleTimeoutMs=*/60000, [&now] { return now; });
    std::vector<std::string> ended;
    sessions.SetEndListener([&ended](const Session& s) { ended.push_back(s.sessionId); });
    const Session used = sessions.Create("demo", "u1", "pc-1");
    const Session idle = sessions.Create("demo", "u2");
    const Session controlled = sessions.Create("demo", "u3");
    const Session signedOut = sessions.Create("demo", "u4");
    EXPECT_EQ(used.pushId, "pc-1");

    // Ended through the control API: heard at once (the session stays to answer its code).
    ASSERT_TRUE(sessions.End(controlled.sessionId, 10005));
    ASSERT_TRUE(sessions.End(controlled.sessionId, 10003));
    ASSERT_TRUE(sessions.Remove(signedOut.sessionId));
    EXPECT_EQ(ended, (std::vector<std::string>{controlled.sessionId, signedOut.sessionId}));

    // A use keeps a session alive; one idle for longer than the time-out is gone.
    now += 40000;
    Session out;
    EXPECT_EQ(sessions.Find(used.sessionId, &out), SessionLookup::Live);
    now += 40000;
    EXPECT_EQ(sessions.ExpireIdle(), 2u);  // idle and the ended one
    EXPECT_EQ(sessions.Find(idle.sessionId, &out), SessionLookup::Unknown);
    EXPECT_EQ(sessions.Find(used.sessionId, &out), SessionLookup::Live);
    EXPECT_EQ(ended.size(), 4u);
    // Expired at a look-up before the sweep came.
    now += 60001;
    EXPECT_EQ(sessions.Find(used.sessionId, &out), SessionLookup::Unknown);
    EXPECT_EQ(ended.back(), used.sessionId);
    EXPECT_EQ(sessions.Count(), 0u);
}

TEST(PushClientUsersTest, ClientKindAndAppFile) {
    const std::pair<const char*, const char*> kinds[] = {
        {"pc,1.0.0,Linux", "pc"}, {"pc", "pc"},         {"web2,x", "web2"}, {"", ""},
        {"PC,1", ""},             {"p%20c,1", ""},      {"%70c,1", "pc"},   {"abcdefghijklmnop,1", ""},
        {",pc", ""},              {"p%ZZ,1", ""},
    };
    for (const auto& k : kinds) {
        EXPECT_EQ(PushClientUsers::ClientKindOf(k.first), k.second) << k.first;
    }

    const std::string path = "/tmp/vesk-push-app-" + std::to_string(getpid());
    PushApp app;
    std::string error;
    struct Case {
        const char* text;
        bool ok;
    };
    const Case files[] = {
        {"{app}\nsecret\n", true}, {"{app}\nsecret", true}, {"{app}\n", false},
        {"\nsecret\n", false},     {"{app}\n\n", false},    {"{a\tpp}\nsecret\n", false},
    };
    for (const Case& c : files) {
        {
            std::ofstream out(path);
            out << c.text;
        }
        EXPECT_EQ(PushClientUsers::ReadAppFile(path, &app, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(app.id, "{app}");
            EXPECT_EQ(app.secret, "secret");
        }
    }
    std::remove(path.c_str());
    EXPECT_FALSE(PushClientUsers::ReadAppFile(path, &app, &error));
}

TEST(DevCloudOptionsTest, MediaServerIsHostAndPort) {
    ParsedOptions ok = ParseOptions({"--media-server", "127.0.0.1:8554"});
    ASSERT_EQ(ok.error, "");
    EXPECT_EQ(ok.options.mediaServerHost, "127.0.0.1");
    EXPECT_EQ(ok.options.mediaServerPort, 8554);
    EXPECT_TRUE(ParseOptions({}).options.mediaServerHost.empty());
    for (const char* bad : {"127.0.0.1", ":8554", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:x"}) {
        EXPECT_NE(ParseOptions({"--media-server", bad}).error, "") << bad;
    }
    EXPECT_NE(ParseOptions({"--media-server"}).error, "");
}

TEST(FixtureModelTest, LoadsTheDemoFixtureWithoutKeepingPasswords) {
    FixtureModel m;
    std::string error;
    ASSERT_TRUE(m.LoadFile(DEVCLOUD_DEMO_FIXTURE, &error)) << error;
    const FixtureAccount* demo = m.FindAccount(m.demoAccount);
    ASSERT_NE(demo, nullptr);
    // The account keeps the signing key the client derives from the password.
    const vtl::Json::Value root = [] {
        std::ifstream in(DEVCLOUD_DEMO_FIXTURE);
        vtl::Json::Value v;
        in >> v;
        return v;
    }();
    std::string password;
    for (const auto& a : root["accounts"]) {
        if (a["account"].asString() == m.demoAccount) {
            password = a["password"].asString();
        }
    }
    ASSERT_FALSE(password.empty());
    EXPECT_EQ(demo->signingKey, ZRSecurity::Md5Digest(password.data(), static_cast<int>(password.size())));
    EXPECT_NE(demo->signingKey, password);
    EXPECT_FALSE(m.corps.empty());
    EXPECT_FALSE(m.channels.empty());
    // Paths are built from the tree.
    for (const FixtureDept& d : m.depts) {
        if (d.deptId == "d-dock") {
            EXPECT_EQ(d.deptPath, "/Head office/Warehouse/Loading dock");
        }
    }
}

TEST(FixtureModelTest, ServerEntriesArePointedOrAdded) {
    FixtureModel f;
    FixtureServerEntry pns;
    pns.key = "pns";
    pns.host = "127.0.0.1";
    pns.port = 1883;
    f.serverConfig.push_back(pns);
    f.PointServerEntry("pns", "broker.local", 21883);
    f.PointServerEntry("open", "", 18081);
    ASSERT_EQ(f.serverConfig.size(), 2u);
    EXPECT_EQ(f.serverConfig[0].key, "pns");
    EXPECT_EQ(f.serverConfig[0].host, "broker.local");
    EXPECT_EQ(f.serverConfig[0].port, 21883);
    EXPECT_EQ(f.serverConfig[1].key, "open");
    EXPECT_EQ(f.serverConfig[1].host, "");
    EXPECT_EQ(f.serverConfig[1].port, 18081);
}

TEST(FixtureModelTest, RefusesMalformedFixtures) {
    const std::vector<std::string> bad = {
        "[]",
        R"({"accounts": {}})",
        R"({"accounts": [{"account": "a"}]})",
        R"({"accounts": [{"account": "a", "password": 5}]})",
        R"({"accounts": [{"account": "a", "password": "p"}, {"account": "a", "password": "q"}]})",
        R"({"channels": [{"id": "c", "deviceId": "d", "channelId": "1"}]})",
        R"({"channels": [1]})",
        R"({"departments": [{"deptId": "x"}]})",
        R"({"serverConfig": [{"key": "open", "port": "80"}]})",
    };
    for (const std::string& text : bad) {
        FixtureModel m;
        std::string error;
        EXPECT_FALSE(m.LoadJson(Parse(text), &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(OrgGeneratorTest, BuildsTheAskedSizeDeterministically) {
    OrgGeneratorSettings s;
    s.channels = 1003;
    s.depts = 25;
    const FixtureModel a = GenerateOrganisation(s);
    const FixtureModel b = GenerateOrganisation(s);
    ASSERT_EQ(a.channels.size(), 1003u);
    ASSERT_EQ(a.depts.size(), 25u);
    EXPECT_EQ(a.devices.size(), 251u);  // four channels per device, the last one partly used
    std::set<std::string> ids, depts;
    for (const FixtureDept& d : a.depts) {
        depts.insert(d.deptId);
        if (!d.parentId.empty()) {
            EXPECT_TRUE(depts.count(d.parentId)) << "a parent comes before its children";
        }
    }
    for (size_t i = 0; i < a.channels.size(); ++i) {
        EXPECT_TRUE(ids.insert(a.channels[i].id).second);
        EXPECT_TRUE(depts.count(a.channels[i].deptId));
        EXPECT_EQ(a.channels[i].id, b.channels[i].id);
        EXPECT_EQ(a.channels[i].deptId, b.channels[i].deptId);
    }
    EXPECT_EQ(a.depts[11].deptPath, "/" + s.corpName + "/Department 1/Department 11");
}

TEST(ReplayGuardTest, WindowAndNonces) {
    ReplayGuard g(300 * 1000);
    const int64_t now = 1700000000000;
    EXPECT_EQ(g.Check("1700000000", "n1", now), ReplayVerdict::Fresh);
    EXPECT_EQ(g.Check("1700000000", "n1", now), ReplayVerdict::ReusedNonce);
    EXPECT_EQ(g.Check("1700000000000", "n2", now), ReplayVerdict::Fresh);  // milliseconds too
    EXPECT_EQ(g.Check("1699999699", "n3", now), ReplayVerdict::Stale);
    EXPECT_EQ(g.Check("1700000301", "n4", now), ReplayVerdict::Stale);
    EXPECT_EQ(g.Check("-1", "n5", now), ReplayVerdict::BadTimestamp);
    EXPECT_EQ(g.Check("17e8", "n6", now), ReplayVerdict::BadTimestamp);
    EXPECT_EQ(g.Check("1700000000", "", now), ReplayVerdict::BadTimestamp);
    // Old nonces are forgotten once they cannot pass the time test any more.
    EXPECT_EQ(g.Check("1700001000", "n1", now + 1000 * 1000), ReplayVerdict::Fresh);
}

TEST(JournalTest, MasksSecretsAtAnyDepth) {
    const vtl::Json::Value v = Parse(
        R"({"account":"a","password":"p","nested":{"sessionKey":"k","list":[{"token":"t","x":1}]},"signature":"s"})");
    const vtl::Json::Value m = MaskSecrets(v);
    EXPECT_EQ(m["account"], "a");
    EXPECT_EQ(m["password"], "***");
    EXPECT_EQ(m["nested"]["sessionKey"], "***");
    EXPECT_EQ(m["nested"]["list"][0]["token"], "***");
    EXPECT_EQ(m["nested"]["list"][0]["x"], 1);
    EXPECT_EQ(m["signature"], "***");

    Journal j(3);
    for (int i = 0; i < 5; ++i) {
        JournalEntry e;
        e.group = "g";
        e.operation = std::to_string(i);
        j.Add(e);
    }
    const vtl::Json::Value list = j.ToJson();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["operation"], "2");
}

TEST(FaultInjectorTest, ParsesOneKindAndCountsCalls) {
    const std::vector<std::string> bad = {
        R"({"operation":"x","code":1})",
        R"({"group":"g","operation":"o"})",
        R"({"group":"g","operation":"o","code":1,"drop":true})",
        R"({"group":"g","operation":"o","httpStatus":42})",
        R"({"group":"g","operation":"o","hang":1})",
        R"({"group":"g","operation":"o","code":1,"times":0})",
        R"({"group":"g","operation":"o","delayMs":-5})",
        R"({"group":"g","operation":"o","notUtf8":true,"malformed":true})",
        R"({"group":"g","operation":"o","notUtf8":"yes"})",
        R"({"group":"g","operation":"o","code":1,"after":-1})",
    };
    for (const std::string& text : bad) {
        std::string g, o, error;
        Fault f;
        EXPECT_FALSE(FaultFromJson(Parse(text), &g, &o, &f, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
    std::string g, o, error;
    Fault f;
    ASSERT_TRUE(
        FaultFromJson(Parse(R"({"group":"g","operation":"o","code":10013,"times":2})"), &g, &o, &f, &error));
    FaultInjector inj;
    inj.Arm(g, o, f);
    EXPECT_TRUE(inj.Take("g", "o"));
    EXPECT_FALSE(inj.Take("g", "other"));
    EXPECT_TRUE(inj.Take("g", "o"));
    EXPECT_FALSE(inj.Take("g", "o"));

    // After two calls that pass untouched, the next two take it.
    ASSERT_TRUE(FaultFromJson(Parse(R"({"group":"g","operation":"o","code":10013,"times":2,"after":2})"), &g,
                              &o, &f, &error));
    inj.Arm(g, o, f);
    for (bool faulted : {false, false, true, true, false}) {
        EXPECT_EQ(inj.Take("g", "o").has_value(), faulted);
    }
}

TEST(HostileAnswersTest, ListsFilledWithNewIdsAndTextsLengthened) {
    vtl::Json::Value data = Parse(R"({"total": 2, "alarms": [{"alarmId": "a1", "type": "motion", "id": "x"},
                                                             {"alarmId": "a2", "type": "human", "id": "y"}],
                                      "tags": ["t1", "t2"], "corp": {"corpName": "Shops", "apps": [{"appName": "M"}]}})");
    unsigned long long serial = 0;
    FillLists(&data, 5, &serial);
    ASSERT_EQ(data["alarms"].size(), 5u);
    std::set<std::string> ids;
    for (const auto& alarm : data["alarms"]) {
        ids.insert(alarm["alarmId"].asString());
        ids.insert(alarm["id"].asString());
    }
    EXPECT_EQ(ids.size(), 10u);  // every copy's ids new
    EXPECT_EQ(data["alarms"][0]["alarmId"].asString(), "a1");
    EXPECT_EQ(data["alarms"][3]["type"].asString(), "human");
    EXPECT_EQ(data["tags"].size(), 2u);  // a list of texts stays
    EXPECT_EQ(data["total"].asInt(), 2);
    FillLists(&data, 2, &serial);
    EXPECT_EQ(data["alarms"].size(), 2u);
    FillLists(&data, 0, &serial);  // no count asked (a longText fault alone): the lists stay
    EXPECT_EQ(data["alarms"].size(), 2u);

    LengthenTexts(&data, {"corpName", "appName"}, 1000);
    EXPECT_EQ(data["corp"]["corpName"].asString().size(), 1000u);
    EXPECT_EQ(data["corp"]["corpName"].asString().compare(0, 5, "Shops"), 0);
    EXPECT_EQ(data["corp"]["apps"][0]["appName"].asString().size(), 1000u);
    EXPECT_EQ(data["alarms"][0]["type"].asString(), "motion");

    std::string g, o, error;
    Fault lists;
    EXPECT_TRUE(
        FaultFromJson(Parse(R"({"group":"g","operation":"o","listEntries":70000})"), &g, &o, &lists, &error));
    EXPECT_EQ(lists.listEntries, 70000);
    Fault endless;
    EXPECT_TRUE(FaultFromJson(Parse(R"({"group":"g","operation":"o","listEntries":20,"repeatCursor":true})"), &g, &o,
                              &endless, &error));
    Fault texts;
    EXPECT_TRUE(FaultFromJson(Parse(R"({"group":"g","operation":"o","longText":1048576,"members":["detail"]})"), &g,
                              &o, &texts, &error));
    EXPECT_EQ(texts.longTextMembers, std::set<std::string>{"detail"});
    for (const char* bad : {R"({"group":"g","operation":"o","longText":10})",
                            R"({"group":"g","operation":"o","listEntries":-1})",
                            R"({"group":"g","operation":"o","listEntries":5,"notUtf8":true})",
                            R"({"group":"g","operation":"o","longText":5,"members":["a"],"repeatCursor":true})"}) {
        Fault f;
        EXPECT_FALSE(FaultFromJson(Parse(bad), &g, &o, &f, &error)) << bad;
    }
}

TEST(FaultInjectorTest, ClearReleasesEveryCallThatTookItsFaultBefore) {
    FaultInjector inj;
    Fault hang;
    hang.hang = true;
    inj.Arm("g", "hang", hang);
    Fault delay;
    delay.delayMs = 600000;
    inj.Arm("g", "delay", delay);

    // A request thread takes its fault, then waits: a Clear in between (the test clearing the
    // faults just after the request came) must not be missed by the wait that follows it.
    const std::optional<Fault> hung = inj.Take("g", "hang");
    const std::optional<Fault> delayed = inj.Take("g", "delay");
    ASSERT_TRUE(hung && delayed);
    inj.Clear();
    inj.Hang(*hung);                     // returns at once: cleared since it was taken
    EXPECT_FALSE(inj.Delay(*delayed));   // woken early, not after ten minutes

    // A call that takes its fault after the Clear waits for the next one.
    inj.Arm("g", "hang", hang);
    const std::optional<Fault> next = inj.Take("g", "hang");
    ASSERT_TRUE(next);
    std::atomic<bool> released{false};
    std::thread t([&] {
        inj.Hang(*next);
        released = true;
    });
    Fault brief;
    brief.delayMs = 20;
    inj.Arm("g", "brief", brief);
    const std::optional<Fault> briefTaken = inj.Take("g", "brief");
    ASSERT_TRUE(briefTaken);
    EXPECT_TRUE(inj.Delay(*briefTaken));  // a delay nobody clears runs its course
    EXPECT_FALSE(released);
    inj.Clear();
    t.join();
    EXPECT_TRUE(released);

    inj.Shutdown();
    inj.Hang(Fault());  // returns at once after shutdown
    EXPECT_FALSE(inj.Delay(delayed.value()));
}

TEST(ApiShapeTest, SplitPathAndShapeAnswers) {
    std::string g, o;
    EXPECT_TRUE(SplitApiPath("/api/smbAccount/LoginAccount", &g, &o));
    EXPECT_EQ(g, "smbAccount");
    EXPECT_EQ(o, "LoginAccount");
    for (const char* bad :
         {"/api/smbAccount", "/api//x", "/api/a/b/c", "/apix/a/b", "/api/a/b%20", "/api/../b"}) {
        EXPECT_FALSE(SplitApiPath(bad, &g, &o)) << bad;
    }
    const tamrix::ApiSpec* api = tamrix::FindApi("smbClient", "GetServerConfig");
    ASSERT_NE(api, nullptr);
    const vtl::Json::Value shaped =
        ShapeJson(api->response,
                  Parse(R"({"servers":[{"service":"open","host":"h","port":"80","extra":1}],"other":true})"));
    EXPECT_EQ(shaped.getMemberNames(), std::vector<std::string>{"servers"});
    ASSERT_EQ(shaped["servers"].size(), 1u);
    EXPECT_EQ(shaped["servers"][0]["service"], "open");
    EXPECT_EQ(shaped["servers"][0]["port"], 0);  // wrong kind: empty value
    EXPECT_FALSE(shaped["servers"][0].isMember("extra"));
}

// Two organisations with the same department id: each department keeps its own channels. The
// channel request names no organisation; it is the one whose departments the session listed
// last, and before any list the only one of the caller's that has the department.
TEST(DeviceApisTest, DepartmentsAreKeyedByOrganisation) {
    const vtl::Json::Value root = Parse(R"({
        "accounts": [{"account": "both", "password": "p", "corpIds": ["corp-a", "corp-b"]},
                     {"account": "onlyA", "password": "p", "corpIds": ["corp-a"]}],
        "corps": [{"corpId": "corp-a"}, {"corpId": "corp-b"}],
        "departments": [{"corpId": "corp-a", "deptId": "d1", "deptName": "A one"},
                        {"corpId": "corp-a", "deptId": "a2", "deptName": "A two"},
                        {"corpId": "corp-b", "deptId": "d1", "deptName": "B one"}],
        "devices": [{"corpId": "corp-a", "deviceId": "DEV-A"}, {"corpId": "corp-b", "deviceId": "DEV-B"}],
        "channels": [{"id": "a-1", "deviceId": "DEV-A", "channelId": 1, "deptId": "d1"},
                     {"id": "a-2", "deviceId": "DEV-A", "channelId": 2, "deptId": "a2"},
                     {"id": "b-1", "deviceId": "DEV-B", "channelId": 1, "deptId": "d1"}],
        "serverConfig": []})");
    FixtureModel fixture;
    std::string error;
    ASSERT_TRUE(fixture.LoadJson(root, &error)) << error;
    SessionStore sessions;
    DeviceApis apis(fixture, sessions);
    const std::string both = sessions.Create("both", "u-both").sessionId;
    const std::string onlyA = sessions.Create("onlyA", "u-a").sessionId;

    auto call = [&](const std::string& sessionId, const char* field, const std::string& value) {
        ApiCall c;
        c.caller.kind = CallerKind::Session;
        EXPECT_EQ(sessions.Find(sessionId, &c.caller.session), SessionLookup::Live);
        c.body[field] = value;
        return c;
    };
    // What one step does: list a corp's departments first (unless ""), then ask for a
    // department's channels; the channel ids answered, or the code of a refusal.
    struct Step {
        const char* name;
        const std::string* session;
        const char* listCorp;
        const char* dept;
        std::string channels;
    };
    const Step steps[] = {
        {"both corps have d1, none listed yet", &both, "", "d1", "10420"},
        {"a2 is only in corp-a", &both, "", "a2", "a-2"},
        {"corp-a listed", &both, "corp-a", "d1", "a-1"},
        {"corp-b listed", &both, "corp-b", "d1", "b-1"},
        {"corp-b has no a2", &both, "", "a2", "10420"},
        {"back to corp-a", &both, "corp-a", "d1", "a-1"},
        {"one corp only", &onlyA, "", "d1", "a-1"},
        {"a refused list changes nothing", &onlyA, "corp-b", "d1", "a-1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (*step.listCorp != '\0') {
            apis.CorpDeptListInLine(call(*step.session, "corpId", step.listCorp));
        }
        const ApiResult r = apis.DeviceChannelListByDept(call(*step.session, "deptId", step.dept));
        std::string channels;
        for (const auto& ch : r.data["channels"]) {
            channels += (channels.empty() ? "" : ",") + ch["id"].asString();
            EXPECT_EQ(ch["deptId"].asString(), step.dept);
        }
        EXPECT_EQ(r.code == kCodeOk ? channels : std::to_string(r.code), step.channels);
    }
    // The department list itself is the corp's own.
    const ApiResult listB = apis.CorpDeptListInLine(call(both, "corpId", "corp-b"));
    ASSERT_EQ(listB.data["depts"].size(), 1u);
    EXPECT_EQ(listB.data["depts"][0]["deptName"].asString(), "B one");
}

// The router with real handlers, called from several threads at once.
class RouterTest : public ::testing::Test, protected RouterFixture {
protected:
    RouterTest() : RouterFixture(R"({"accounts":[{"account":"ann","password":"pw"}]})") {}
};

TEST_F(RouterTest, LoginAndSessionCallsFromManyThreads) {
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            HttpAnswer login = m_router.Handle(
                Call("/api/smbAccount/LoginAccount", "{}", "account\\ann", ZRSecurity::Md5Digest("pw", 2)));
            const vtl::Json::Value v = Parse(login.body);
            const std::string sid = v["data"]["sessionId"].asString();
            const std::string uuid = v["data"]["uuid"].asString();
            const std::string token = v["data"]["token"].asString();
            for (int i = 0; i < 20; ++i) {
                HttpAnswer a = m_router.Handle(Call("/api/smbClient/GetServerConfig",
                                                    R"({"configVersion":""})", "uuid\\" + uuid, token, sid));
                if (Parse(a.body)["code"].asInt() == kCodeOk) {
                    ++ok;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(ok.load(), 120);
    EXPECT_EQ(m_sessions.Count(), 6u);
    EXPECT_EQ(m_journal.Size(), 126u);
}

// A lone surrogate written as a "\u" escape, in a text or in a member name, decodes to bytes
// that are not UTF-8: refused with the same answer as those bytes sent raw. A surrogate pair
// is one character like any other.
TEST_F(RouterTest, EscapedLoneSurrogatesAreRefusedLikeRawBytes) {
    auto answer = [&](const std::string& body) {
        return Parse(
            m_router.Handle(Call("/api/smbClient/LatestVersion", body, "default\\pre", "prekey")).body);
    };
    const vtl::Json::Value raw = answer("{\"clientType\":\"PC\",\"x\":\"\xed\xb0\x80\"}");
    EXPECT_EQ(raw["code"].asInt(), kCodeBadParameter);
    EXPECT_EQ(raw["message"].asString(), "the body is not UTF-8");
    for (const char* body :
         {R"({"clientType":"PC","x":"\udc00"})", R"({"clientType":"PC","x":"a\uDFFFb"})",
          R"({"clientType":"PC","\udc00":"x"})", R"({"clientType":"PC","x":["\\\udc00"]})"}) {
        SCOPED_TRACE(body);
        const vtl::Json::Value a = answer(body);
        EXPECT_EQ(a["code"], raw["code"]);
        EXPECT_EQ(a["message"], raw["message"]);
    }
    const vtl::Json::Value pair = answer(R"({"clientType":"PC","x":"\ud83d\ude00 \\udc00"})");
    EXPECT_NE(pair["message"], raw["message"]);
    EXPECT_EQ(pair["code"], answer(R"({"clientType":"PC","x":"e"})")["code"]);
}

TEST_F(RouterTest, AnswersEveryBadCallWithItsCode) {
    struct Case {
        const char* name;
        SignedCall call;
        int status;
        int code;
    };
    SignedCall wrongMethod =
        Call("/api/smbClient/LatestVersion", R"({"clientType":"PC"})", "default\\pre", "prekey");
    wrongMethod.method = "GET";
    SignedCall tampered =
        Call("/api/smbClient/LatestVersion", R"({"clientType":"PC"})", "default\\pre", "prekey");
    tampered.body = R"({"clientType":"XX"})";
    SignedCall badEscape =
        Call("/api/smbClient/LatestVersion", R"({"clientType":"PC"})", "default\\pre", "prekey");
    badEscape.identity = "default%5";
    const std::vector<Case> cases = {
        {"body over the cap",
         Call("/api/smbClient/LatestVersion", std::string(5000, ' '), "default\\pre", "prekey"), 413,
         kCodeBodyTooLarge},
        {"wrong method", wrongMethod, 405, kCodeUnknownApi},
        {"body changed after signing", tampered, 200, kCodeBadSignature},
        {"malformed identity escape", badEscape, 200, kCodeBadSignature},
        {"unknown identity kind", Call("/api/smbClient/LatestVersion", "{}", "robot\\x", "k"), 200,
         kCodeBadSignature},
        {"pre-login identity with another id",
         Call("/api/smbClient/LatestVersion", "{}", "default\\other", "prekey"), 200, kCodeBadSignature},
        {"login with the pre-login identity",
         Call("/api/smbAccount/LoginAccount", "{}", "default\\pre", "prekey"), 200, kCodeWrongPassword},
        {"session identity without a session", Call("/api/smbClient/LatestVersion", "{}", "uuid\\x", "k"),
         200, kCodeLoginException},
        {"body not UTF-8",
         Call("/api/smbClient/LatestVersion", "{\"clientType\":\"\xff\"}", "default\\pre", "prekey"), 200,
         kCodeBadParameter},
        {"deeply nested JSON",
         Call("/api/smbClient/LatestVersion", std::string(1000, '[') + std::string(1000, ']'), "default\\pre",
              "prekey"),
         200, kCodeBadParameter},
    };
    for (const Case& c : cases) {
        const HttpAnswer a = m_router.Handle(c.call);
        EXPECT_EQ(a.status, c.status) << c.name;
        EXPECT_EQ(Parse(a.body)["code"].asInt(), c.code) << c.name << ": " << a.body;
    }
}

}  // namespace
}  // namespace devcloud
