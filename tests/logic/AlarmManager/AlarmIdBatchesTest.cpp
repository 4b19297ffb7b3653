// How the alarm ids of one delete request are batched and how the batch results combine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlarmManager/AlarmIdBatches.h"

namespace {

using ZRLogic::AlarmIdBatches;
using ZRLogic::AlarmMsgInfo_t;

// Runs the static Split and CombineResults functions of AlarmIdBatches on plain vectors, with no
// cloud or manager involved. One parameterised suite checks the batch sizes and that the joined
// batches give back the ids in list order; the other checks which single result stands for a list
// of batch results. Alarms numbers its ids a0, a1 and so on, so an id out of place is found by its
// position.
std::vector<AlarmMsgInfo_t> Alarms(int n) {
    std::vector<AlarmMsgInfo_t> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(i)].strAlarmId = "a" + std::to_string(i);
    return out;
}

struct BatchCase {
    int alarms;
    std::vector<size_t> sizes;
};

class AlarmIdBatchSizes : public ::testing::TestWithParam<BatchCase> {};

TEST_P(AlarmIdBatchSizes, SplitsIntoBatchesOfThirtyInListOrder) {
    const BatchCase& c = GetParam();
    const auto batches = AlarmIdBatches::Split(Alarms(c.alarms));
    std::vector<size_t> sizes;
    std::vector<std::string> flat;
    for (const auto& b : batches) {
        sizes.push_back(b.size());
        flat.insert(flat.end(), b.begin(), b.end());
    }
    EXPECT_EQ(sizes, c.sizes);
    ASSERT_EQ(flat.size(), static_cast<size_t>(c.alarms));
    for (int i = 0; i < c.alarms; ++i)
        EXPECT_EQ(flat[static_cast<size_t>(i)], "a" + std::to_string(i));
}

// 65 alarms give 30, 30 and 5, and 90 give three full batches with no empty fourth; zero alarms
// give no batch.
INSTANTIATE_TEST_SUITE_P(Sizes, AlarmIdBatchSizes,
                         ::testing::Values(BatchCase{0, {}}, BatchCase{1, {1}}, BatchCase{30, {30}},
                                           BatchCase{31, {30, 1}}, BatchCase{65, {30, 30, 5}},
                                           BatchCase{90, {30, 30, 30}}));

struct CombineCase {
    std::vector<int> results;
    int answer;
};

class AlarmIdBatchResults : public ::testing::TestWithParam<CombineCase> {};

TEST_P(AlarmIdBatchResults, SuccessOnlyWhenEveryBatchWasDeleted) {
    EXPECT_EQ(AlarmIdBatches::CombineResults(GetParam().results), GetParam().answer);
}

// An empty list combines to 1, not 0. Otherwise the first non-zero result wins: {0, 5, 9} gives 5.
INSTANTIATE_TEST_SUITE_P(Results, AlarmIdBatchResults,
                         ::testing::Values(CombineCase{{}, 1}, CombineCase{{0}, 0}, CombineCase{{0, 0, 0}, 0},
                                           CombineCase{{5, 0}, 5}, CombineCase{{0, 5, 9}, 5},
                                           CombineCase{{0, 0, 1}, 1}));

}  // namespace
