/*
 * Holds three small checks: DTime::Now against the system clock, the name DBaseLib keeps between
 * calls, and the vtl::Json alias for JsonCpp.
 */
#include "vtl/DTime.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include "vtl/DBaseLib.h"
#include "vtl/Json.h"

namespace {

TEST(DTimeTest, NowIsWallClockMilliseconds) {
    struct timeval before, after;
    gettimeofday(&before, nullptr);
    int64_t now = vtl::DTime::Now();
    gettimeofday(&after, nullptr);
    // The readings before and after enclose the call. Both are cut to whole milliseconds, so Now()
    // may equal either bound.
    int64_t lo = int64_t(before.tv_sec) * 1000 + before.tv_usec / 1000;
    int64_t hi = int64_t(after.tv_sec) * 1000 + after.tv_usec / 1000;
    EXPECT_GE(now, lo);
    EXPECT_LE(now, hi);
}

TEST(DBaseLibTest, KeepsTheNameUntilUninit) {
    EXPECT_EQ(vtl::DBaseLib::Init("log/veskPro"), 0);
    EXPECT_EQ(vtl::DBaseLib::GetName(), "log/veskPro");
    // A second Init without Uninit replaces the name, and null leaves it empty.
    EXPECT_EQ(vtl::DBaseLib::Init(nullptr), 0);
    EXPECT_EQ(vtl::DBaseLib::GetName(), "");
    EXPECT_EQ(vtl::DBaseLib::Uninit(), 0);
    EXPECT_EQ(vtl::DBaseLib::GetName(), "");
}

TEST(JsonTest, AliasReachesJsonCpp) {
    vtl::Json::Value v;
    vtl::Json::Reader reader;
    // Comments are allowed by the reader.
    ASSERT_TRUE(reader.parse("{ // note\n \"a\": 1, \"b\": [true, \"x\"] }", v));
    EXPECT_EQ(v["a"].asInt(), 1);
    EXPECT_EQ(v["b"][1].asString(), "x");
    vtl::Json::FastWriter writer;
    // FastWriter ends its text with a newline.
    EXPECT_EQ(writer.write(v), "{\"a\":1,\"b\":[true,\"x\"]}\n");
}

}  // namespace
