#pragma once
// LocalNoonZone: a fixed time zone (POSIX TZ text, no daylight saving) whose clock reads
// 12:00 to 12:59 at the given moment. devcloud makes its demo records and alarms of each day
// up to "now" on the local clock, so a test that signs in just after midnight finds today
// nearly empty; under this zone a test run meets a day with twelve hours behind it and eleven
// ahead.
// A pure function; any thread.
#include <ctime>
#include <string>

namespace devcloudtest {

std::string LocalNoonZone(std::time_t moment);

}  // namespace devcloudtest
