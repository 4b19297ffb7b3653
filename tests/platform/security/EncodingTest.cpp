// Base64, MD5 text and record keys against published vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZRSecurity.h"

namespace {

// Shared by the Base64, MD5 and record key tables. Lengths are taken with strlen, so an entry
// cannot contain a NUL.
struct TextPair {
    const char* plain;
    const char* encoded;
};

// RFC 4648, section 10.
const TextPair kBase64Vectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(ZRSecurityBase64, EncodesRfc4648Vectors) {
    for (const TextPair& v : kBase64Vectors) {
        EXPECT_EQ(ZRSecurity::Base64Encode(v.plain, static_cast<int>(std::strlen(v.plain))), v.encoded)
            << "input \"" << v.plain << "\"";
    }
}

TEST(ZRSecurityBase64, DecodesRfc4648VectorsIntoBufferAsLongAsText) {
    for (const TextPair& v : kBase64Vectors) {
        const int n = static_cast<int>(std::strlen(v.encoded));
        // The spare byte keeps data() valid for the empty vector and gives the check behind the
        // decoded bytes something to look at.
        std::vector<unsigned char> buf(static_cast<size_t>(n) + 1, 0);
        int outLen = 0;  // 0: no capacity given, the buffer is as long as the text
        ASSERT_EQ(ZRSecurity::Base64Decode(v.encoded, n, buf.data(), &outLen), ZRSecurity::kOk) << v.encoded;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(outLen)),
                  v.plain);
        // Holds whether the decoder leaves this byte alone or puts a terminating zero there.
        EXPECT_EQ(buf[static_cast<size_t>(outLen)], 0) << "wrote past the decoded bytes";
    }
}

// This form returns no length, so the caller depends on the zero behind the data. Eight characters
// with one '=' decode to 5 bytes, which leaves room for it in a buffer as long as the text.
TEST(ZRSecurityBase64, ThreeArgumentFormLeavesZeroTerminatedText) {
    const char* text = "Zm9vYmE=";
    std::vector<unsigned char> buf(std::strlen(text), 0);
    ASSERT_EQ(ZRSecurity::Base64Decode(text, static_cast<int>(std::strlen(text)), buf.data()),
              ZRSecurity::kOk);
    EXPECT_STREQ(reinterpret_cast<const char*>(buf.data()), "fooba");
}

TEST(ZRSecurityBase64, RoundTripsEveryByteValue) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<unsigned char>(255 - i));
    }
    // Lengths 1, 2 and 3 give two, one and no padding characters. 255 is a multiple of 3 and needs
    // no padding; 256 leaves one byte over and covers all byte values.
    for (size_t len : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(255), size_t(256)}) {
        const std::string text = ZRSecurity::Base64Encode(bytes.data(), static_cast<int>(len));
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        std::vector<unsigned char> out(text.size() + 1, 0xEE);
        int outLen = static_cast<int>(out.size());
        ASSERT_EQ(ZRSecurity::Base64Decode(text.data(), static_cast<int>(text.size()), out.data(), &outLen),
                  ZRSecurity::kOk);
        ASSERT_EQ(outLen, static_cast<int>(len));
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<long>(len), out.begin()));
    }
}

TEST(ZRSecurityBase64, RefusesMalformedTextWithoutWriting) {
    // The non-canonical entries differ from valid ones only in bits that are thrown away: 'g' is
    // 32 (100000), but 'h' is 33 (100001), so "Zh==" has a bit set among the four that the padding
    // cuts off. The last entry needs its explicit length, or the string would end at the NUL.
    const std::string bad[] = {
        "Zg=",       // length not a multiple of 4
        "Zg",        // unpadded
        "Zg=a",      // padding before the end
        "Z===",      // three padding characters
        "====",      // padding only
        "Zm9v!A==",  // outside the alphabet
        "Zm 9",      // blank inside
        "Zm9v\n",    // line break
        "Zm-_",      // URL-safe alphabet is not the standard one
        "Zh==",      // non-canonical: bits cut off by the padding are set
        "Zm9=",      // the same with one padding character
        std::string("Zm\0v", 4),
    };
    for (const std::string& text : bad) {
        std::vector<unsigned char> out(text.size() + 4, 0xAA);
        int outLen = static_cast<int>(out.size());
        EXPECT_EQ(ZRSecurity::Base64Decode(text.data(), static_cast<int>(text.size()), out.data(), &outLen),
                  ZRSecurity::kErrFormat)
            << "text \"" << text << "\"";
        EXPECT_EQ(outLen, 0);
        // The whole text has to be checked before the first byte is stored: "Zm9v!A==" starts with
        // a valid group, and a decoder that wrote as it went would already have left three bytes
        // here.
        for (unsigned char c : out) {
            ASSERT_EQ(c, 0xAA) << "text \"" << text << "\" wrote into the buffer";
        }
    }
}

