#include "Common/RandomText.h"

#include <atomic>
#include <cstdio>

#include "desktop/RandomSource.h"

namespace {

std::atomic<desktop::RandomSource*> g_source{nullptr};

desktop::RandomSource& Source()
{
    static desktop::RandomSource system;
    desktop::RandomSource* installed = g_source.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : system;
}

// 62 * 4: bytes below it map evenly onto the alphabet.
constexpr unsigned kAcceptBelow = 248;
constexpr int kMaxEmptyDraws = 8;

}  // namespace

const char kRandomAlphabet[63] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";

desktop::RandomSource* SetRandomSource(desktop::RandomSource* source)
{
    return g_source.exchange(source, std::memory_order_acq_rel);
}

int FillRandomBytes(void* buffer, int length)
{
    if (buffer == nullptr || length <= 0) {
        return 0;
    }
    return Source().Fill(buffer, static_cast<size_t>(length)) ? length : 0;
}

bool FillRandomAlnum(char* out, int length)
{
    if (out == nullptr || length <= 0) {
        return false;
    }
    unsigned char pool[64];
    int written = 0;
    int emptyDraws = 0;
    while (written < length) {
        const int missing = length - written;
        const int n = missing < int(sizeof pool) ? missing : int(sizeof pool);
        // A byte is unusable once in 32 draws: eight draws in a row without one usable byte
        // (at most once in 2^40 for a working source) mean the source is broken.
        if (FillRandomBytes(pool, n) < 1 || emptyDraws == kMaxEmptyDraws) {
            std::fputs("Failed to readFromSystem\n", stdout);
            return false;
        }
        const int before = written;
        for (int i = 0; i < n && written < length; ++i) {
            if (pool[i] < kAcceptBelow) {
                out[written++] = kRandomAlphabet[pool[i] % 62];
            }
        }
        emptyDraws = (written == before) ? emptyDraws + 1 : 0;
    }
    return true;
}
