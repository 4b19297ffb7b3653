#include "desktop/RandomSource.h"

#include <sys/random.h>

#include <cerrno>

namespace desktop {

bool RandomSource::Fill(void* buf, size_t n)
{
    if (n == 0)
        return true;
    if (!buf)
        return false;
    auto* out = static_cast<unsigned char*>(buf);
    // getrandom may fill less than asked (large requests, or a signal); go on until done.
    while (n > 0) {
        const ssize_t got = getrandom(out, n, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace desktop
