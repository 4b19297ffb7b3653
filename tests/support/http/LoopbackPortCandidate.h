#pragma once
// LoopbackPortCandidate: a TCP port on 127.0.0.1 to start a test's server on when the server
// must be given its port, and keep it across its restarts (devcloud, the broker). Nothing is
// bound here, so nothing is chosen by binding and releasing: the port is picked at random
// outside the kernel's range for the ports of outgoing connections
// (/proc/sys/net/ipv4/ip_local_port_range), where no connection any program opens can take it,
// neither before the server binds it nor while the server is down for a restart. Another
// server may hold it all the same: the starter then tries another candidate.
// Header only; any thread.
#include <algorithm>
#include <fstream>
#include <mutex>
#include <random>

inline int LoopbackPortCandidate() {
    int low = 32768;
    int high = 60999;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int readLow = 0;
    int readHigh = 0;
    if (range >> readLow >> readHigh && readLow > 0 && readHigh >= readLow && readHigh <= 65535) {
        low = readLow;
        high = readHigh;
    }
    constexpr int kFirst = 10000;  // below: the ports of well-known services
    const int below = std::max(0, low - kFirst);
    const int above = std::max(0, 65535 - high);
    static std::mutex lock;
    static std::mt19937 random{std::random_device{}()};
    std::lock_guard<std::mutex> hold(lock);
    if (below + above == 0) {  // the kernel takes every port for its own: any of them
        return std::uniform_int_distribution<int>(1024, 65535)(random);
    }
    const int n = std::uniform_int_distribution<int>(0, below + above - 1)(random);
    return n < below ? kFirst + n : high + 1 + (n - below);
}
