// devcloud's demo clock: the machine's clock moved by an offset the control API sets within ten
// years either way, and what it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ApiRouter.h"
#include "DemoClock.h"
#include "vtl/JsonText.h"

namespace devcloud {
namespace {

// Drives DemoClock through Handle, as the control API would, and through its direct setters and
// getters. A lambda that returns this constant replaces the machine's clock, so changes in NowMs
// come from the offset alone. The offset lives in the clock object, so a POST shows in later GETs
// and readings.
constexpr int64_t kMachineMs = 1797465600000;  // 2026-12-17 00:00:00 UTC

// Gives INT64_MIN for an answer that is no JSON or whose "ok" is not true. It lies far outside the
// accepted offsets, so a failed answer cannot match an expected one.
int64_t OffsetOf(const HttpAnswer& answer) {
    vtl::Json::Value v;
    if (!vtl::JsonText::Read(answer.body, &v, vtl::JsonReadOptions::Strict(10)) || !v["ok"].asBool()) {
        return INT64_MIN;
    }
    return v["offsetMs"].asInt64();
}

TEST(DemoClockTest, ReadsTheMachinesClockMovedByItsOffset) {
    DemoClock clock([] { return kMachineMs; });
    EXPECT_EQ(clock.NowMs(), kMachineMs);
    EXPECT_EQ(OffsetOf(clock.Handle("GET", "")), 0);
    const HttpAnswer set = clock.Handle("POST", "{\"offsetMs\": -3600000}");
    EXPECT_EQ(set.status, 200);
    EXPECT_EQ(OffsetOf(set), -3600000);
    EXPECT_EQ(clock.NowMs(), kMachineMs - 3600000);
    // At shifts a given machine time by the current offset, here to -3595000; results below zero
    // are not clamped.
    EXPECT_EQ(clock.At(5000), 5000 - 3600000);
    EXPECT_EQ(OffsetOf(clock.Handle("GET", "")), -3600000);
    EXPECT_EQ(clock.Handle("POST", "{\"offsetMs\": 0}").status, 200);
    EXPECT_EQ(clock.NowMs(), kMachineMs);
}

TEST(DemoClockTest, OffsetsUpToTenYearsEitherWayAndNothingElse) {
    const std::string max = std::to_string(DemoClock::kMaxOffsetMs);
    const std::string beyond = std::to_string(DemoClock::kMaxOffsetMs + 1);
    struct Case {
        const char* method;
        std::string body;
        int status;
    };
    // The limit itself is accepted with either sign and one millisecond more is refused. The
    // twenty nines exceed an int64_t, and a fraction or a quoted number does not count as an
    // offset.
    const Case cases[] = {
        {"POST", "{\"offsetMs\": " + max + "}", 200},
        {"POST", "{\"offsetMs\": -" + max + "}", 200},
        {"POST", "{\"offsetMs\": " + beyond + "}", 400},
        {"POST", "{\"offsetMs\": -" + beyond + "}", 400},
        {"POST", "{\"offsetMs\": 99999999999999999999}", 400},
        {"POST", "{\"offsetMs\": 1.5}", 400},
        {"POST", "{\"offsetMs\": \"60000\"}", 400},
        {"POST", "{}", 400},
        {"POST", "[60000]", 400},
        {"POST", "not json", 400},
        {"DELETE", "", 405},
    };
    for (const Case& c : cases) {
        DemoClock clock([] { return kMachineMs; });
        // Starting from 123 and not 0 tells a refusal that leaves the offset alone from one that
        // resets it.
        ASSERT_TRUE(clock.SetOffsetMs(123));
        const HttpAnswer answer = clock.Handle(c.method, c.body);
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.body;
        if (c.status != 200) {
            EXPECT_EQ(clock.OffsetMs(), 123) << c.body;  // a refused offset changes nothing
        } else {
            EXPECT_EQ(std::to_string(clock.OffsetMs() < 0 ? -clock.OffsetMs() : clock.OffsetMs()), max);
        }
    }
    DemoClock clock([] { return kMachineMs; });
    EXPECT_TRUE(clock.SetOffsetMs(DemoClock::kMaxOffsetMs));
    EXPECT_FALSE(clock.SetOffsetMs(-DemoClock::kMaxOffsetMs - 1));
    EXPECT_EQ(clock.OffsetMs(), DemoClock::kMaxOffsetMs);
}

}  // namespace
}  // namespace devcloud
