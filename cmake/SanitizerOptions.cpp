// Linked into every program of the ASan build (Sanitizers.cmake): the sanitizer runtime's
// defaults for this project. ASAN_OPTIONS may still set each of them.
//
// intercept_tls_get_addr=0: the runtime of clang 14 (up to LLVM 16) takes a thread's dynamic TLS
// block (a module loaded with dlopen, allocated by the dynamic loader with malloc) that happens
// to start 16 bytes past a page boundary for a block of a glibc older than 2.25, and reads the
// two words before it as that block's start and size. At exit LeakSanitizer scans that range for
// each thread still alive, and its tracer dies of SIGSEGV or scans for minutes: "LeakSanitizer
// has encountered a fatal error", at random, with no leak (tests/sanitizers shows it). Without
// the interception leaks are found as before: the blocks are heap memory the threads' own
// descriptors point to.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

// Mesa's software GL driver (loaded by the X platform's GLX library when a program first makes
// a window on an X server) allocates a block once, under pthread_once, and keeps it in its own
// static data. The GLX library unloads the driver when the display closes at exit; LeakSanitizer
// then finds the block unreferenced and reports it from an "<unknown module>", where no
// suppression can name it. In this build a graphics driver module (any library from a "/dri/"
// folder) stays loaded once opened, so what it keeps stays reachable; every other module is
// unloaded through the runtime's own dlclose as usual.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" int __interceptor_dlclose(void* handle);

extern "C" int dlclose(void* handle) {
    struct link_map* module = nullptr;
    // The C library declares the handle never null; a caller that passes null anyway gets the
    // runtime's own answer, not a crash in dlinfo.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wtautological-pointer-compare"
    const bool given = handle != nullptr;
#pragma clang diagnostic pop
    if (given && dlinfo(handle, RTLD_DI_LINKMAP, &module) == 0 && module != nullptr &&
        module->l_name != nullptr && std::strstr(module->l_name, "/dri/") != nullptr) {
        return 0;
    }
    return __interceptor_dlclose(handle);
}
