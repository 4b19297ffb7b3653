/*
 * Tests JsonText, a layer over JsonCpp that reads text under a JsonReadOptions and writes compact
 * text. A read is judged by its result, its error text and the target: success fills the target
 * and leaves the error empty, failure gives a reason and keeps the old value. Tables run the same
 * inputs through the Standard, Strict and Lenient sets, and two helpers build nesting of an exact
 * depth to probe the limit on both sides. The later tests cover streams, writing, round trips and
 * use from several threads.
 */
#include "vtl/JsonText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using vtl::JsonReadOptions;
using vtl::JsonText;

namespace {

// n arrays inside each other around one number: the number sits at depth n + 1.
std::string NestedArrays(int n) {
    // For n = 2 this is [[1]], with the number at depth 3; n = 0 leaves the bare number.
    return std::string(static_cast<size_t>(n), '[') + "1" + std::string(static_cast<size_t>(n), ']');
}

// n objects inside each other, the innermost empty: depth n.
std::string NestedObjects(int n) {
    std::string text;
    // Starts at 1 because the innermost {} is itself one of the n objects: n = 3 opens two and
    // gives {"k":{"k":{}}}. n must be at least 1, since n - 1 is turned into an unsigned length
    // below.
    for (int i = 1; i < n; ++i) {
        text += "{\"k\":";
    }
    text += "{}";
    text += std::string(static_cast<size_t>(n - 1), '}');
    return text;
}

JsonReadOptions StandardWithoutDuplicates() {
    JsonReadOptions options = JsonReadOptions::Standard();
    // The one change from Standard, so a trailing comma is still accepted.
    options.duplicateKeys = false;
    return options;
}

JsonReadOptions StandardWithComments() {
    JsonReadOptions options = JsonReadOptions::Standard();
    // Allows comments only; other text after the value stays an error.
    options.comments = true;
    return options;
}

}  // namespace

