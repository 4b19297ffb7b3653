#pragma once
// FileLimit: the process's limit on open files. A server raises its soft limit to the hard one
// at start (Raise), and each listener keeps the connections it holds, served or waiting, within
// its share of what is left after a reserve (ListenerShare): the reserve is for everything else
// the process opens (files, pipes, the wake-up descriptors the media library makes, which it
// cannot do without), so that no number of connections makes the process run out of files.
// Threads: any.
#include <cstddef>

namespace devcloud {
namespace http {

class FileLimit {
public:
    // Descriptors kept for everything but connections.
    static constexpr size_t kReserve = 256;
    // Listeners a process has at most (REST HTTP and HTTPS, media HTTP, RTSP).
    static constexpr size_t kListeners = 4;

    // Raises the soft limit on open files to the hard one; the soft limit then.
    static size_t Raise();
    // The soft limit now.
    static size_t Soft();
    // The descriptors one listener may hold in connections: (Soft - kReserve) / kListeners, at
    // least 16.
    static size_t ListenerShare();
};

}  // namespace http
}  // namespace devcloud
