/*
 * Pins how server codes become the library's result codes, with separate functions for the current
 * and the older table. Listed codes are compared pair by pair, and several may share a result, as
 * 20010 and 51000 both give 11. Any other code tried gives 1, including codes that only the other
 * table knows: 1000 is 0 in the older table but 1 in the current one. A final sweep shows that two
 * results do not come out of either function.
 */
#include <gtest/gtest.h>

#include <map>

#include "ZRLogicCommon.h"

namespace {

TEST(ResultCodeTest, CurrentTable) {
    const std::map<int, int> table = {
        {10000, 0},  {10002, 3},  {30013, 4},  {10013, 5},  {10004, 6},  {10019, 7},
        {10003, 8},  {10005, 9},  {20010, 11}, {51000, 11}, {30006, 12}, {30030, 13},
        {30032, 14}, {51002, 15}, {51007, 16}, {51049, 17},
    };
    for (const auto& entry : table) {
        EXPECT_EQ(ZRLogic::MapServerCodeNew(entry.first), entry.second) << entry.first;
    }
    // unlisted codes, the older table's codes among them
    for (int code : {0, -1, 1, 1000, 1002, 9000, 2004, 1801, 10001, 99999}) {
        EXPECT_EQ(ZRLogic::MapServerCodeNew(code), 1) << code;
    }
}

TEST(ResultCodeTest, OlderTable) {
    const std::map<int, int> table = {
        {1000, 0}, {1002, 2}, {9000, 5}, {9025, 5}, {9026, 6}, {1107, 7}, {1112, 8}, {2004, 9}, {1801, 19},
    };
    for (const auto& entry : table) {
        EXPECT_EQ(ZRLogic::MapServerCodeOld(entry.first), entry.second) << entry.first;
    }
    for (int code : {0, -1, 10000, 10002, 10003, 10005, 51000, 1001, 9027}) {
        EXPECT_EQ(ZRLogic::MapServerCodeOld(code), 1) << code;
    }
}

TEST(ResultCodeTest, TenAndEighteenAreNeverProduced) {
    // The range reaches past 51049, the highest code in the tables above, and includes zero and
    // negative values.
    for (int code = -2; code < 70000; ++code) {
        const int current = ZRLogic::MapServerCodeNew(code);
        const int older = ZRLogic::MapServerCodeOld(code);
        ASSERT_NE(current, 10);
        ASSERT_NE(current, 18);
        ASSERT_NE(older, 10);
        ASSERT_NE(older, 18);
    }
}

}  // namespace
