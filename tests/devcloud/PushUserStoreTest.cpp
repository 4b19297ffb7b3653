// The push broker plugin's user store in-process: password hashes, client ids of a user's own,
// the rights of the publisher, a push user and anyone else, and the control requests.
#include <gtest/gtest.h>

#include <string>

#include "PushUserStore.h"

using pushusers::Access;
using pushusers::PasswordHash;
using pushusers::PushUserStore;

namespace {

// A store that knows only its publisher, "devcloud" with the password "publisher-pass", and no
// push users yet; each test adds its own. EXPECT_TRUE stands here because gtest's ASSERT macros
// need a function that returns void, so a failed hash is reported but does not stop the test.
PushUserStore MakeStore() {
    PasswordHash hash;
    EXPECT_TRUE(PushUserStore::MakeHash("publisher-pass", 1000, &hash));
    return PushUserStore("devcloud", hash);
}

// Sends one control request and returns the answer, by default as the publisher. The user to
// disconnect is dropped, so a test that checks it calls Handle itself.
std::string Ask(PushUserStore& store, const std::string& request, const std::string& from = "devcloud") {
    std::string disconnect;
    return store.Handle(from, request, &disconnect);
}

}  // namespace

TEST(PushUserStoreTest, HashesAreSaltedAndReadOnlyInTheirOwnForm) {
    PasswordHash a;
    PasswordHash b;
    ASSERT_TRUE(PushUserStore::MakeHash("secret", 10, &a));
    ASSERT_TRUE(PushUserStore::MakeHash("secret", 10, &b));
    // The same password and count give different salts and so different hashes, which is why
    // Matches has to work from the salt kept in the PasswordHash.
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);
    EXPECT_TRUE(PushUserStore::Matches(a, "secret"));
    EXPECT_FALSE(PushUserStore::Matches(a, "secret2"));
    EXPECT_FALSE(PushUserStore::Matches(a, ""));

    // What make-broker-config.py writes: PBKDF2-HMAC-SHA256 of "password" under salt "salt", 1000 times.
    PasswordHash read;
    // Four fields parted by "$": scheme, iteration count, salt in hex, hash in hex. A fixed string
    // written elsewhere pins the format and the derivation, which a round trip through MakeHash
    // alone could not.
    ASSERT_TRUE(PushUserStore::ReadHash(
        "pbkdf2-sha256$1000$73616c74$632c2812e46d4604102ba7618e9d6d7d2f8128f6266b4a03264d2a0460b7dcb3", &read));
    EXPECT_TRUE(PushUserStore::Matches(read, "password"));
    EXPECT_FALSE(PushUserStore::Matches(read, "Password"));
    // In order: empty text, another scheme, a count of zero, an empty count, a salt with an odd
    // number of hex digits, a short hash, a trailing fifth field, an upper-case salt digit along
    // with a "z" in the hash, and a count too large for 32 bits.
    const char* bad[] = {
        "",
        "pbkdf2-sha512$1000$73616c74$632c2812e46d4604102ba7618e9d6d7d2f8128f6266b4a03264d2a0460b7dcb3",
        "pbkdf2-sha256$0$73616c74$632c2812e46d4604102ba7618e9d6d7d2f8128f6266b4a03264d2a0460b7dcb3",
        "pbkdf2-sha256$$73616c74$632c2812e46d4604102ba7618e9d6d7d2f8128f6266b4a03264d2a0460b7dcb3",
        "pbkdf2-sha256$1000$73616c7$632c2812e46d4604102ba7618e9d6d7d2f8128f6266b4a03264d2a0460b7dcb3",
        "pbkdf2-sha256$1000$73616c74$632c2812",
        "pbkdf2-sha256$1000$73616c74$632c2812e46d4604102ba7618e9d6d7d2f8128f6266b4a03264d2a0460b7dcb3$",
        "pbkdf2-sha256$1000$73616C74$632c2812e46d4604102ba7618e9d6d7d2f8128f6266b4a03264d2a0460b7dcbz",
        "pbkdf2-sha256$99999999999$73616c74$632c2812e46d4604102ba7618e9d6d7d2f8128f6266b4a03264d2a0460b7dcb3",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(PushUserStore::ReadHash(text, &read)) << text;
    }
}

TEST(PushUserStoreTest, SignInsNeedThePasswordAndAClientIdOfTheUsersOwn) {
    PushUserStore store = MakeStore();
    ASSERT_EQ(Ask(store, "v1 t1 add pc-a pass-a"), "v1 t1 ok");
    struct Case {
        const char* user;
        const char* password;
        const char* clientId;
        bool allowed;
    };
    // A push user's client id is the user name itself, or the name, a "-" and at least one more
    // character: "pc-a-x1" passes, "pc-a-" and "pc-ab" do not. The "pc-b" row fails because that
    // user was never added. The publisher may take any client id, but still needs its own
    // password.
    const Case cases[] = {
        {"pc-a", "pass-a", "pc-a", true},
        {"pc-a", "pass-a", "pc-a-x1", true},
        {"pc-a", "pass-a", "pc-a-", false},
        {"pc-a", "pass-a", "pc-ab", false},
        {"pc-a", "pass-a", "pc-", false},
        {"pc-a", "pass-a", "devcloud-1", false},
        {"pc-a", "pass-b", "pc-a", false},
        {"pc-b", "pass-a", "pc-b", false},
        {"devcloud", "publisher-pass", "devcloud-1a2b", true},
        {"devcloud", "publisher-pass", "anything", true},
        {"devcloud", "pass-a", "devcloud-1a2b", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.SignIn(c.user, c.password, c.clientId), c.allowed) << c.user << " " << c.clientId;
    }
}

