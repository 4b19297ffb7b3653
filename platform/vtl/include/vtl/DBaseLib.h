#pragma once

namespace vtl {

class DBaseLib {
public:
    // Main thread, once at start and once at end. Init's name may be null.
    static int Init(const char* name);
    static int Uninit();
};

}  // namespace vtl
