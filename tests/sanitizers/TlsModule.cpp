// A module with thread-local data, loaded with dlopen by dtls_exit: each thread's block of it is
// made by the dynamic loader (malloc) at the thread's first use, as for the program's plugins.
alignas(16) thread_local char tBlock[16];

extern "C" char* BlockOfThisThread() {
    return tBlock;
}
