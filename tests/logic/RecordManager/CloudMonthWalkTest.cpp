// The months a cloud bitmap range walks, and what a failed month skips.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "RecordManager/CloudMonthWalk.h"

namespace {

using ZRLogic::CloudMonthWalk;
using Months = std::vector<std::pair<int, int>>;

// Every month of the walk; the months listed in failAt are taken as failed (the rest of
// their year is skipped).
Months Walk(int by, int bm, int ey, int em, const Months& failAt = {}) {
    // Collects what the walk hands out, so a test can compare the whole sequence in one go.
    CloudMonthWalk walk(by, bm, ey, em);
    Months out;
    int y = 0;
    int m = 0;
    // The size limit keeps a walk that does not end from hanging the test; it would give up to
    // 1000 months and fail the comparison instead.
    while (walk.Next(&y, &m) && out.size() < 1000) {
        out.emplace_back(y, m);
        // The month is already in the list when it is marked as failed, so a failed month is
        // itself expected in the output. Only the months after it in the same year drop out:
        // 2024/2 failing removes 2024/3 to 2024/12, and the walk goes on at 2025/1.
        for (const auto& f : failAt) {
            if (f.first == y && f.second == m)
                walk.SkipRestOfYear();
        }
    }
    return out;
}

// One row of the table: begin year and month, end year and month (both inclusive), the months that
// fail, and the months the walk must give.
struct WalkCase {
    const char* name;
    int by, bm, ey, em;
    Months failAt;
    Months expected;
};

class CloudMonthWalkTable : public ::testing::TestWithParam<WalkCase> {};

TEST_P(CloudMonthWalkTable, GivesTheMonthsInOrder) {
    const WalkCase& c = GetParam();
    EXPECT_EQ(Walk(c.by, c.bm, c.ey, c.em, c.failAt), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CloudMonthWalkTable,
    ::testing::Values(
        WalkCase{"one month", 2020, 4, 2020, 4, {}, {{2020, 4}}},
        WalkCase{
            "november to february", 2024, 11, 2025, 2, {}, {{2024, 11}, {2024, 12}, {2025, 1}, {2025, 2}}},
        WalkCase{"begin after end", 2025, 3, 2024, 3, {}, {}},
        WalkCase{"end month before begin month in one year", 2024, 5, 2024, 4, {}, {}},
        WalkCase{"no calendar shown (-1)", -1, -1, -1, -1, {}, {}},
        WalkCase{"december failure skips nothing of the next year",
                 2024,
                 11,
                 2025,
                 2,
                 {{2024, 12}},
                 {{2024, 11}, {2024, 12}, {2025, 1}, {2025, 2}}},
        WalkCase{"november failure skips december only",
                 2024,
                 11,
                 2025,
                 2,
                 {{2024, 11}},
                 {{2024, 11}, {2025, 1}, {2025, 2}}},
        WalkCase{"failure in a middle year",
                 2023,
                 12,
                 2025,
                 1,
                 {{2024, 2}},
                 {{2023, 12}, {2024, 1}, {2024, 2}, {2025, 1}}},
        WalkCase{"month 13 as begin skips the begin year", 2024, 13, 2025, 1, {}, {{2025, 1}}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return "case" + std::to_string(info.index); });

// Stepping from December to January would need INT_MAX + 1, which is undefined for a signed int.
// The walk has to notice the end before it moves to the next year.
TEST(CloudMonthWalkTest, EndsAtTheLargestYearWithoutOverflow) {
    const Months months = Walk(INT_MAX, 11, INT_MAX, 12);
    EXPECT_EQ(months, (Months{{INT_MAX, 11}, {INT_MAX, 12}}));
}

// The end is a lasting state: a further call after the first false must not start again or give a
// month past the range.
TEST(CloudMonthWalkTest, StaysDoneAfterTheEnd) {
    CloudMonthWalk walk(2020, 1, 2020, 1);
    int y = 0;
    int m = 0;
    ASSERT_TRUE(walk.Next(&y, &m));
    EXPECT_FALSE(walk.Next(&y, &m));
    EXPECT_FALSE(walk.Next(&y, &m));
}

}  // namespace
