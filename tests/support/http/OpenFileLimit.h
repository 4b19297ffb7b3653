#pragma once
// EnoughDescriptors: room for the many connections a test holds at once. Header only; the
// test's main thread, before it opens them.
#include <sys/resource.h>

// The soft limit on this process's open files raised to `wanted` (at most the hard limit);
// false when the hard limit is lower.
inline bool EnoughDescriptors(rlim_t wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= wanted)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}
