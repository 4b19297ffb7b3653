/*
 * Pins down how text is shortened to a bound counted in UTF-16 units, whatever its byte length: a
 * table drives the in-place cut of a string, and a second test does the same for a C string,
 * including null. Shortened text ends in an ellipsis, which takes one unit of the bound itself.
 */
#include "vtl/TextBounds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// U+2026: three bytes, but one unit.
const std::string kEllipsis = "\xE2\x80\xA6";

struct CutCase {
    const char* what;
    std::string text;
    size_t maxUnits;
    std::string expected;
};

TEST(TextBoundsTest, CutsToTheBoundBetweenCharacters) {
    const std::string han = "\xE6\xBC\xA2";          // one unit, three bytes
    const std::string emoji = "\xF0\x9F\x98\x80";    // two units (a surrogate pair), four bytes
    // With bound 3, "a" plus the pair already makes 3 units and leaves none for the ellipsis, so
    // the pair goes whole and 2 units remain.
    const CutCase cases[] = {
        {"empty", "", 5, ""},
        {"shorter", "abc", 5, "abc"},
        {"exactly the bound", "abcde", 5, "abcde"},
        {"one over", "abcdef", 5, "abcd" + kEllipsis},
        {"multi-byte characters count one unit each", han + han + han, 3, han + han + han},
        {"multi-byte cut between characters", han + han + han + han, 3, han + han + kEllipsis},
        {"a pair counts two units", emoji + emoji, 4, emoji + emoji},
        {"a pair is never split", "a" + emoji + "bcd", 3, "a" + kEllipsis},
        {"bound of one keeps only the ellipsis", "ab", 1, kEllipsis},
        {"bound of zero keeps nothing", "ab", 0, ""},
        {"stray continuation bytes past four a unit", std::string(40, '\x80'), 5, kEllipsis},
    };
    for (const CutCase& c : cases) {
        std::string text = c.text;
        vtl::CutUtf8(&text, c.maxUnits);
        EXPECT_EQ(text, c.expected) << c.what;
    }
}

TEST(TextBoundsTest, BoundedTextReadsNoMoreThanItKeeps) {
    EXPECT_EQ(vtl::BoundedText(nullptr, 10), "");
    EXPECT_EQ(vtl::BoundedText("short", 10), "short");
    // 16 MiB of one character: the kept text has the bound's length.
    const std::string huge(16u << 20, '1');
    const std::string kept = vtl::BoundedText(huge.c_str(), vtl::TextBounds::kName);
    EXPECT_EQ(kept, std::string(vtl::TextBounds::kName - 1, '1') + kEllipsis);
}

}  // namespace
