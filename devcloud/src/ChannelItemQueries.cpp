/*
 * Turns the texts of a list or month request into numbers that item look-ups can use.
 * ParseListWindow reads both times through ParseCloudTime and then the cursor through
 * ParseListCursor, stopping at the first that fails. MonthBitmap leaves the question of which days
 * hold items to its callback.
 */
#include "ChannelItemQueries.h"

#include <limits>

#include "CloudTime.h"
#include "DecimalDigits.h"
#include "DevCloudCodes.h"

namespace devcloud {

std::string MediaBaseOf(const ServiceAddress& self) {
    return "http://" + self.host + ":" + std::to_string(self.httpPort);
}

bool ParseListCursor(const std::string& text, int64_t* beforeId) {
    if (text.empty() || text == "-1") {
        *beforeId = std::numeric_limits<int64_t>::max();
        return true;
    }
    // Eighteen digits stay below the int64_t maximum of about 9.2e18, so an accepted id cannot
    // overflow.
    return ParseDecimalDigits(text, 18, beforeId);
}

int64_t LastItemSecond(int64_t nowMs) {
    return LocalCalendarSeconds(nowMs);
}

ApiResult MonthBitmap(const vtl::Json::Value& body, const std::function<bool(int64_t day)>& dayHasItems) {
    const int year = body["year"].asInt();
    const int month = body["month"].asInt();
    if (year < 1970 || year > 9999 || month < 1 || month > 12) {
        return ApiFailure(kCodeBadParameter, "bad parameter: year or month");
    }
    std::string bitmap;
    // The first character stands for day 1, so February 2024 gives 29 characters and February 2023
    // gives 28.
    for (int d = 1; d <= DaysInMonth(year, month); ++d) {
        bitmap += dayHasItems(DaysFromCivil(year, month, d)) ? '1' : '0';
    }
    ApiResult r;
    r.data["bitmap"] = bitmap;
    return r;
}

bool ParseListWindow(const ApiCall& call, const std::string& cursorField, ListWindow* out,
                     ApiResult* failure) {
    if (!ParseCloudTime(call.body["beginTime"].asString(), &out->beginSec) ||
        !ParseCloudTime(call.body["endTime"].asString(), &out->endSec)) {
        *failure = ApiFailure(kCodeBadParameter, "bad parameter: times must be yyyyMMddTHHmmss");
        return false;
    }
    if (!ParseListCursor(call.body[cursorField].asString(), &out->beforeId)) {
        *failure = ApiFailure(kCodeBadParameter, "bad parameter: " + cursorField);
        return false;
    }
    // This comes after the cursor check, so a malformed cursor is refused even while the fault is
    // armed.
    if (call.repeatCursor) {
        out->beforeId = std::numeric_limits<int64_t>::max();  // injected fault: the cursor is not followed
    }
    return true;
}

}  // namespace devcloud
