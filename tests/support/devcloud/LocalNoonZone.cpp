#include "LocalNoonZone.h"

namespace devcloudtest {

std::string LocalNoonZone(std::time_t moment) {
    std::tm utc{};
    gmtime_r(&moment, &utc);
    // A POSIX offset counts hours west of Greenwich: local = UTC - offset, so the offset is
    // the UTC hour less twelve (-12 to 11).
    const int offset = utc.tm_hour - 12;
    return "TST" + std::string(offset >= 0 ? "+" : "") + std::to_string(offset);
}

}  // namespace devcloudtest
