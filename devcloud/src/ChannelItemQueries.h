#pragma once
// What the record and alarm APIs share: reading a list request's time window and cursor, the
// month bitmap answer, and the small conversions both use.
// Pure functions; any thread.
#include <cstdint>
#include <functional>
#include <string>

#include "ApiHandlers.h"

namespace devcloud {

// "http://host:port" of a service address.
std::string MediaBaseOf(const ServiceAddress& self);
// "" or "-1" -> the largest id (from the newest); a decimal id -> that id; false otherwise.
bool ParseListCursor(const std::string& text, int64_t* beforeId);
// The lastSec bound of the generators: nowMs as this machine's clock shows it, in the calendar
// frame of the times clients send and read (LocalCalendarSeconds): no record begins and no
// alarm is raised after it.
int64_t LastItemSecond(int64_t nowMs);

// The answer {"bitmap": one '0'/'1' per day of the body's "year" and "month", '1' where
// dayHasItems(day number)}, or the bad-parameter failure for a year or month out of range.
ApiResult MonthBitmap(const vtl::Json::Value& body, const std::function<bool(int64_t day)>& dayHasItems);

// The part of a list request after its page size: "beginTime", "endTime" and the cursor field.
struct ListWindow {
    int64_t beginSec = 0;
    int64_t endSec = 0;
    int64_t beforeId = 0;  // list the items older than this id
};

// Reads the window of a list call; the cursor is read from cursorField ("lastRecordId",
// "lastAlarmId"). With the "repeatCursor" fault armed the cursor is not followed (the list
// starts from the newest again). False with the bad-parameter failure when a text does not read.
bool ParseListWindow(const ApiCall& call, const std::string& cursorField, ListWindow* out,
                     ApiResult* failure);

}  // namespace devcloud
