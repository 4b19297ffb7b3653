// How a cloud record list request is split into pages and when paging stops.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "RecordManager/CloudRecordPaging.h"

namespace {

using ZRLogic::CloudRecordPaging;

// An empty sizes list means that no page is requested at all, as for a count of zero or below.
struct PlanCase {
    int count;
    std::vector<int> sizes;  // page sizes in order
};

class CloudRecordPagingPlan : public ::testing::TestWithParam<PlanCase> {};

// Builds the page sizes the way a caller would, asking for the page count first and then for each
// index from 0. A count of 45 gives two pages, of 30 and 15.
TEST_P(CloudRecordPagingPlan, SplitsTheCountIntoPagesOfThirty) {
    const PlanCase& c = GetParam();
    const int pages = CloudRecordPaging::PageCount(c.count);
    std::vector<int> sizes;
    for (int i = 0; i < pages; ++i)
        sizes.push_back(CloudRecordPaging::PageSize(c.count, i));
    EXPECT_EQ(sizes, c.sizes) << "count " << c.count;
}

INSTANTIATE_TEST_SUITE_P(Counts, CloudRecordPagingPlan,
                         ::testing::Values(PlanCase{0, {}}, PlanCase{-5, {}}, PlanCase{1, {1}},
                                           PlanCase{29, {29}}, PlanCase{30, {30}}, PlanCase{31, {30, 1}},
                                           PlanCase{45, {30, 15}}, PlanCase{50, {30, 20}},
                                           PlanCase{90, {30, 30, 30}}));

// The cap bounds the number of requests whatever count is passed in, and the last page allowed is
// still a full one.
TEST(CloudRecordPagingTest, PagesAreCappedForHugeCounts) {
    EXPECT_EQ(CloudRecordPaging::PageCount(INT_MAX), CloudRecordPaging::kMaxPages);
    EXPECT_EQ(CloudRecordPaging::PageSize(INT_MAX, CloudRecordPaging::kMaxPages - 1), 30);
    // A count of 45 has pages 0 and 1 only. An index past the last page or below zero gives size 0
    // and not a negative or full size.
    EXPECT_EQ(CloudRecordPaging::PageSize(45, 2), 0);
    EXPECT_EQ(CloudRecordPaging::PageSize(45, -1), 0);
}

// One finished page: how many records were asked for and received, the cursor that was sent, the
// cursor taken from the page, and whether another page should follow.
struct StopCase {
    const char* name;
    int asked;
    int got;
    std::string cursorSent;
    std::string nextCursor;
    bool goOn;
};

class CloudRecordPagingStop : public ::testing::TestWithParam<StopCase> {};

// Going on needs a full page and a usable new cursor. The row with 15 asked and 15 received stops
// although the cursor moved from 900 to 800, because fewer than 30 asked marks the last page of
// the plan.
TEST_P(CloudRecordPagingStop, ContinuesOnlyAfterAFullPageThatMovedOn) {
    const StopCase& c = GetParam();
    EXPECT_EQ(CloudRecordPaging::ContinueAfterPage(c.asked, c.got, c.cursorSent, c.nextCursor), c.goOn)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Pages, CloudRecordPagingStop,
                         ::testing::Values(StopCase{"full page, cursor moved", 30, 30, "-1", "900", true},
                                           StopCase{"short page", 30, 29, "-1", "900", false},
                                           StopCase{"empty page", 30, 0, "900", "900", false},
                                           StopCase{"fewer asked than a page", 15, 15, "900", "800", false},
                                           StopCase{"cursor did not move", 30, 30, "900", "900", false},
                                           StopCase{"last record without id", 30, 30, "900", "", false}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// A page whose last id equals the cursor it was asked with brings nothing new and can be dropped.
// An empty page is not counted as a repeat, even with equal cursors.
TEST(CloudRecordPagingTest, APageEndingAtItsOwnCursorIsARepeat) {
    EXPECT_TRUE(CloudRecordPaging::IsRepeatedPage(30, "900", "900"));
    EXPECT_FALSE(CloudRecordPaging::IsRepeatedPage(30, "900", "870"));
    EXPECT_FALSE(CloudRecordPaging::IsRepeatedPage(0, "900", "900"));
}

}  // namespace
