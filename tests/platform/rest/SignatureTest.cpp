#include <gtest/gtest.h>

#include <tamrix/Signature.h>

namespace {

// Known answers computed independently (Python hmac/hashlib/base64).
TEST(SignatureTest, KnownAnswers) {
    EXPECT_EQ(
        tamrix::SignRequest("0123456789abcdef0123456789abcdef", "POST", "/api/smbAccount/GetImageCode",
                            "1700000000", "00112233445566778899aabbccddeeff", R"({"height":40,"width":120})"),
        "I+MhqLjDCsLhVguOHkULxuOk/IGyo/A4/ibUq6KaAp4=");
    EXPECT_EQ(tamrix::SignRequest("", "POST", "/api/smbAccount/Logout", "1", "n", ""),
              "InnKcUL6dywxKoiHYK5ofltTwDrjQGOezpJ8iuuFJCQ=");
    EXPECT_EQ(tamrix::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SignatureTest, EveryPartChangesTheSignature) {
    const std::string base = tamrix::SignRequest("k", "POST", "/p", "1", "n", "b");
    EXPECT_NE(base, tamrix::SignRequest("K", "POST", "/p", "1", "n", "b"));
    EXPECT_NE(base, tamrix::SignRequest("k", "GET", "/p", "1", "n", "b"));
    EXPECT_NE(base, tamrix::SignRequest("k", "POST", "/q", "1", "n", "b"));
    EXPECT_NE(base, tamrix::SignRequest("k", "POST", "/p", "2", "n", "b"));
    EXPECT_NE(base, tamrix::SignRequest("k", "POST", "/p", "1", "m", "b"));
    EXPECT_NE(base, tamrix::SignRequest("k", "POST", "/p", "1", "n", "c"));
}

TEST(SignatureTest, Base64Rfc4648Vectors) {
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
    for (const char* bad : {"Zg=", "Z===", "Zm9v!", "Zg==Zg==", "=Zg=", "Zm 9v"}) {
        std::string decoded;
        EXPECT_FALSE(tamrix::Base64Decode(bad, &decoded)) << bad;
    }
}

TEST(SignatureTest, PercentEncodingRoundTrip) {
    EXPECT_EQ(tamrix::PercentEncode("account\\user@x.cn"), "account%5Cuser%40x.cn");
    EXPECT_EQ(tamrix::PercentEncode("a b\r\nX-Evil: 1"), "a%20b%0D%0AX-Evil%3A%201");
    const std::string utf8 = "\xe4\xb8\xad-_.~Az09";
    std::string decoded;
    ASSERT_TRUE(tamrix::PercentDecode(tamrix::PercentEncode(utf8), &decoded));
    EXPECT_EQ(decoded, utf8);
    for (const char* bad : {"%", "%4", "%zz", "abc%G1"}) {
        EXPECT_FALSE(tamrix::PercentDecode(bad, &decoded)) << bad;
    }
}

TEST(SignatureTest, ConstantTimeEquals) {
    EXPECT_TRUE(tamrix::ConstantTimeEquals("abc", "abc"));
    EXPECT_TRUE(tamrix::ConstantTimeEquals("", ""));
    EXPECT_FALSE(tamrix::ConstantTimeEquals("abc", "abd"));
    EXPECT_FALSE(tamrix::ConstantTimeEquals("abc", "ab"));
}

}  // namespace
