#pragma once
// Start and end of the base library for a process.
#include <string>

namespace vtl {

class DBaseLib {
public:
    // Main thread, once at start and once at end. Init's name may be null; it is the
    // process's log name, kept until Uninit.
    static int Init(const char* name);
    static int Uninit();
    static std::string GetName();  // any thread: the name given to Init, empty for none
};

}  // namespace vtl
