// AES of short secrets: round trips in both forms, refusals, output bounds and the
// documented layouts checked against OpenSSL called directly.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZRSecurity.h"

namespace {

// Both are texts, not raw key bytes: the layout tests below hash them to get the AES key, the MAC
// key and the IV.
const char kKey[] = "4b2f0d6c1e9a8f7b3c5d2e1f0a9b8c7d";
const char kIv[] = "Iv0123456789abcd";

struct Clear {
    const char* name;
    std::string bytes;
};

// The lengths sit around the 16-byte AES block, where CBC padding changes size: 15 bytes pad to
// 16, while 16 and 17 both pad to 32. The empty text still becomes one full block of padding.
std::vector<Clear> ClearTexts() {
    std::string binary;
    for (int i = 0; i < 40; ++i) {
        binary.push_back(static_cast<char>((i * 37) & 0xFF));
    }
    // A second NUL inside the text, besides the one at index 0, shows that the length and not a
    // terminator decides where the text ends.
    binary[3] = '\0';
    return {
        {"empty", ""},
        {"one byte", "x"},
        {"15 bytes", std::string(15, 'a')},
        {"16 bytes", std::string(16, 'b')},
        {"17 bytes", std::string(17, 'c')},
        {"non-ASCII UTF-8", "p\xC3\xA4ss \xE5\xAF\x86\xE7\xA0\x81 \xE2\x82\xAC"},
        {"binary with NUL", binary},
    };
}

// Decrypts text with capacity = the text's length, as the program's callers do.
int Decrypt(const std::string& text, const char* key, const char* iv, std::string* clear) {
    // The extra byte keeps data() a valid pointer when the text is empty, so that case tests the
    // refusal of the text and not of the buffer.
    std::vector<unsigned char> out(text.size() + 1, 0);
    int outLen = static_cast<int>(text.size());
    const int rc =
        ZRSecurity::AesDecrypt(text.data(), static_cast<int>(text.size()), key, iv, out.data(), &outLen);
    // After a refusal outLen should be 0, which leaves clear empty. Had the library left the
    // capacity in outLen, clear would hold that many bytes and the callers' check for an empty
    // result would fail.
    clear->assign(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(outLen));
    return rc;
}

void ExpectPrintable(const std::string& text) {
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
}

// The parameter is the IV text, and it also selects the form: a text gives the CBC form, null the
// GCM form. Each TEST_P below therefore runs once per form.
class ZRSecurityAesForms : public ::testing::TestWithParam<const char*> {};

TEST_P(ZRSecurityAesForms, RoundTripsAtBlockEdgesAndNonAscii) {
    const char* iv = GetParam();
    for (const Clear& c : ClearTexts()) {
        const std::string text =
            ZRSecurity::AesEncrypt(c.bytes.data(), static_cast<int>(c.bytes.size()), kKey, iv);
        ExpectPrintable(text);
        std::string back;
        ASSERT_EQ(Decrypt(text, kKey, iv, &back), ZRSecurity::kOk) << c.name;
        EXPECT_EQ(back, c.bytes) << c.name;
    }
}

// The wrong key and the wrong IV differ from the right ones in the last character only. They must
// fail authentication, whereas asking for the other form is a format error.
TEST_P(ZRSecurityAesForms, RefusesWrongKeyAndWrongIv) {
    const char* iv = GetParam();
    const std::string secret = "the device password";
    const std::string text = ZRSecurity::AesEncrypt(secret.data(), static_cast<int>(secret.size()), kKey, iv);
    std::string back = "unchanged";
    EXPECT_EQ(Decrypt(text, "4b2f0d6c1e9a8f7b3c5d2e1f0a9b8c7e", iv, &back), ZRSecurity::kErrAuth);
    EXPECT_TRUE(back.empty());
    // An empty key counts as a wrong key here; only a null key is an argument error.
    EXPECT_EQ(Decrypt(text, "", iv, &back), ZRSecurity::kErrAuth);
    // The other form (an IV for a text made without one, or none for one made with one).
    EXPECT_EQ(Decrypt(text, kKey, iv ? nullptr : kIv, &back), ZRSecurity::kErrFormat);
    // Only the CBC form takes an IV from the caller. The MAC covers that IV, so a wrong one is
    // refused instead of giving a garbled first block.
    if (iv != nullptr) {
        EXPECT_EQ(Decrypt(text, kKey, "Iv0123456789abce", &back), ZRSecurity::kErrAuth);
    }
}

TEST_P(ZRSecurityAesForms, RefusesCorruptText) {
    const char* iv = GetParam();
    const std::string secret = "0123456789abcdef0123";
    const std::string text = ZRSecurity::AesEncrypt(secret.data(), static_cast<int>(secret.size()), kKey, iv);
    // Guards the substr and replace calls below, which need a text of some length.
    ASSERT_GT(text.size(), 8u);
    // Every single-character change inside the Base64 body, to another alphabet letter.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=') {
            continue;
        }
        std::string bad = text;
        // Replacing 'A' with 'B' and anything else with 'A' makes sure the character really
        // changes.
        bad[i] = (bad[i] == 'A') ? 'B' : 'A';
        std::string back;
        const int rc = Decrypt(bad, kKey, iv, &back);
        // The exact code is left open because it may depend on the position. The 20 bytes give a
        // 49-byte envelope in both forms, so 68 characters ending in "==", and the last letter
        // before the padding also carries bits that Base64 cuts off.
        EXPECT_NE(rc, ZRSecurity::kOk) << "changed position " << i;
        EXPECT_TRUE(back.empty());
    }
    // The first two entries are still well-formed Base64, of 48 and 46 bytes instead of 49, so
    // only the envelope checks can refuse them. The third leaves the "==" in the middle of the
    // text.
    const std::string broken[] = {
        text.substr(0, text.size() - 4),  // shortened by one group
        text.substr(4),                   // first group gone
        text + "AAAA",                    // one group more
        text.substr(0, text.size() - 1),  // not Base64 any more
        "",                               // nothing
        "AQ==",                           // form byte only
        std::string(text).replace(2, 1, "*"),
    };
    for (const std::string& bad : broken) {
        std::string back;
        EXPECT_NE(Decrypt(bad, kKey, iv, &back), ZRSecurity::kOk) << "text \"" << bad << "\"";
        EXPECT_TRUE(back.empty());
    }
}

