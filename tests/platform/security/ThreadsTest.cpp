// The crypto functions keep no state: several threads may use them at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ZRSecurity.h"

namespace {

// Each thread has its own key and each round its own clear text, so data leaking from one thread's
// call into another's shows up as a failed or wrong decryption.
TEST(ZRSecurityThreads, ConcurrentRoundTripsAllSucceed) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            const std::string key = "key of thread " + std::to_string(t);
            for (int i = 0; i < 100; ++i) {
                const std::string clear = "secret " + std::to_string(t) + "/" + std::to_string(i);
                // Alternating the IV lets the CBC and GCM forms run side by side.
                const char* iv = (i % 2 == 0) ? "iv text of tests" : nullptr;
                const std::string text =
                    ZRSecurity::AesEncrypt(clear.data(), static_cast<int>(clear.size()), key.c_str(), iv);
                std::vector<unsigned char> out(text.size());
                int outLen = static_cast<int>(out.size());
                // The order of the conditions matters: outLen is used as a length only after kOk.
                if (ZRSecurity::AesDecrypt(text.data(), static_cast<int>(text.size()), key.c_str(), iv,
                                           out.data(), &outLen) != ZRSecurity::kOk ||
                    std::string(out.begin(), out.begin() + outLen) != clear ||
                    ZRSecurity::Md5Digest(clear.data(), static_cast<int>(clear.size())).size() != 32) {
                    // Counted atomically here and judged once, after all threads have been joined.
                    ++failures;
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
