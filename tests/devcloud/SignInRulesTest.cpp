// devcloud's sign-in rules in-process: the image code demanded after wrong passwords (per account
// and client id, through the router with a settable clock), the verdicts of an image code check,
// and the store of uploaded pictures.
#include <gtest/gtest.h>

#include <ZRSecurity.h>
#include <tamrix/Signature.h>

#include <atomic>
#include <string>
#include <vector>

#include "ApiRouter.h"
#include "DevCloudCodes.h"
#include "DevCloudOptions.h"
#include "ImageCodeStore.h"
#include "LoginLockout.h"
#include "RouterFixture.h"
#include "UploadStore.h"

namespace devcloud {
namespace {

// The rules are tested first on the bare objects, with times and ids passed in by hand, and then
// end to end by signed calls to ApiRouter::Handle. The sign-in tables are walked in order against
// one shared object, so a row's expected result depends on the rows before it; moving or inserting
// a row can change later ones. In the router tests an image code is requested, read back from the
// handlers' store and checked after the fixture's clock has moved on. The option parser and the
// picture store are tested on their own, without the router.
TEST(LoginLockoutTest, CountsPerAccountAndClientUntilAnImageCodePasses) {
    // w: wrong password (the answer says whether an image code is demanded), s: sign-in with the
    // right password (whether it is refused), c: image code passed from the client.
    struct Step {
        const char* what;
        char op;
        const char* account;
        const char* client;
        bool expect;
    };
    // The rows are one continuous history. By the fifth row ann on pc-1 has two wrong passwords,
    // while ann on pc-2 and bob on pc-1 have one each, so only the third for ann on pc-1 answers
    // true. A count kept per account alone would already reach three on the third row, and one
    // kept per client alone on the fourth.
    const std::vector<Step> steps = {
        {"first wrong", 'w', "ann", "pc-1", false},
        {"second wrong", 'w', "ann", "pc-1", false},
        {"another client's wrong does not add up", 'w', "ann", "pc-2", false},
        {"another account's wrong does not add up", 'w', "bob", "pc-1", false},
        {"the third in a row demands the code", 'w', "ann", "pc-1", true},
        {"the right password is refused too", 's', "ann", "pc-1", true},
        {"a further wrong one still demands it", 'w', "ann", "pc-1", true},
        {"the same account elsewhere signs in", 's', "ann", "pc-2", false},
        {"another account on the client signs in", 's', "bob", "pc-1", false},
        {"a code passed on another client changes nothing", 'c', "", "pc-2", false},
        {"still refused", 's', "ann", "pc-1", true},
        {"the code passes on the client", 'c', "", "pc-1", false},
        {"the count starts again", 'w', "ann", "pc-1", false},
        {"second wrong after the code", 'w', "ann", "pc-1", false},
        {"a sign-in clears the count", 's', "ann", "pc-1", false},
        {"first wrong after the sign-in", 'w', "ann", "pc-1", false},
        {"second wrong after the sign-in", 'w', "ann", "pc-1", false},
        {"third in a row again", 'w', "ann", "pc-1", true},
        {"clients without an id count together", 'w', "cat", "", false},
        {"... second", 'w', "cat", "", false},
        {"... third", 'w', "cat", "", true},
    };
    // With a threshold of 3 the third wrong password itself answers true, not the one after it.
    LoginLockout lockout(3);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        switch (step.op) {
            case 'w':
                EXPECT_EQ(lockout.WrongPassword(step.account, step.client), step.expect);
                break;
            case 's': {
                // Locked is asked before SignedIn, and SignedIn is called only when the sign-in is
                // not refused. Calling it on a refused row would clear the count, and the next
                // wrong password would answer false instead of true.
                const bool refused = lockout.Locked(step.account, step.client);
                EXPECT_EQ(refused, step.expect);
                if (!refused) {
                    lockout.SignedIn(step.account, step.client);
                }
                break;
            }
            default:
                // Only the client is passed, so one code frees the client whichever account was
                // locked there; the account of a 'c' row is not used.
                lockout.ImageCodePassed(step.client);
                break;
        }
    }
}

TEST(LoginLockoutTest, ThresholdZeroNeverLocksAndCapacityForgetsTheOldest) {
    // A threshold of zero switches the lockout off: 50 wrong passwords in a row neither demand a
    // code nor leave the account locked.
    LoginLockout off(0);
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(off.WrongPassword("ann", "pc"));
    }
    EXPECT_FALSE(off.Locked("ann", "pc"));

