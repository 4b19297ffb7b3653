#pragma once
// Whether a process itself listens on a TCP port of 127.0.0.1: a server started on a port given
// to it is ready once the listening socket there is one of its own, not as soon as the port
// accepts a connection (another program may hold the port; the server then ends with "Address
// already in use", and a client sent there would reach that other program).
// ListeningSocketInodes is pure (the text of /proc/net/tcp); LoopbackListenerOwnedBy reads /proc.
// Header only; any thread.
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

// The inodes of the sockets that listen on the port of 127.0.0.1 or of every address, read from
// the text of /proc/net/tcp ("sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...").
inline std::set<std::string> ListeningSocketInodes(const std::string& procNetTcp, int port) {
    char loopback[16];
    char any[16];
    std::snprintf(loopback, sizeof loopback, "0100007F:%04X", static_cast<unsigned>(port));
    std::snprintf(any, sizeof any, "00000000:%04X", static_cast<unsigned>(port));
    std::set<std::string> inodes;
    std::istringstream lines(procNetTcp);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
              inode)) {
            continue;
        }
        if (state == "0A" && (local == loopback || local == any) && inode != "0") {
            inodes.insert(inode);
        }
    }
    return inodes;
}

// True when one of the process's open files is a socket listening on the port (IPv4).
inline bool LoopbackListenerOwnedBy(pid_t pid, int port) {
    std::ifstream tcp("/proc/net/tcp");
    std::ostringstream text;
    text << tcp.rdbuf();
    const std::set<std::string> inodes = ListeningSocketInodes(text.str(), port);
    if (inodes.empty()) {
        return false;
    }
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool owned = false;
    while (!owned) {
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            break;
        }
        char target[64] = {};
        const std::string link = folder + "/" + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 9 && std::string(target, 8) == "socket:[" && target[n - 1] == ']') {
            owned = inodes.count(std::string(target + 8, static_cast<size_t>(n - 9))) > 0;
        }
    }
    closedir(dir);
    return owned;
}
