#pragma once
// DayEdgeWait: how long a test that keeps the zone it names must wait before it starts, so that
// its run never meets the zone's midnight: within edgeSeconds before a local midnight, or
// within edgeSeconds after one, it waits until edgeSeconds of the new day have passed (its
// "today" then stays one day for its whole run, and devcloud's day filled up to "now" is not
// quite empty). 0 elsewhere. Days of 23 or 25 hours count as they are (the zone's rules, as
// set when called).
// A pure function of the moment and the process's zone; any thread.
#include <ctime>

namespace devcloudtest {

int DayEdgeWait(std::time_t moment, int edgeSeconds);

}  // namespace devcloudtest
