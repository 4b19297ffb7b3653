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
