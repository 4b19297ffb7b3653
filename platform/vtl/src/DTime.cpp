/*
 * Reads the wall clock in milliseconds, so values can go backwards.
 */
#include "vtl/DTime.h"

#include <chrono>

namespace vtl {

int64_t DTime::Now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace vtl