// What each option set accepts. "yes"/"no" per column: standard, strict, lenient.
TEST(JsonTextTest, AcceptanceByOptions) {
    struct Case {
        const char* name;
        std::string text;
        bool standard;
        bool strict;
        bool lenient;
    };
    // In this table Strict differs from Standard by refusing a root that is neither object nor
    // array, a repeated key and a trailing comma. Lenient takes what Standard takes and also
    // comments before a value and text after the first value.
    const Case cases[] = {
        {"object", R"({"a":1,"b":[true,null,"x"]})", true, true, true},
        {"array", R"([1,2.5,"three",{"four":4}])", true, true, true},
        {"white space around", " \n\t{\"a\":1}\r\n ", true, true, true},
        {"number at the root", "42", true, false, true},
        {"text at the root", "\"t\"", true, false, true},
        {"text after the value", R"({"a":1} x)", false, false, true},
        {"second value after the value", R"({"a":1}{"b":2})", false, false, true},
        {"line comment before the value", "// note\n{\"a\":1}", false, false, true},
        {"block comment before the value", R"(/* note */ {"a":1})", false, false, true},
        {"comment before a member value", R"({"a":/* note */ 1})", false, false, true},
        {"comment before an element", R"([1, /* note */ 2])", false, false, true},
        // The library skips a comment before a member name or right after an element or a
        // member, whatever the settings.
        {"comment before a member name", R"({/* note */ "a":1})", true, true, true},
        {"comment after a member", "{\"a\":1 // note\n}", true, true, true},
        {"comment after an element", "[1 /* note */, 2]", true, true, true},
        {"duplicate key", R"({"a":1,"a":2})", true, false, true},
        {"trailing comma", R"([1,2,])", true, false, true},
        {"empty input", "", false, false, false},
        {"white space only", "  \n ", false, false, false},
        {"unclosed object", R"({"a":1)", false, false, false},
        {"single quotes", R"({'a':1})", false, false, false},
        {"bare word", "nope", false, false, false},
        {"byte that is not UTF-8 inside a text", "[\"a\xff\xfe b\"]", true, true, true},
        {"lone surrogate escape", R"(["\ud800"])", false, false, false},
        {"surrogate pair escape", R"(["\ud83d\ude00"])", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::pair<JsonReadOptions, bool> columns[] = {{JsonReadOptions::Standard(), c.standard},
                                                            {JsonReadOptions::Strict(), c.strict},
                                                            {JsonReadOptions::Lenient(), c.lenient}};
        for (const auto& column : columns) {
            // New for each option set, so nothing left by the set before can pass for a result of
            // this one.
            vtl::Json::Value value;
            std::string error;
            const bool ok = JsonText::Read(c.text, &value, column.first, &error);
            EXPECT_EQ(ok, column.second)
                << "strict=" << column.first.strict << " comments=" << column.first.comments << " " << error;
            // The error text is empty exactly when the read succeeded.
            EXPECT_EQ(error.empty(), ok) << error;
        }
    }
}

// The flags can be mixed: comments without text after the value, repeated keys refused alone.
TEST(JsonTextTest, MixedFlags) {
    vtl::Json::Value value;
    EXPECT_TRUE(JsonText::Read("/* c */ {\"a\":1} // end", &value, StandardWithComments()));
    EXPECT_FALSE(JsonText::Read("{\"a\":1} x", &value, StandardWithComments()));
    EXPECT_FALSE(JsonText::Read(R"({"a":1,"a":2})", &value, StandardWithoutDuplicates()));
    // The two "a" keys belong to different objects, so neither is a repeat.
    EXPECT_TRUE(JsonText::Read(R"({"a":1,"b":{"a":2}})", &value, StandardWithoutDuplicates()));
    EXPECT_TRUE(JsonText::Read("[1,]", &value, StandardWithoutDuplicates()));
}

TEST(JsonTextTest, ValuesAsRead) {
    vtl::Json::Value value;
    ASSERT_TRUE(JsonText::Read(R"({"a":1,"a":"last"})", &value, JsonReadOptions::Standard()));
    // Of two equal keys the later one wins.
    EXPECT_EQ(value["a"].asString(), "last");
    ASSERT_TRUE(JsonText::Read("[\"a\xff\"]", &value, JsonReadOptions::Standard()));
    EXPECT_EQ(value[0].asString(), "a\xff");  // bytes inside a text are kept as they are
    ASSERT_TRUE(JsonText::Read(R"(["\u00e9\ud83d\ude00"])", &value, JsonReadOptions::Standard()));
    // The first escape becomes the two bytes C3 A9, and the surrogate pair becomes a single
    // character of four bytes.
    EXPECT_EQ(value[0].asString(), "\xc3\xa9\xf0\x9f\x98\x80");
    // Lenient stops after the first value and ignores the second, so "b" never reaches the target.
    ASSERT_TRUE(JsonText::Read(R"({"a":1} {"b":2})", &value, JsonReadOptions::Lenient()));
    EXPECT_TRUE(value.isMember("a"));
    EXPECT_FALSE(value.isMember("b"));
}

// What a "\u" escape decodes to is checked as UTF-8: a lone low surrogate (which the reader
// lets through as the bytes ED B0 80) is not, wherever it is; a pair, an escaped backslash
// before "udc00" and a text without such escapes are.
TEST(JsonTextTest, DecodedAsUtf8FindsLoneSurrogates) {
    // Backslashes have to be read in pairs. In the text with three of them the first two are an
    // escaped backslash and the third starts a real escape, while with two the letters after them
    // are plain text. The codes d7ff and e000 lie just outside the surrogate range on either side,
    // so they pass.
    const struct {
        const char* text;
        bool utf8;
    } cases[] = {
        {R"({"a":"\udc00"})", false},
        {R"({"a":"x\uDFFFy"})", false},
        {R"({"\udc00":1})", false},
        {R"({"a":{"b":[1,{"c":"\udc80"}]}})", false},
        {R"(["\\\udc00"])", false},
        {R"({"a":"\ud83d\ude00"})", true},
        {R"({"a":"\\udc00"})", true},
        {R"({"a":"\u00e9\ud7ff\ue000"})", true},
        {R"({"a":"plain", "b":[1,2]})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        vtl::Json::Value value;
        // The read accepts all of these texts, also those with a lone surrogate; only the separate
        // check that follows tells them apart.
        ASSERT_TRUE(JsonText::Read(c.text, &value, JsonReadOptions::Standard()));
        EXPECT_EQ(JsonText::DecodedAsUtf8(c.text, value), c.utf8);
    }
}

// Nesting up to the limit reads; one level more is refused with a reason, never thrown.
TEST(JsonTextTest, DepthLimit) {
    for (int limit : {1, 2, 10, 64, 200}) {
        SCOPED_TRACE(limit);
        const JsonReadOptions sets[] = {JsonReadOptions::Standard(limit), JsonReadOptions::Strict(limit),
                                        JsonReadOptions::Lenient(limit)};
        for (const JsonReadOptions& options : sets) {
            vtl::Json::Value value;
            std::string error;
            // For a limit of 1 the text would be the bare number 1, which Strict refuses at the
            // root whatever the depth.
            if (limit >= 2) {
                EXPECT_TRUE(JsonText::Read(NestedArrays(limit - 1), &value, options, &error)) << error;
            }
            // With a limit of 10, 9 arrays put the number at depth 10 and 10 objects reach depth
            // 10, so both are read. Below, 10 arrays put the number at depth 11 and 11 objects
            // reach depth 11, and both are refused.
            EXPECT_TRUE(JsonText::Read(NestedObjects(limit), &value, options, &error)) << error;
            // Set to true first, so the check for false holds only if the read really returned
            // false.
            bool ok = true;
            EXPECT_NO_THROW(ok = JsonText::Read(NestedArrays(limit), &value, options, &error));
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find("nested deeper than " + std::to_string(limit)), std::string::npos) << error;
            EXPECT_NO_THROW(ok = JsonText::Read(NestedObjects(limit + 1), &value, options, &error));
            EXPECT_FALSE(ok);
        }
    }
}

TEST(JsonTextTest, DefaultDepthLimitAndFarDeeperInput) {
    vtl::Json::Value value;
    const int limit = JsonReadOptions::kDefaultDepthLimit;
    EXPECT_TRUE(JsonText::Read(NestedObjects(limit), &value, JsonReadOptions::Standard()));
    EXPECT_FALSE(JsonText::Read(NestedObjects(limit + 1), &value, JsonReadOptions::Standard()));
    // JsonCpp's reader goes one call deeper for each bracket, so the limit must stop it long
    // before the end of this text.
    EXPECT_FALSE(JsonText::Read(std::string(100000, '['), &value, JsonReadOptions::Lenient()));
}

// A failed read leaves the target as it was; the reader of that thread still works after
// it threw inside.
TEST(JsonTextTest, FailureLeavesTargetAndReaderUsable) {
    vtl::Json::Value value(vtl::Json::objectValue);
    value["kept"] = 7;
    const JsonReadOptions options = JsonReadOptions::Standard(8);
    // Three different failures: nesting beyond the limit of 8, text that ends too early, and text
    // after the value.
    for (const std::string& bad : {NestedArrays(20), std::string("[1, 2"), std::string("[1] x")}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(JsonText::Read(bad, &value, options, &error));
        EXPECT_FALSE(error.empty());
        // JsonCpp spreads its own messages over several lines; the text given here has to be a
        // single one.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        ASSERT_TRUE(value.isObject());
        EXPECT_EQ(value["kept"].asInt(), 7);
    }
    // The number sits at depth 3, well inside the limit, so success shows that the failures above
    // left nothing behind.
    ASSERT_TRUE(JsonText::Read("[[3]]", &value, options));
    EXPECT_EQ(value[0][0].asInt(), 3);
}

TEST(JsonTextTest, ErrorTextNamesThePlace) {
    vtl::Json::Value value;
    std::string error;
    ASSERT_FALSE(JsonText::Read("{\"a\":1,\n\"b\" 2}", &value, JsonReadOptions::Standard(), &error));
    EXPECT_NE(error.find("Line 2"), std::string::npos) << error;
}

TEST(JsonTextTest, MissingTextOrTarget) {
    vtl::Json::Value value;
    std::string error;
    // Null text is refused for length 0 and for length 5 alike, and a null target is refused too.
    EXPECT_FALSE(JsonText::Read(nullptr, 0, &value, JsonReadOptions::Lenient(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(JsonText::Read(nullptr, 5, &value, JsonReadOptions::Lenient(), &error));
    EXPECT_FALSE(JsonText::Read("{}", nullptr, JsonReadOptions::Lenient(), &error));
    // Only the given bytes are read, not up to a terminator.
    const char text[] = "[1]garbage";
    // Strict refuses text after the value, so this succeeds only if reading ends after the 3 given
    // bytes.
    ASSERT_TRUE(JsonText::Read(text, 3, &value, JsonReadOptions::Strict()));
    EXPECT_EQ(value[0].asInt(), 1);
}

TEST(JsonTextTest, ReadsStreams) {
    vtl::Json::Value value;
    std::istringstream good("{\"a\": [1, 2]}\n");
    ASSERT_TRUE(JsonText::Read(good, &value, JsonReadOptions::Standard()));
    EXPECT_EQ(value["a"][1].asInt(), 2);
    std::istringstream bad("{\"a\": [1, 2]");
    std::string error;
    EXPECT_FALSE(JsonText::Read(bad, &value, JsonReadOptions::Standard(), &error));
    EXPECT_FALSE(error.empty());
}

TEST(JsonTextTest, WriteCompact) {
    vtl::Json::Value value(vtl::Json::objectValue);
    value["name"] = "caf\xc3\xa9";
    value["list"].append(1);
    value["list"].append("q\"x\n");
    value["empty"] = vtl::Json::Value(vtl::Json::objectValue);
    // Members come out sorted by key, not in the order they were added, with no blanks and no
    // newline at the end.
    EXPECT_EQ(JsonText::WriteCompact(value),
              "{\"empty\":{},\"list\":[1,\"q\\\"x\\n\"],\"name\":\"caf\xc3\xa9\"}");
    EXPECT_EQ(JsonText::WriteCompact(value, true),
              "{\"empty\":{},\"list\":[1,\"q\\\"x\\n\"],\"name\":\"caf\\u00e9\"}");
    // Both forms must give back an equal value, even under the strictest set.
    for (bool escape : {false, true}) {
        vtl::Json::Value back;
        ASSERT_TRUE(JsonText::Read(JsonText::WriteCompact(value, escape), &back, JsonReadOptions::Strict()));
        EXPECT_EQ(back, value);
    }
    EXPECT_EQ(JsonText::WriteCompact(vtl::Json::Value()), "null");
    // The thread's stream serves the next text whole, after a large one too.
    const vtl::Json::Value large(std::string(100 * 1024, 'x'));
    // 102400 letters plus the two quotes.
    EXPECT_EQ(JsonText::WriteCompact(large).size(), 100u * 1024 + 2);
    EXPECT_EQ(JsonText::WriteCompact(vtl::Json::Value(7)), "7");
}

// Threads read and write at once, each with readers of its own.
TEST(JsonTextTest, ConcurrentUse) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    // The threads only count what went wrong, and the main thread checks the sum after joining
    // them.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < kRounds; ++i) {
                vtl::Json::Value in(vtl::Json::objectValue);
                in["t"] = t;
                in["i"] = i;
                const std::string text = JsonText::WriteCompact(in, (i & 1) != 0);
                // Every third round uses Strict with a limit of 4 and the others Standard with 4 +
                // t, from 4 to 9, so a thread keeps switching between option sets while its
                // neighbours use other limits. The object written above is only two levels deep
                // and fits them all.
                const JsonReadOptions options =
                    (i % 3 == 0) ? JsonReadOptions::Strict(4) : JsonReadOptions::Standard(4 + t);
                vtl::Json::Value out;
                if (!JsonText::Read(text, &out, options) || out != in) {
                    ++wrong;
                }
                // The number sits at depth 11 + t, beyond both 4 and 4 + t, so here a successful
                // read is the error.
                if (JsonText::Read(NestedArrays(10 + t), &out, options)) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}
