/*
 * Opens the output by name first and judges it afterwards through the descriptor, so the checks
 * hold for the very file that was opened, whatever happens to the name in between. A failed check
 * closes the descriptor before the reason is handed back, so the caller gets either a usable
 * descriptor or -1 with nothing left open.
 */
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace OutputFile {

int OpenForAppending(const std::string& path, std::string* why)
{
    int fd = -1;
    do {
        // O_NONBLOCK keeps the open from hanging when a FIFO without a reader stands at the name:
        // it then fails with ENXIO.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *why = errno == ELOOP ? "a link stands at " + path + ", left as it is"
                              : "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    std::string refusal;
    if (::fstat(fd, &st) != 0)
        refusal = "cannot look at " + path + ": " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        refusal = "something that is not a file stands at " + path + ", left as it is";
    else if (st.st_uid != ::geteuid())
        refusal = "another user's file stands at " + path + ", left as it is";
    else if (st.st_nlink != 1)
        refusal = "a file with another name elsewhere stands at " + path + ", left as it is";
    if (!refusal.empty()) {
        ::close(fd);
        *why = refusal;
        return -1;
    }
    // Blocking again: the output is written whole.
    ::fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}

}  // namespace OutputFile
