/*
 * Checks the DStr helpers for bounded formatting, bounded copying and conversion between int64_t
 * and decimal text. The buffer tests fill memory with kGuard first and then look at the bytes from
 * the given size on, so a write past the limit shows even when the text itself is right. The
 * number tests go through itoa and back through atoi64, then give atoi64 malformed, null and
 * out-of-range text.
 */
#include "vtl/DStr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

using vtl::DStr;

constexpr char kGuard = '#';

TEST(DStrTest, SprintfXCutsToSizeMinusOneAndNeverWritesPast) {
    struct Case {
        size_t size;
        const char* want;
    };
    // "id=12345 name=abc" is 17 characters.
    const Case cases[] = {
        {1, ""},
        {2, "i"},
        {5, "id=1"},
        {17, "id=12345 name=ab"},
        {18, "id=12345 name=abc"},
        {30, "id=12345 name=abc"},
    };
    for (const Case& c : cases) {
        char buf[40];
        std::memset(buf, kGuard, sizeof(buf));
        // Returns the number of characters stored, not the length the full text would need as
        // snprintf does: size 5 stores "id=1" and returns 4.
        int n = DStr::sprintf_x(buf, c.size, "id=%d name=%s", 12345, "abc");
        EXPECT_STREQ(buf, c.want) << "size " << c.size;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.want))) << "size " << c.size;
        for (size_t i = c.size; i < sizeof(buf); ++i)
            ASSERT_EQ(buf[i], kGuard) << "wrote past, size " << c.size;
    }
}

TEST(DStrTest, SprintfXRefusesAnEmptyBuffer) {
    char buf[4] = {kGuard, kGuard, kGuard, kGuard};
    // Size 0 has no room even for the terminator, so the call fails and the buffer stays
    // untouched.
    EXPECT_EQ(DStr::sprintf_x(buf, 0, "%s", "abc"), -1);
    EXPECT_EQ(buf[0], kGuard);
    EXPECT_EQ(DStr::sprintf_x(nullptr, 10, "%s", "abc"), -1);
}

TEST(DStrTest, SprintfXIntoTheBufferSizesInUse) {
    for (size_t size : {30u, 1024u}) {
        std::string buf(size + 8, kGuard);
        // Text of twice the size forces a cut. For size 30, 29 letters are kept, the terminator is
        // at index 29 and the guards fill 30 to 37.
        std::string longText(size * 2, 'z');
        int n = DStr::sprintf_x(&buf[0], size, "%s", longText.c_str());
        EXPECT_EQ(n, static_cast<int>(size - 1));
        EXPECT_EQ(std::strlen(buf.c_str()), size - 1);
        EXPECT_EQ(buf.substr(size), std::string(8, kGuard));
    }
}

TEST(DStrTest, StrncpyCopiesAtMostSizeMinusOneAndTerminates) {
    struct Case {
        const char* src;
        size_t size;
        const char* want;
    };
    const Case cases[] = {
        {"hello", 1, ""},       {"hello", 3, "he"}, {"hello", 5, "hell"}, {"hello", 6, "hello"},
        {"hello", 20, "hello"}, {"", 4, ""},        {nullptr, 4, ""},
    };
    for (const Case& c : cases) {
        char buf[24];
        std::memset(buf, kGuard, sizeof(buf));
        // Returns the destination; a null source gives an empty text.
        EXPECT_EQ(DStr::strncpy(buf, c.src, c.size), buf);
        EXPECT_STREQ(buf, c.want);
        for (size_t i = c.size; i < sizeof(buf); ++i)
            ASSERT_EQ(buf[i], kGuard) << "wrote past, size " << c.size;
    }
    char one = kGuard;
    EXPECT_EQ(DStr::strncpy(&one, "abc", 0), &one);
    EXPECT_EQ(one, kGuard);
}

TEST(DStrTest, ItoaAndAtoi64RoundTrip) {
    // The minimum has no positive counterpart in int64_t, so code that negates first would
    // overflow on it.
    const int64_t values[] = {0,
                              1,
                              -1,
                              42,
                              -987654321,
                              1600000000123,
                              std::numeric_limits<int64_t>::max(),
                              std::numeric_limits<int64_t>::min()};
    for (int64_t v : values) {
        std::string text = DStr::itoa(v);
        EXPECT_EQ(text, std::to_string(v));
        EXPECT_EQ(DStr::atoi64(text.c_str()), v) << text;
    }
}

TEST(DStrTest, Atoi64ReadsLeadingNumber) {
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    // Blanks are skipped, then one sign, then digits up to the first other character. In " - 5" a
    // blank follows the sign, so no digits are found and the result is 0. Twenty digits do not fit
    // and give the nearest limit.
    const std::pair<const char*, int64_t> cases[] = {
        {"123", 123},
        {"  \t-45", -45},
        {"+7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {" - 5", 0},
        {nullptr, 0},
        {"0005", 5},
        {"99999999999999999999", kMax},
        {"-99999999999999999999", kMin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DStr::atoi64(c.first), c.second) << (c.first ? c.first : "(null)");
}

}  // namespace
