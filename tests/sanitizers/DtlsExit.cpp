// dtls_exit MODULE [leak]: makes certain what happens at random in the program's processes.
// Threads take their block of MODULE's thread-local data until one block starts 16 bytes past
// a page boundary; that thread stays alive, and the program exits. Under the sanitizer runtime's
// interception of __tls_get_addr (ASAN_OPTIONS=intercept_tls_get_addr=1) LeakSanitizer then
// scans a range made of the two words before that block and its tracer dies ("LeakSanitizer has
// encountered a fatal error"). With "leak" one allocation is lost first, which must be reported.
// Status 0 after a quiet exit; 2 when the module does not load or no block lands there.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int kMostThreads = 100000;
constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kOldHeaderSize = 16;  // where the runtime looks for an old glibc's header

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dtls_exit MODULE [leak]\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    auto blockOfThisThread =
        module != nullptr ? reinterpret_cast<char* (*)()>(dlsym(module, "BlockOfThisThread")) : nullptr;
    int answers[2];
    if (blockOfThisThread == nullptr || pipe(answers) != 0) {
        std::fprintf(stderr, "dtls_exit: %s\n", module == nullptr ? dlerror() : "no BlockOfThisThread");
        return 2;
    }
    bool found = false;
    int threads = 0;
    while (!found && threads++ < kMostThreads) {
        std::thread t([&] {
            const char there = reinterpret_cast<uintptr_t>(blockOfThisThread()) % kPage == kOldHeaderSize;
            if (write(answers[1], &there, 1) != 1 || !there) {
                return;  // the block goes back to the heap with the thread
            }
            for (;;) {
                pause();  // alive at exit
            }
        });
        char there = 0;
        if (read(answers[0], &there, 1) != 1) {
            return 2;
        }
        found = there != 0;
        found ? t.detach() : t.join();
    }
    if (!found) {
        std::fprintf(stderr, "dtls_exit: no block 16 bytes past a page boundary in %d threads\n",
                     kMostThreads);
        return 2;
    }
    if (argc > 2 && std::strcmp(argv[2], "leak") == 0) {
        // Lost on a thread that ends: nothing left anywhere points to it.
        std::thread([] {
            void* volatile lost = std::malloc(100);
            static_cast<void>(lost);
        }).join();
    }
    std::printf("dtls_exit: the block of thread %d starts 16 bytes past a page boundary\n", threads);
    return 0;
}
