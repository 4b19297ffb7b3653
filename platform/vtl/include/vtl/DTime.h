#pragma once
#include <cstdint>

namespace vtl {

class DTime {
public:
    static int64_t Now();  // wall-clock milliseconds since 1970-01-01 UTC
};

}  // namespace vtl