TEST(PushUserStoreTest, EachMayReadAndWriteOnlyWhatItsRoleGrants) {
    PushUserStore store = MakeStore();
    ASSERT_EQ(Ask(store, "v1 t1 add pc-a pass-a"), "v1 t1 ok");
    struct Case {
        const char* user;
        Access access;
        const char* topic;
        bool allowed;
    };
    // A push user subscribes to and reads push/<name> and writes only push/<name>/ack; the
    // publisher's rights run the other way. Wildcards that would also cover other topics are
    // refused, even where they include the user's own. Unsubscribing is allowed on another user's
    // topic. "pc-gone" was never added, so even topics formed from its own name are closed to it.
    const Case cases[] = {
        {"pc-a", Access::Subscribe, "push/pc-a", true},
        {"pc-a", Access::Read, "push/pc-a", true},
        {"pc-a", Access::Write, "push/pc-a/ack", true},
        {"pc-a", Access::Unsubscribe, "push/pc-b", true},
        {"pc-a", Access::Subscribe, "push/pc-b", false},
        {"pc-a", Access::Subscribe, "push/+", false},
        {"pc-a", Access::Subscribe, "push/#", false},
        {"pc-a", Access::Subscribe, "#", false},
        {"pc-a", Access::Read, "push/pc-b", false},
        {"pc-a", Access::Write, "push/pc-a", false},
        {"pc-a", Access::Write, "push/pc-b/ack", false},
        {"pc-a", Access::Write, "$CONTROL/vesk-push-users/v1", false},
        {"pc-a", Access::Subscribe, "$CONTROL/vesk-push-users/v1/response", false},
        {"devcloud", Access::Write, "push/pc-a", true},
        {"devcloud", Access::Write, "$CONTROL/vesk-push-users/v1", true},
        {"devcloud", Access::Write, "other", false},
        {"devcloud", Access::Subscribe, "push/+/ack", true},
        {"devcloud", Access::Subscribe, "push/pc-a/ack", true},
        {"devcloud", Access::Subscribe, "$CONTROL/vesk-push-users/v1/response", true},
        {"devcloud", Access::Subscribe, "$CONTROL/#", false},
        {"devcloud", Access::Subscribe, "push/#", false},
        {"devcloud", Access::Subscribe, "push/pc-a", false},
        {"devcloud", Access::Read, "push/pc-a/ack", true},
        {"pc-gone", Access::Subscribe, "push/pc-gone", false},
        {"pc-gone", Access::Write, "push/pc-gone/ack", false},
        {"pc-gone", Access::Read, "push/pc-gone", false},
    };
    for (const Case& c : cases) {
        // The cast is needed because a scoped enum has no stream output of its own.
        EXPECT_EQ(store.Allowed(c.user, c.access, c.topic), c.allowed)
            << c.user << " " << static_cast<int>(c.access) << " " << c.topic;
    }
}

TEST(PushUserStoreTest, RequestsChangeTheUsersOnlyFromThePublisherAndInTheirForm) {
    PushUserStore store = MakeStore();
    // From anyone else: no answer, no change.
    EXPECT_EQ(Ask(store, "v1 t1 add pc-a pass-a", "pc-b"), "");
    // Size counts push users only; the publisher is not among them.
    EXPECT_EQ(store.Size(), 0u);
    EXPECT_FALSE(store.SignIn("pc-a", "pass-a", "pc-a"));
    EXPECT_EQ(Ask(store, "v1 t2 add pc-a pass-a"), "v1 t2 ok");
    // Added again: replaced with the new password.
    EXPECT_EQ(Ask(store, "v1 t3 add pc-a pass-2"), "v1 t3 ok");
    EXPECT_EQ(store.Size(), 1u);
    EXPECT_FALSE(store.SignIn("pc-a", "pass-a", "pc-a"));
    EXPECT_TRUE(store.SignIn("pc-a", "pass-2", "pc-a"));

    // Shared by the calls below on purpose: it still holds "pc-a" when t5 runs, so the empty value
    // afterwards shows that Handle clears it when nobody was removed.
    std::string disconnect;
    EXPECT_EQ(store.Handle("devcloud", "v1 t4 remove pc-a", &disconnect), "v1 t4 ok");
    EXPECT_EQ(disconnect, "pc-a");
    EXPECT_FALSE(store.SignIn("pc-a", "pass-2", "pc-a"));
    // Removing a user who is already gone is answered with ok, so a repeated request does no harm.
    EXPECT_EQ(store.Handle("devcloud", "v1 t5 remove pc-a", &disconnect), "v1 t5 ok");
    EXPECT_EQ(disconnect, "");
    EXPECT_EQ(store.Handle("devcloud", "v1 t6 remove pc-a extra", &disconnect), "v1 t6 refused malformed");
    // An overlong request gets no answer at all, unlike the short malformed one before it, which
    // is refused under its own tag.
    EXPECT_EQ(Ask(store, "v1 t7 add pc-a pass " + std::string(600, 'x')), "");
    EXPECT_EQ(store.Size(), 0u);
}
