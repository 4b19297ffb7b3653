#include "DayEdgeWait.h"

namespace devcloudtest {

namespace {

// The local midnight that begins the day `days` after the moment's own.
std::time_t MidnightOf(const std::tm& local, int days) {
    std::tm day{};
    day.tm_year = local.tm_year;
    day.tm_mon = local.tm_mon;
    day.tm_mday = local.tm_mday + days;
    day.tm_isdst = -1;  // whatever the zone's rules say on that day
    return std::mktime(&day);
}

}  // namespace

int DayEdgeWait(std::time_t moment, int edgeSeconds) {
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr) {
        return 0;
    }
    const std::time_t began = MidnightOf(local, 0);
    const std::time_t ends = MidnightOf(local, 1);
    if (began == static_cast<std::time_t>(-1) || ends == static_cast<std::time_t>(-1)) {
        return 0;
    }
    if (moment - began < edgeSeconds) {
        return static_cast<int>(began + edgeSeconds - moment);
    }
    if (ends - moment <= edgeSeconds) {
        return static_cast<int>(ends + edgeSeconds - moment);
    }
    return 0;
}

}  // namespace devcloudtest
