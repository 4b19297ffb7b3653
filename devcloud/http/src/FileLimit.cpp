#include "FileLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace devcloud {
namespace http {

size_t FileLimit::Raise() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return Soft();
}

size_t FileLimit::Soft() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return static_cast<size_t>(1) << 20;
    return static_cast<size_t>(limit.rlim_cur);
}

size_t FileLimit::ListenerShare() {
    const size_t soft = Soft();
    return std::max<size_t>(16, soft > kReserve ? (soft - kReserve) / kListeners : 0);
}

}  // namespace http
}  // namespace devcloud