    // Threshold 1 locks on the first wrong password, so each call adds a locked entry, and the
    // capacity of 2 is exceeded by the third. Forgetting an entry also unlocks it, which is how
    // the test sees that "a" was dropped.
    LoginLockout one(1, 2);
    EXPECT_TRUE(one.WrongPassword("a", "pc"));
    EXPECT_TRUE(one.WrongPassword("b", "pc"));
    EXPECT_TRUE(one.WrongPassword("c", "pc"));  // "a" is forgotten to make room
    EXPECT_FALSE(one.Locked("a", "pc"));
    EXPECT_TRUE(one.Locked("b", "pc"));
    EXPECT_TRUE(one.Locked("c", "pc"));
}

TEST(ImageCodeStoreTest, VerdictsWrongExpiredAndUsedUp) {
    ImageCodeStore store(60);  // one-minute codes
    // The store takes the time as an argument, so the test moves through a code's life without
    // waiting.
    const int64_t t0 = 1700000000000;
    EXPECT_FALSE(store.Latest().has_value());
    struct Case {
        const char* what;
        int64_t checkAfterMs;
        bool rightCode;
        bool twice;  // checked again with the right code afterwards
        ImageCodeVerdict first;
    };
    // The limit is inclusive: a code issued at t0 passes at t0 + 60000 and is expired at t0 +
    // 60001. Lateness is judged before correctness, so a wrong code at 90000 gives Expired rather
    // than Wrong.
    const Case cases[] = {
        {"right code in time", 1000, true, false, ImageCodeVerdict::Passed},
        {"right code at the last moment", 60000, true, false, ImageCodeVerdict::Passed},
        {"wrong code in time", 1000, false, false, ImageCodeVerdict::Wrong},
        {"right code too late", 60001, true, false, ImageCodeVerdict::Expired},
        {"wrong code too late is still expired", 90000, false, false, ImageCodeVerdict::Expired},
        {"passed codes are used up", 1000, true, true, ImageCodeVerdict::Passed},
        {"wrong codes use the code up too", 1000, false, true, ImageCodeVerdict::Wrong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case issues its own code, because a check may use the code up and the store is
        // shared by all cases.
        const ImageCode ic = store.Issue(120, 40, t0);
        ASSERT_TRUE(store.Latest().has_value());
        EXPECT_EQ(store.Latest()->imageId, ic.imageId);
        EXPECT_EQ(store.Latest()->code, ic.code);
        // The substitute has to differ from the issued code even when that happens to be "0000".
        const std::string wrong = ic.code == "0000" ? "0001" : "0000";
        EXPECT_EQ(store.Check(ic.imageId, c.rightCode ? ic.code : wrong, t0 + c.checkAfterMs), c.first);
        if (c.twice) {
            // The right code is sent here, at the same moment as the first check. Wrong therefore
            // shows that the first check consumed the code, whether it passed or failed, so a
            // client gets one guess per code.
            EXPECT_EQ(store.Check(ic.imageId, ic.code, t0 + c.checkAfterMs), ImageCodeVerdict::Wrong);
        }
    }
    // An unknown id gets the same verdict as a wrong code, not one of its own.
    EXPECT_EQ(store.Check("no-such-id", "1234", t0), ImageCodeVerdict::Wrong);

    // A run-out code outlives codes issued after it for one more lifetime, then is unknown.
    const ImageCode old = store.Issue(120, 40, t0);
    store.Issue(120, 40, t0 + 100000);  // purges codes run out more than a lifetime ago: not yet
    // The code ran out at t0 + 60000 and is kept until t0 + 120000. At t0 + 100000 it is therefore
    // still known and reported as Expired.
    EXPECT_EQ(store.Check(old.imageId, old.code, t0 + 100000), ImageCodeVerdict::Expired);
    const ImageCode older = store.Issue(120, 40, t0);
    // At t0 + 130000 the extra lifetime is over as well, so this issue purges the older code and
    // the check below finds an unknown id, which is Wrong.
    store.Issue(120, 40, t0 + 130000);
    EXPECT_EQ(store.Check(older.imageId, older.code, t0 + 130000), ImageCodeVerdict::Wrong);
}

// The router demanding an image code after three wrong passwords; calls carry a client id.
class SignInRouterTest : public ::testing::Test, protected RouterFixture {
protected:
    // The threshold is a parameter so that a derived fixture can run the same helpers with the
    // rule switched off.
    explicit SignInRouterTest(int imageCodeAfter = 3)
        : RouterFixture(
              R"({"accounts":[{"account":"ann","password":"pw"},{"account":"bob","password":"pw"}]})",
              imageCodeAfter) {}

    int Post(const std::string& operation, const std::string& body, const std::string& identity,
             const std::string& key, const std::string& clientId) {
        // The router is called directly, without a socket, and the result is the "code" field of
        // the JSON answer, not the HTTP status.
        return Parse(m_router.Handle(Call("/api/smbAccount/" + operation, body, identity, key, "", clientId))
                         .body)["code"]
            .asInt();
    }
    int SignIn(const std::string& account, const std::string& password, const std::string& clientId) {
        // The password is not in the body: its digest is the key that signs the call. A wrong
        // password therefore reaches the router as a call signed with the wrong key.
        return Post("LoginAccount", "{}", "account\\" + account, ZRSecurity::Md5Digest(password.data(), 2),
                    clientId);
    }
    // Asks for a code and checks it (right or wrong) with the scene given, after delayMs.
    int CheckCode(bool right, const std::string& scene, const std::string& clientId, int64_t delayMs = 0) {
        // Nobody is signed in at this point, so the call uses the pre-login identity and key that
        // RouterFixture gave its verifier.
        Post("GetImageCode", R"({"height":40,"width":120})", "default\\pre", "prekey", clientId);
        // The code is read from the handlers' own store, since the test cannot read the picture.
        // This relies on the request above having just issued it.
        const ImageCode ic = *m_handlers.ImageCodes().Latest();
        // The clock moves between issue and check and is not set back, so later rows run at the
        // later time. Call stamps its timestamp from the same clock, so signed calls stay current
        // after a jump of 301 seconds.
        m_now += delayMs;
        const std::string code = right ? ic.code : (ic.code == "0000" ? "0001" : "0000");
        return Post(
            "CheckImageCode",
            R"({"imageId":")" + ic.imageId + R"(","scene":")" + scene + R"(","code":")" + code + R"("})",
            "default\\pre", "prekey", clientId);
    }
};

TEST_F(SignInRouterTest, WrongPasswordsDemandAnImageCodeUntilOneIsChecked) {
    struct Step {
        const char* what;
        char op;  // 'l' sign in, 'c' check a code
        const char* account;
        bool right;  // password or code
        const char* scene;
        const char* client;
        int64_t delayMs;
        int code;
    };
    // To unlock ann on pc-1, a code must be right, in time, for the "Login" scene and checked from
    // pc-1. The rows break one of these conditions at a time, each followed by a sign-in with the
    // right password that is still refused. A code for "Register" or from pc-2 is answered with
    // kCodeOk and still does not unlock.
    const std::vector<Step> steps = {
        {"wrong 1", 'l', "ann", false, "", "pc-1", 0, kCodeWrongPassword},
        {"wrong 2", 'l', "ann", false, "", "pc-1", 0, kCodeWrongPassword},
        {"wrong 3 demands a code", 'l', "ann", false, "", "pc-1", 0, kCodeImageCodeNeeded},
        {"right password refused", 'l', "ann", true, "", "pc-1", 0, kCodeImageCodeNeeded},
        {"other client signs in", 'l', "ann", true, "", "pc-2", 0, kCodeOk},
        {"other account signs in", 'l', "bob", true, "", "pc-1", 0, kCodeOk},
        {"an unknown account counts like a wrong password", 'l', "nobody", false, "", "pc-1", 0,
         kCodeWrongPassword},
        {"wrong code", 'c', "", false, "Login", "pc-1", 0, kCodeImageCodeWrong},
        {"still refused", 'l', "ann", true, "", "pc-1", 0, kCodeImageCodeNeeded},
        {"expired code", 'c', "", true, "Login", "pc-1", 301000, kCodeImageCodeExpired},
        {"still refused after it", 'l', "ann", true, "", "pc-1", 0, kCodeImageCodeNeeded},
        {"a code of another scene", 'c', "", true, "Register", "pc-1", 0, kCodeOk},
        {"does not unlock", 'l', "ann", true, "", "pc-1", 0, kCodeImageCodeNeeded},
        {"a code passed on another client", 'c', "", true, "Login", "pc-2", 0, kCodeOk},
        {"does not unlock either", 'l', "ann", true, "", "pc-1", 0, kCodeImageCodeNeeded},
        {"the right code", 'c', "", true, "Login", "pc-1", 0, kCodeOk},
        {"wrong once more only counts one", 'l', "ann", false, "", "pc-1", 0, kCodeWrongPassword},
        {"signed in", 'l', "ann", true, "", "pc-1", 0, kCodeOk},
        {"count reset: wrong 1", 'l', "ann", false, "", "pc-1", 0, kCodeWrongPassword},
        {"count reset: wrong 2", 'l', "ann", false, "", "pc-1", 0, kCodeWrongPassword},
        {"count reset: wrong 3", 'l', "ann", false, "", "pc-1", 0, kCodeImageCodeNeeded},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Sign-in rows leave scene and delay unused, and code rows leave the account unused.
        const int code = s.op == 'l' ? SignIn(s.account, s.right ? "pw" : "xx", s.client)
                                     : CheckCode(s.right, s.scene, s.client, s.delayMs);
        EXPECT_EQ(code, s.code);
    }
    // The journal holds the code each sign-in was answered with.
    const vtl::Json::Value calls = m_journal.ToJson();
    int demanded = 0;
    for (const auto& c : calls) {
        // The comparison adds 1 or 0 for each journal entry.
        demanded += c["operation"].asString() == "LoginAccount" && c["code"].asInt() == kCodeImageCodeNeeded;
    }
    // Seven rows of the table expect kCodeImageCodeNeeded from a sign-in: both third wrong
    // passwords and the five refusals of the right one. Adding or removing such a row changes this
    // number.
    EXPECT_EQ(demanded, 7);
}

class SignInRouterOffTest : public SignInRouterTest {
protected:
    SignInRouterOffTest() : SignInRouterTest(0) {}
};

TEST_F(SignInRouterOffTest, WithoutTheOptionNoCodeIsEverDemanded) {
    // Six wrong passwords are twice the threshold of the base fixture, so a limit left on would
    // show.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(SignIn("ann", "xx", "pc-1"), kCodeWrongPassword) << i;
    }
    EXPECT_EQ(SignIn("ann", "pw", "pc-1"), kCodeOk);
}