TEST_P(ZRSecurityAesForms, RefusesShortBufferWithoutWritingPastIt) {
    const char* iv = GetParam();
    const std::string secret = "seventeen bytes!!";
    const std::string text = ZRSecurity::AesEncrypt(secret.data(), static_cast<int>(secret.size()), kKey, iv);
    // The clear text has 17 bytes, so 16 is one short yet would hold the whole first CBC block: a
    // decryption straight into the buffer would show. A capacity of 0 means no room here, unlike
    // in Base64Decode.
    for (int capacity : {0, 1, 16}) {
        // Exactly sized heap block (at least one byte to have a valid pointer): ASan reports
        // any write beyond it, and the bytes inside must stay as they were.
        const size_t size = static_cast<size_t>(capacity > 0 ? capacity : 1);
        std::unique_ptr<unsigned char[]> out(new unsigned char[size]);
        std::memset(out.get(), 0x5A, size);
        int outLen = capacity;
        EXPECT_EQ(
            ZRSecurity::AesDecrypt(text.data(), static_cast<int>(text.size()), kKey, iv, out.get(), &outLen),
            ZRSecurity::kErrBufferTooSmall)
            << "capacity " << capacity;
        EXPECT_EQ(outLen, 0);
        for (size_t i = 0; i < size; ++i) {
            EXPECT_EQ(out[i], 0x5A);
        }
    }
    // Exactly the clear length is enough: the CBC padding needs no room in the caller's buffer.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[secret.size()]);
    int outLen = static_cast<int>(secret.size());
    ASSERT_EQ(
        ZRSecurity::AesDecrypt(text.data(), static_cast<int>(text.size()), kKey, iv, exact.get(), &outLen),
        ZRSecurity::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(exact.get()), static_cast<size_t>(outLen)), secret);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutIv, ZRSecurityAesForms, ::testing::Values(kIv, nullptr),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Names the two runs by form, since a pointer value would make a poor
                             // test name.
                             return std::string(info.param ? "Cbc" : "Gcm");
                         });

