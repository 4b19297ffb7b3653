#pragma once
// Random bytes from the operating system (getrandom(2)). Any thread.
// Virtual so that tests can substitute a source that fails or repeats itself.
#include <cstddef>

namespace desktop {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Fills n bytes at buf with random bytes; true when all n were written. On false the
    // content of buf is unspecified and must not be used.
    virtual bool Fill(void* buf, size_t n);
};

}  // namespace desktop
