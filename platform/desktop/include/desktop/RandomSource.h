#pragma once
// Random bytes from the kernel's generator (getrandom(2)). Any thread; the object holds no
// state, so one instance may serve every thread. Virtual so that tests substitute a source that
// answers fixed bytes or fails (RandomSourceDouble in platform/desktop/doubles).
#include <cstddef>

namespace desktop {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Fills `n` bytes at `buf` with random bytes; true when all `n` were filled. False when the
    // kernel refuses (the buffer's content is then unspecified and must not be used) or when
    // `buf` is null and `n` is not 0. Zero bytes always succeed.
    virtual bool Fill(void* buf, size_t n);
};

}  // namespace desktop
