// PageCut: the page list of an answer keeps the entries asked and the rest is left out of the
// text, whatever the entries hold (strings with brackets, quotes and escapes, nested lists,
// comments, trailing commas); a list within the count, a list elsewhere and an answer without
// one stay whole; text that is not one JSON value is malformed; and the cut text reads as the
// reader reads the first entries of the whole one.
#include <gtest/gtest.h>

#include <string>

#include <vtl/JsonText.h>

#include "PageCut.h"

namespace {

using tamrix::PageCut;
using Outcome = PageCut::Outcome;

// What one call gave back: text is compared only for kCut, and offered for kCut and kWhole.
struct Result {
    Outcome outcome;
    std::string text;
    int offered;
};

// Runs PageCut on the text with one list name, "alarms" unless told otherwise. offered starts at
// -1, so a row that expects 0 passes only if the call really wrote 0.
Result Cut(const std::string& text, int keep, const char* list = "alarms") {
    Result r{Outcome::kWhole, std::string(), -1};
    r.outcome = PageCut::Cut(text.data(), text.size(), list, keep, 1000, &r.text, &r.offered);
    return r;
}

// Each row gives a text, the number of entries to keep, and the expected outcome, cut text and
// entry count. The rows fall into three groups: cut, whole and malformed.
TEST(PageCutTest, EntriesPastTheCountAreLeftOut) {
    struct Case {
        const char* name;
        std::string text;
        int keep;
        Outcome outcome;
        std::string cut;
        int offered;
    };
    // offered counts the entries the list had before the cut, so [1,2,3,] cut to two still gives
    // 3: the trailing comma adds no entry. When the list is repeated, both copies are cut to the
    // count, and [1,2] with [3,4,5] gives 3, not the sum 5. Malformed input past the kept entries
    // must still be found, so the scan cannot stop once it has enough. The deep row opens 1200
    // lists, more than the 1000 that Cut() passes.
    const Case cases[] = {
        {"three, one kept", R"({"code":1,"data":{"alarms":[{"a":1},{"a":2},{"a":3}],"total":3}})", 1, Outcome::kCut,
         R"({"code":1,"data":{"alarms":[{"a":1}],"total":3}})", 3},
        {"none kept", R"({"data":{"alarms":[1,2]}})", 0, Outcome::kCut, R"({"data":{"alarms":[]}})", 2},
        {"white space and comments", "{ \"data\" : { \"alarms\" : [ 1 , /* two */ 2 , // three\n 3 ] } }", 2,
         Outcome::kCut, "{ \"data\" : { \"alarms\" : [ 1 , /* two */ 2 ] } }", 3},
        {"strings that look like syntax", R"({"data":{"alarms":["a]\"},{[","b","c\\"]}})", 1, Outcome::kCut,
         R"({"data":{"alarms":["a]\"},{["]}})", 3},
        {"nested lists and objects", R"({"data":{"alarms":[[1,[2]],{"alarms":[1,2,3]},[]]}})", 1, Outcome::kCut,
         R"({"data":{"alarms":[[1,[2]]]}})", 3},
        {"trailing commas", R"({"data":{"alarms":[1,2,3,],},})", 2, Outcome::kCut, R"({"data":{"alarms":[1,2],},})",
         3},
        {"the list repeated", R"({"data":{"alarms":[1,2],"alarms":[3,4,5]}})", 1, Outcome::kCut,
         R"({"data":{"alarms":[1],"alarms":[3]}})", 3},
        {"exactly the count", R"({"data":{"alarms":[1,2]}})", 2, Outcome::kWhole, "", 2},
        {"fewer than the count", R"({"data":{"alarms":[1]}})", 5, Outcome::kWhole, "", 1},
        {"empty list", R"({"data":{"alarms":[]}})", 5, Outcome::kWhole, "", 0},
        {"another list", R"({"data":{"records":[1,2,3]}})", 1, Outcome::kWhole, "", 0},
        {"not under data", R"({"alarms":[1,2,3],"data":{"x":{"alarms":[1,2,3]}}})", 1, Outcome::kWhole, "", 0},
        {"data not an object", R"({"data":[{"alarms":[1,2]}]})", 1, Outcome::kWhole, "", 0},
        {"root a list", R"([{"data":{"alarms":[1,2]}}])", 1, Outcome::kWhole, "", 0},
        {"bad entry past the count", R"({"data":{"alarms":[1,{"a" 2}]}})", 1, Outcome::kMalformed, "", 0},
        {"open string", R"({"data":{"alarms":[1,"2]}})", 1, Outcome::kMalformed, "", 0},
        {"escape at the end", "{\"data\":{\"alarms\":[1,\"\\", 1, Outcome::kMalformed, "", 0},
        {"open comment", R"({"data":{"alarms":[1,2]}} /* )", 1, Outcome::kMalformed, "", 0},
        {"unclosed list", R"({"data":{"alarms":[1,2)", 1, Outcome::kMalformed, "", 0},
        {"empty element", R"({"data":{"alarms":[1,,2]}})", 1, Outcome::kMalformed, "", 0},
        {"text after the value", R"({"data":{"alarms":[1,2]}} x)", 1, Outcome::kMalformed, "", 0},
        {"nested too deeply", "{\"data\":{\"alarms\":[1," + std::string(1200, '[') + std::string(1200, ']') + "]}}", 1,
         Outcome::kMalformed, "", 0},
        {"empty text", "", 1, Outcome::kMalformed, "", 0},
    };
    for (const Case& c : cases) {
        const Result r = Cut(c.text, c.keep);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        // The cut column is empty in the other rows because their text is not compared.
        if (c.outcome == Outcome::kCut) {
            EXPECT_EQ(r.text, c.cut) << c.name;
        }
        // The 0 in malformed rows is a filler: a count from a text that failed part way is not
        // checked.
        if (c.outcome != Outcome::kMalformed) {
            EXPECT_EQ(r.offered, c.offered) << c.name;
        }
    }
}

