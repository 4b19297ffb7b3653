// Which bytes are well-formed UTF-8, and where the first bad one is.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <vtl/Utf8.h>

namespace {

TEST(Utf8Test, WellFormedAndMalformedSequences) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"plain {\"a\":1}", true},
        {"\xc3\xa9t\xc3\xa9", true},  // été
        {"\xe2\x82\xac", true},       // euro sign
        {"\xf0\x9f\x98\x80", true},   // U+1F600
        {"\xff\xfe", false},          // never in UTF-8
        {"\xc0\xaf", false},          // overlong "/"
        {"\xe0\x80\xaf", false},      // overlong, three bytes
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xc3", false},              // cut off
        {"\xe2\x28\xa1", false},      // bad continuation
    };
    for (const auto& [bytes, valid] : cases) {
        EXPECT_EQ(vtl::IsValidUtf8(bytes), valid) << bytes.size();
    }
}

TEST(Utf8Test, FindsTheFirstBadByte) {
    struct Case {
        std::string bytes;
        size_t bad;
    };
    const Case cases[] = {
        {"abc", 3},
        {"ab\xc0\xaf"
         "cd",
         2},
        {"\xc3\xa9\xed\xa0\x80", 2},
        {"\xe2\x82\xac\xe2\x82", 3},  // cut off at the end
        {"\xf5", 0},
        {"x\x80", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vtl::FindInvalidUtf8(c.bytes.data(), c.bytes.size()), c.bad) << c.bytes.size();
    }
    EXPECT_EQ(vtl::FindInvalidUtf8(nullptr, 0), 0u);
}

}  // namespace
