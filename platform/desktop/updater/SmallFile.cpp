/*
 * Reads a file in pieces of up to 1024 bytes, holding the bound against the bytes really read, so
 * a file that grows meanwhile cannot exceed it.
 */
#include "SmallFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace updater {

bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string* text, bool noFollow) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0) {
        return false;
    }
    std::string bytes;
    char buffer[1024];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
        }
        if (n <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
        // With maxBytes 4096, a file of 4096 bytes passes and one of 4097 fails.
        if (bytes.size() > maxBytes) {
            ok = false;
            break;
        }
    }
    close(fd);
    // On failure *text keeps what the caller had in it.
    if (ok) {
        *text = bytes;
    }
    return ok;
}

}  // namespace updater