// The CBC form derives its IV from the text given, so equal input gives equal output. The GCM form
// carries a nonce in its envelope, and two equal results would mean that a nonce had been used
// twice.
TEST(ZRSecurityAes, CbcIsDeterministicAndGcmIsNot) {
    const std::string secret = "same clear text";
    const int n = static_cast<int>(secret.size());
    EXPECT_EQ(ZRSecurity::AesEncrypt(secret.data(), n, kKey, kIv),
              ZRSecurity::AesEncrypt(secret.data(), n, kKey, kIv));
    EXPECT_NE(ZRSecurity::AesEncrypt(secret.data(), n, kKey, kIv),
              ZRSecurity::AesEncrypt(secret.data(), n, kKey, "another iv text!"));
    EXPECT_NE(ZRSecurity::AesEncrypt(secret.data(), n, kKey, nullptr),
              ZRSecurity::AesEncrypt(secret.data(), n, kKey, nullptr));
}

TEST(ZRSecurityAes, RefusesBadArguments) {
    unsigned char out[64];
    int outLen = sizeof out;
    // AesEncrypt reports an error as an empty string. That is unambiguous, since even an empty
    // clear text gives a non-empty envelope.
    EXPECT_EQ(ZRSecurity::AesEncrypt("abc", 3, nullptr, kIv), "");
    EXPECT_EQ(ZRSecurity::AesEncrypt(nullptr, 3, kKey, kIv), "");
    EXPECT_EQ(ZRSecurity::AesEncrypt("abc", -1, kKey, nullptr), "");
    const std::string text = ZRSecurity::AesEncrypt("abc", 3, kKey, nullptr);
    const int n = static_cast<int>(text.size());
    EXPECT_EQ(ZRSecurity::AesDecrypt(text.data(), n, nullptr, nullptr, out, &outLen),
              ZRSecurity::kErrArgument);
    EXPECT_EQ(outLen, 0);
    // A refused call sets outLen to 0, so it is restored to keep each case down to a single bad
    // argument.
    outLen = sizeof out;
    EXPECT_EQ(ZRSecurity::AesDecrypt(text.data(), n, kKey, nullptr, nullptr, &outLen),
              ZRSecurity::kErrArgument);
    EXPECT_EQ(ZRSecurity::AesDecrypt(text.data(), n, kKey, nullptr, out, nullptr), ZRSecurity::kErrArgument);
    outLen = -1;
    EXPECT_EQ(ZRSecurity::AesDecrypt(text.data(), n, kKey, nullptr, out, &outLen), ZRSecurity::kErrArgument);
    EXPECT_EQ(outLen, 0);
    outLen = sizeof out;
    EXPECT_EQ(ZRSecurity::AesDecrypt(text.data(), -5, kKey, nullptr, out, &outLen), ZRSecurity::kErrArgument);
}

// ---- the layouts described in ZRSecurity.h, rebuilt with OpenSSL directly ---------------

std::vector<unsigned char> Hash(const EVP_MD* md, const std::string& bytes) {
    std::vector<unsigned char> digest(static_cast<size_t>(EVP_MD_get_size(md)));
    unsigned int len = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, md, nullptr), 1);
    return digest;
}

// Uses the library's own encoder, which EncodingTest.cpp checks against the RFC vectors; the
// envelope inside is built independently.
std::string Base64(const std::vector<unsigned char>& bytes) {
    return ZRSecurity::Base64Encode(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(ZRSecurityAesLayout, CbcFormMatchesDescription) {
    const std::string clear = "layout check, 30 bytes long..";
    // SHA-512 of the key text gives 64 bytes: the first 32 are the AES-256 key, the last 32 the
    // HMAC key.
    const std::vector<unsigned char> material = Hash(EVP_sha512(), kKey);
    // The IV is the first 16 of the 32 bytes of SHA-256 over the IV text.
    const std::vector<unsigned char> iv16 = [] {
        std::vector<unsigned char> d = Hash(EVP_sha256(), kIv);
        d.resize(16);
        return d;
    }();
    // Padding adds 1 to 16 bytes, so one extra block is always enough room.
    std::vector<unsigned char> body(clear.size() + 16);
    int n1 = 0;
    int n2 = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, material.data(), iv16.data()), 1);
    ASSERT_EQ(EVP_EncryptUpdate(ctx, body.data(), &n1, reinterpret_cast<const unsigned char*>(clear.data()),
                                static_cast<int>(clear.size())),
              1);
    // The update wrote only the full first block (n1 = 16); this call writes the padded second one
    // (n2 = 16), giving a 32-byte body.
    ASSERT_EQ(EVP_EncryptFinal_ex(ctx, body.data() + n1, &n2), 1);
    EVP_CIPHER_CTX_free(ctx);
    body.resize(static_cast<size_t>(n1 + n2));

    // The MAC covers form byte, IV and cipher text. The IV is not stored in the envelope, so a
    // wrong one can only be noticed through the MAC.
    std::vector<unsigned char> macInput = {0x01};
    macInput.insert(macInput.end(), iv16.begin(), iv16.end());
    macInput.insert(macInput.end(), body.begin(), body.end());
    unsigned char mac[32];
    unsigned int macLen = 0;
    ASSERT_NE(HMAC(EVP_sha256(), material.data() + 32, 32, macInput.data(), macInput.size(), mac, &macLen),
              nullptr);

    std::vector<unsigned char> envelope = {0x01};
    envelope.insert(envelope.end(), body.begin(), body.end());
    // Only half of the 32-byte MAC is kept, so the envelope has 1 + 32 + 16 = 49 bytes.
    envelope.insert(envelope.end(), mac, mac + 16);
    EXPECT_EQ(ZRSecurity::AesEncrypt(clear.data(), static_cast<int>(clear.size()), kKey, kIv),
              Base64(envelope));
}

