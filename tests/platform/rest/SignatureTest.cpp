/*
 * Checks request signing and the encodings beside it against fixed answers and by round trips.
 * SignRequest takes the key, method, path, timestamp, nonce and body in that order and returns
 * Base64 text. It is tried with known answers, with changing keys on one and on several threads,
 * and with one part altered at a time. The Base64 and percent decoders must also refuse malformed
 * input by returning false.
 */
#include <gtest/gtest.h>

#include <tamrix/Signature.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Known answers computed independently (Python hmac/hashlib/base64).
TEST(SignatureTest, KnownAnswers) {
    EXPECT_EQ(
        tamrix::SignRequest("0123456789abcdef0123456789abcdef", "POST", "/api/smbAccount/GetImageCode",
                            "1700000000", "00112233445566778899aabbccddeeff", R"({"height":40,"width":120})"),
        "I+MhqLjDCsLhVguOHkULxuOk/IGyo/A4/ibUq6KaAp4=");
    // An empty key and an empty body are valid input and still give a signature.
    EXPECT_EQ(tamrix::SignRequest("", "POST", "/api/smbAccount/Logout", "1", "n", ""),
              "InnKcUL6dywxKoiHYK5ofltTwDrjQGOezpJ8iuuFJCQ=");
    EXPECT_EQ(tamrix::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A thread keeps its signing context keyed between calls: changing keys back and forth, a key
// longer than the hash's block, the empty key, and threads signing at once with keys of their
// own each give the answer computed independently (Python hmac/hashlib/base64).
TEST(SignatureTest, KeyedContextsFollowEveryKeyChangeOnEveryThread) {
    struct Case {
        std::string key;
        const char* path;
        const char* timestamp;
        const char* nonce;
        const char* body;
        const char* signature;
    };
    // The 100-character key is longer than SHA-256's 64-byte block, and HMAC hashes such a key
    // down before using it, which is a separate path from the shorter keys.
    const std::vector<Case> cases = {
        {"0123456789abcdef0123456789abcdef", "/api/smbAccount/GetImageCode", "1700000000",
         "00112233445566778899aabbccddeeff", R"({"height":40,"width":120})",
         "I+MhqLjDCsLhVguOHkULxuOk/IGyo/A4/ibUq6KaAp4="},
        {"", "/api/smbAccount/Logout", "1", "n", "", "InnKcUL6dywxKoiHYK5ofltTwDrjQGOezpJ8iuuFJCQ="},
        {std::string(100, 'k'), "/api/smbClient/GetServerConfig", "1700000001", "ffeeddccbbaa99887766554433221100",
         R"({"configVersion":""})", "6mpVYpY6DhyBmyRUOKzOFaDc5Cuj3fewIctMn8YAXwE="},
    };
    auto sign = [](const Case& c) { return tamrix::SignRequest(c.key, "POST", c.path, c.timestamp, c.nonce, c.body); };
    // The nine steps between these ten calls cover every ordered pair of the three cases once,
    // staying on the same key included, so a context left over from any earlier key would give a
    // wrong signature.
    for (size_t i : {0, 0, 1, 0, 2, 2, 1, 1, 2, 0}) {
        EXPECT_EQ(sign(cases[i]), cases[i].signature) << "case " << i;
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 6; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference and stays alive, since the threads are joined before the test ends.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Thread t signs t + 1 times in a row with a key before moving on: thread 0
                // changes key on each call, thread 5 on every sixth. Threads 1 and 4 begin with
                // case 1, so the empty key is also tried as a new thread's first key.
                const Case& c = cases[(t + static_cast<size_t>(round) / (t + 1)) % cases.size()];
                wrong += sign(c) == c.signature ? 0 : 1;
            }
        });
    }
    // Joining comes before reading the count, and a thread still joinable when the vector is
    // destroyed would end the process.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(SignatureTest, EveryPartChangesTheSignature) {
    // Each line below differs from this call in a single argument, so a part left out of the
    // signed data makes its own line fail.
    const std::string base = tamrix::SignRequest("k", "POST", "/p", "1", "n", "b");
    EXPECT_NE(base, tamrix::SignRequest("K", "POST", "/p", "1", "n", "b"));
    EXPECT_NE(base, tamrix::SignRequest("k", "GET", "/p", "1", "n", "b"));
    EXPECT_NE(base, tamrix::SignRequest("k", "POST", "/q", "1", "n", "b"));
    EXPECT_NE(base, tamrix::SignRequest("k", "POST", "/p", "2", "n", "b"));
    EXPECT_NE(base, tamrix::SignRequest("k", "POST", "/p", "1", "m", "b"));
    EXPECT_NE(base, tamrix::SignRequest("k", "POST", "/p", "1", "n", "c"));
}

TEST(SignatureTest, Base64Rfc4648Vectors) {
    // The last row needs the explicit length 2, as the string would otherwise end at its zero
    // byte. Its bytes 00 FF split into the six-bit values 0, 15 and 60, which are A, P and 8, plus
    // one padding character.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff", 2), "AP8="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tamrix::Base64Encode(c.first), c.second);
        std::string decoded;
        ASSERT_TRUE(tamrix::Base64Decode(c.second, &decoded)) << c.second;
        EXPECT_EQ(decoded, c.first);
    }
    // Refused are wrong lengths, too much padding, padding before the end, and characters outside
    // the alphabet, white space included.
    for (const char* bad : {"Zg=", "Z===", "Zm9v!", "Zg==Zg==", "=Zg=", "Zm 9v"}) {
        std::string decoded;
        EXPECT_FALSE(tamrix::Base64Decode(bad, &decoded)) << bad;
    }
}

TEST(SignatureTest, PercentEncodingRoundTrip) {
    EXPECT_EQ(tamrix::PercentEncode("account\\user@x.cn"), "account%5Cuser%40x.cn");
    // CR and LF must not survive encoding, or a value placed in a header could start a new line.
    EXPECT_EQ(tamrix::PercentEncode("a b\r\nX-Evil: 1"), "a%20b%0D%0AX-Evil%3A%201");
    // The first three bytes are above 0x7F and so negative where char is signed; the encoder has
    // to treat them as unsigned to get %E4%B8%AD.
    const std::string utf8 = "\xe4\xb8\xad-_.~Az09";
    std::string decoded;
    ASSERT_TRUE(tamrix::PercentDecode(tamrix::PercentEncode(utf8), &decoded));
    EXPECT_EQ(decoded, utf8);
    // Covers an escape cut short after no digit or one digit, and digits that are not hexadecimal,
    // also after valid text.
    for (const char* bad : {"%", "%4", "%zz", "abc%G1"}) {
        EXPECT_FALSE(tamrix::PercentDecode(bad, &decoded)) << bad;
    }
}

TEST(SignatureTest, ConstantTimeEquals) {
    EXPECT_TRUE(tamrix::ConstantTimeEquals("abc", "abc"));
    EXPECT_TRUE(tamrix::ConstantTimeEquals("", ""));
    EXPECT_FALSE(tamrix::ConstantTimeEquals("abc", "abd"));
    // A prefix of the other text is not equal to it.
    EXPECT_FALSE(tamrix::ConstantTimeEquals("abc", "ab"));
}

}  // namespace