// The cut text of a long page reads into the same first entries as the whole text.
TEST(PageCutTest, TheCutTextReadsAsTheFirstEntriesOfTheWhole) {
    std::string text = R"({"code":10000,"message":"ok","data":{"total":5000,"alarms":[)";
    // Entry 7 reads {"alarmId":"7","picUrls":["p\"[7"],"extra":{"n":[1,2,{"m":"}"}]}}. The escaped
    // quote, the lone [ and the } inside strings would mislead a scan that merely counted
    // brackets, and the number in each entry makes a shifted page visible.
    for (int i = 0; i < 5000; ++i) {
        text += (i ? "," : "") + std::string(R"({"alarmId":")") + std::to_string(i) +
                R"(","picUrls":["p\"[)" + std::to_string(i) + R"("],"extra":{"n":[1,2,{"m":"}"}]}})";
    }
    text += "]}}";
    const Result r = Cut(text, 100);
    ASSERT_EQ(r.outcome, Outcome::kCut);
    EXPECT_EQ(r.offered, 5000);
    // Keeping 100 of 5000 entries leaves about a fiftieth of the text. The bound of a fortieth
    // allows for the members around the list.
    EXPECT_LT(r.text.size(), text.size() / 40);
    vtl::Json::Value whole;
    vtl::Json::Value page;
    ASSERT_TRUE(vtl::JsonText::Read(text, &whole, vtl::JsonReadOptions::Standard()));
    ASSERT_TRUE(vtl::JsonText::Read(r.text, &page, vtl::JsonReadOptions::Standard()));
    // Asserted rather than expected, because the loop below indexes entries 0 to 99.
    ASSERT_EQ(page["data"]["alarms"].size(), 100u);
    for (Json::ArrayIndex i = 0; i < 100; ++i) {
        EXPECT_EQ(page["data"]["alarms"][i], whole["data"]["alarms"][i]) << i;
    }
    // total still says 5000 in the cut text: the cut drops entries but does not adjust other
    // members to the shorter list.
    EXPECT_EQ(page["data"]["total"], whole["data"]["total"]);
    EXPECT_EQ(page["message"], whole["message"]);
}

}  // namespace