// A result that does not fit is refused as a whole, not cut off: the length becomes 0 and the 5
// bytes stay untouched.
TEST(ZRSecurityBase64, RefusesResultLongerThanGivenCapacity) {
    const char* text = "Zm9vYmFy";  // 6 bytes
    // An exactly sized heap block: any write past it is reported by ASan.
    std::unique_ptr<unsigned char[]> out(new unsigned char[5]);
    std::memset(out.get(), 0x11, 5);
    int outLen = 5;
    EXPECT_EQ(ZRSecurity::Base64Decode(text, 8, out.get(), &outLen), ZRSecurity::kErrBufferTooSmall);
    EXPECT_EQ(outLen, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out[static_cast<size_t>(i)], 0x11);
    }
    std::unique_ptr<unsigned char[]> exact(new unsigned char[6]);
    // Capacity is measured against the 6 decoded bytes, not the 8 characters of the text.
    outLen = 6;
    ASSERT_EQ(ZRSecurity::Base64Decode(text, 8, exact.get(), &outLen), ZRSecurity::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(exact.get()), 6), "foobar");
}

TEST(ZRSecurityBase64, RefusesBadArguments) {
    unsigned char out[8];
    int outLen = 8;
    EXPECT_EQ(ZRSecurity::Base64Decode(static_cast<const char*>(nullptr), 4, out, &outLen),
              ZRSecurity::kErrArgument);
    EXPECT_EQ(ZRSecurity::Base64Decode("Zm9v", -1, out, &outLen), ZRSecurity::kErrArgument);
    EXPECT_EQ(ZRSecurity::Base64Decode("Zm9v", 4, nullptr, &outLen), ZRSecurity::kErrArgument);
    // Encoding has no error code: a refused call returns the same empty string as an empty input,
    // as the last line with length 0 shows.
    EXPECT_EQ(ZRSecurity::Base64Encode(static_cast<const char*>(nullptr), 3), "");
    EXPECT_EQ(ZRSecurity::Base64Encode("abc", -1), "");
    EXPECT_EQ(ZRSecurity::Base64Encode(static_cast<const char*>(nullptr), 0), "");
}

// RFC 1321, appendix A.5.
const TextPair kMd5Vectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// The inputs of 62 and 80 characters need a second 64-byte MD5 block once padding is added. The
// comparison is by text, so upper-case digits would fail.
TEST(ZRSecurityMd5, GivesRfc1321VectorsAsLowerCaseHex) {
    for (const TextPair& v : kMd5Vectors) {
        EXPECT_EQ(ZRSecurity::Md5Digest(v.plain, static_cast<int>(std::strlen(v.plain))), v.encoded)
            << "input \"" << v.plain << "\"";
    }
}

TEST(ZRSecurityMd5, DigestsOnlyTheGivenLengthAndRefusesBadInput) {
    // Stops after "abc", hence the digest of that vector. Null with length 0 is a valid empty
    // input, while null with a length is refused; the empty result is a clear sign of that, as a
    // digest has 32 characters.
    EXPECT_EQ(ZRSecurity::Md5Digest("abcdef", 3), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(ZRSecurity::Md5Digest(static_cast<const char*>(nullptr), 0),
              "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(ZRSecurity::Md5Digest(static_cast<const char*>(nullptr), 5), "");
    EXPECT_EQ(ZRSecurity::Md5Digest("abc", -3), "");
}

// Half of the 32-byte hash gives 32 hex digits. The third input has 56 characters, just enough for
// the SHA-256 padding to spill into a second block.
TEST(ZRSecurityRecordKey, IsFirstHalfOfSha256InHex) {
    // FIPS 180-2 vectors of SHA-256, first 16 bytes.
    const TextPair vectors[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223"},
        {"", "e3b0c44298fc1c149afbf4c8996fb924"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039"},
    };
    for (const TextPair& v : vectors) {
        EXPECT_EQ(ZRSecurity::GenerateRecordKey(v.plain, static_cast<int>(std::strlen(v.plain))), v.encoded);
    }
}

TEST(ZRSecurityRecordKey, IsDeterministicAndDependsOnEveryByte) {
    const std::string id = "DEV-4F2A0012";
    const std::string k1 = ZRSecurity::GenerateRecordKey(id.data(), static_cast<int>(id.size()));
    const std::string k2 = ZRSecurity::GenerateRecordKey(id.data(), static_cast<int>(id.size()));
    EXPECT_EQ(k1, k2);
    EXPECT_EQ(k1.size(), 32u);
    const std::string other = "DEV-4F2A0013";
    // The two ids differ in the last character only, so a key made from a shortened id would be
    // caught.
    EXPECT_NE(ZRSecurity::GenerateRecordKey(other.data(), static_cast<int>(other.size())), k1);
    // An MD5 text also has 32 hex digits, so the length alone could not tell the two functions
    // apart.
    EXPECT_NE(ZRSecurity::Md5Digest(id.data(), static_cast<int>(id.size())), k1);
    EXPECT_EQ(ZRSecurity::GenerateRecordKey(static_cast<const char*>(nullptr), 2), "");
}

}  // namespace