TEST(DevCloudOptionsTest, ImageCodeAfter) {
    // Without the flag the value is 0, which leaves the rule off.
    EXPECT_EQ(ParseOptions({}).options.imageCodeAfter, 0);
    const ParsedOptions three = ParseOptions({"--image-code-after", "3"});
    ASSERT_EQ(three.error, "");
    EXPECT_EQ(three.options.imageCodeAfter, 3);
    // The value must be a whole number within bounds: a negative, a word, a number that is too
    // large and an empty text are each refused with an error.
    for (const char* bad : {"-1", "x", "1001", ""}) {
        EXPECT_NE(ParseOptions({"--image-code-after", bad}).error, "") << bad;
    }
    EXPECT_NE(ParseOptions({"--image-code-after"}).error, "");
}

TEST(UploadStoreTest, IdsTypesAndBounds) {
    // The length is given so that the string holds exactly the eight signature bytes. With the
    // body png is 16 bytes, and jpeg below is 3 + 9 = 12; the size checks further down build on
    // these.
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "png body";
    const std::string jpeg = std::string("\xFF\xD8\xFF", 3) + "jpeg body";
    struct TypeCase {
        std::string bytes;
        const char* type;
    };
    // The type comes from the leading bytes alone, and anything but PNG or JPEG gives an empty
    // type, including a signature that is cut short.
    const TypeCase types[] = {
        {png, "image/png"},
        {jpeg, "image/jpeg"},
        {"GIF89a...", ""},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", ""},
        {std::string("\x89PNG", 4), ""},  // cut short
        {"", ""},
    };
    for (const TypeCase& c : types) {
        EXPECT_EQ(UploadStore::PictureType(c.bytes), c.type) << c.bytes;
    }

    // The store holds at most 3 files and 100 bytes in total.
    UploadStore store(3, 100);
    const std::string a = store.Add("ann", png);
    EXPECT_TRUE(UploadStore::IsFileId(a)) << a;
    ASSERT_NE(store.Find(a), nullptr);
    EXPECT_EQ(store.Find(a)->bytes, png);
    EXPECT_EQ(store.Find(a)->contentType, "image/png");
    EXPECT_EQ(store.Find(a)->owner, "ann");
    EXPECT_EQ(store.Add("ann", "not a picture"), "");
    EXPECT_EQ(store.Add("ann", png + std::string(100, 'x')), "");  // larger than the whole store

    // The ids are wrong in length, in letter case or by a single character. The last has 32
    // characters but ends in a zero byte, which a check that stops at the terminator would miss.
    const std::vector<std::string> ids = {"../../etc/passwd",
                                          "..",
                                          "",
                                          a.substr(0, 31),
                                          a + "0",
                                          a.substr(0, 31) + "/",
                                          "ABCDEF0123456789ABCDEF0123456789",
                                          "0123456789abcdef0123456789abcdeg",
                                          std::string(31, 'a') + '\0'};
    for (const std::string& id : ids) {
        EXPECT_FALSE(UploadStore::IsFileId(id)) << id;
        EXPECT_EQ(store.Find(id), nullptr) << id;
    }

    // By count: the fourth file pushes out the first.
    const std::string b = store.Add("ann", jpeg);
    const std::string c = store.Add("bob", jpeg);
    const std::string d = store.Add("bob", jpeg);
    EXPECT_EQ(store.Find(a), nullptr);
    EXPECT_NE(store.Find(b), nullptr);
    EXPECT_EQ(store.Count(), 3u);
    // By bytes: a large file pushes out as many old ones as it needs.
    const std::string big = store.Add("bob", jpeg + std::string(70, 'x'));
    ASSERT_NE(big, "");
    EXPECT_EQ(store.Find(b), nullptr);
    EXPECT_EQ(store.Find(c), nullptr);
    EXPECT_NE(store.Find(d), nullptr);
    EXPECT_LE(store.TotalBytes(), 100u);
    EXPECT_EQ(store.TotalBytes(), jpeg.size() * 2 + 70);
}

}  // namespace
}  // namespace devcloud
