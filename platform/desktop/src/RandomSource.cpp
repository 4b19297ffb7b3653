#include "desktop/RandomSource.h"

#include <sys/random.h>

#include <cerrno>

namespace desktop {

bool RandomSource::Fill(void* buf, size_t n)
{
    if (buf == nullptr && n > 0) {
        return false;
    }
    unsigned char* p = static_cast<unsigned char*>(buf);
    size_t done = 0;
    while (done < n) {
        const ssize_t got = getrandom(p + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace desktop
