// Helper of the crash report test: installs the program's crash handler for the folder given
// as the first argument, prints "ready", then dies in the way the second argument names.
#include "DebugTool/MiniDumpHelper.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct Base {
    Base();
    virtual ~Base() = default;
    virtual int Run() = 0;
};

// Out of line and not inlined, so the call goes through the object's table while it is still
// being built: the C++ runtime reports a pure virtual call.
__attribute__((noinline)) int CallRun(Base* object)
{
    return object->Run();
}

Base::Base()
{
    CallRun(this);
}

struct Derived : Base {
    int Run() override { return 1; }
};

__attribute__((noinline, no_sanitize("address", "undefined"))) void BadWrite()
{
    volatile int* volatile address = reinterpret_cast<int*>(0x10);
    *address = 1;
}

// Each frame keeps a buffer alive across the call, so the recursion can't be turned into a loop.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

__attribute__((noinline, no_sanitize("undefined"))) int Divide(int a, int b)
{
    return a / b;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    if (MiniDumpHelper::Instance()->Install("veskPro.dmp", QString::fromUtf8(argv[1])) != 0)
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    const char* mode = argv[2];
    if (strcmp(mode, "segv") == 0) {
        BadWrite();
    } else if (strcmp(mode, "segv-thread") == 0) {
        std::thread([] { BadWrite(); }).join();
    } else if (strcmp(mode, "stack") == 0) {
        std::printf("%d\n", Recurse(0));
    } else if (strcmp(mode, "abort") == 0) {
        abort();
    } else if (strcmp(mode, "purevirtual") == 0) {
        Derived object;
        std::printf("%d\n", object.Run());
    } else if (strcmp(mode, "fpe") == 0) {
        // Both operands unknown to the compiler, so it must divide (1 / x has a cheaper form).
        volatile int dividend = 7, zero = 0;
        std::printf("%d\n", Divide(dividend, zero));
    } else if (strcmp(mode, "ill") == 0) {
        __builtin_trap();
    } else if (strcmp(mode, "report") == 0) {
        // A report on request: the process goes on.
        MiniDumpHelper::Instance()->DoMiniDump();
        return 0;
    }
    return 4;
}