// The library's GCM output differs on each call and cannot be compared, so this test goes the
// other way: it builds an envelope with a fixed nonce and lets the library decrypt it.
TEST(ZRSecurityAesLayout, GcmFormMatchesDescription) {
    const std::string clear = "made outside the library";
    const std::vector<unsigned char> material = Hash(EVP_sha512(), kKey);
    const unsigned char nonce[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const unsigned char form = 0x02;
    std::vector<unsigned char> body(clear.size());
    unsigned char tag[16];
    int n = 0;
    int nAad = 0;
    int nFinal = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Key and nonce can be set in one call because 12 bytes is the default GCM nonce length.
    ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, material.data(), nonce), 1);
    // A null output passes the form byte as additional data: authenticated but not encrypted. It
    // has to come before the clear text.
    ASSERT_EQ(EVP_EncryptUpdate(ctx, nullptr, &nAad, &form, 1), 1);
    ASSERT_EQ(EVP_EncryptUpdate(ctx, body.data(), &n, reinterpret_cast<const unsigned char*>(clear.data()),
                                static_cast<int>(clear.size())),
              1);
    ASSERT_EQ(EVP_EncryptFinal_ex(ctx, body.data() + n, &nFinal), 1);
    // The tag exists only after the final call.
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag), 1);
    EVP_CIPHER_CTX_free(ctx);

    std::vector<unsigned char> envelope = {form};
    envelope.insert(envelope.end(), nonce, nonce + 12);
    envelope.insert(envelope.end(), body.begin(), body.end());
    envelope.insert(envelope.end(), tag, tag + 16);
    std::string back;
    ASSERT_EQ(Decrypt(Base64(envelope), kKey, nullptr, &back), ZRSecurity::kOk);
    EXPECT_EQ(back, clear);
}

// The longest cipher text of a clear length is what one of the two forms makes of it, at the
// block edges and at a picture's size.
TEST(ZRSecurityAesLayout, CipherTextMaxLengthIsTheLongerFormsLength) {
    // CBC makes 1 + padded length + 16 bytes, GCM 1 + 12 + length + 16. At 4 both make 33 bytes
    // (44 characters); at 5 GCM leads with 34 (48 characters); at 16 CBC leads again, 49 to 45.
    // The last pair repeats that change at a large size.
    for (int length : {0, 1, 4, 5, 15, 16, 17, 31, 32, 511999, 512000}) {
        SCOPED_TRACE(length);
        const std::string clear(static_cast<size_t>(length), 'p');
        const size_t cbc = ZRSecurity::AesEncrypt(clear.data(), length, "key", "iv").size();
        const size_t gcm = ZRSecurity::AesEncrypt(clear.data(), length, "key", nullptr).size();
        // A failed encryption has length 0, which the maximum below would hide.
        ASSERT_GT(cbc, 0u);
        ASSERT_GT(gcm, 0u);
        EXPECT_EQ(ZRSecurity::AesCipherTextMaxLength(length), static_cast<long long>(std::max(cbc, gcm)));
    }
}

}  // namespace
