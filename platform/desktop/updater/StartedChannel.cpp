/*
 * The program's side of the start channel: one descriptor, held in s_fd, passes from Adopt to
 * Tell. Adopt checks what the environment names and stores it only when every check has passed;
 * Tell sends the message, closes the descriptor and sets s_fd back to -1. There is no lock around
 * s_fd, so the calls belong on one thread.
 */
#include "StartedChannel.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updater {

int StartedChannel::s_fd = -1;

namespace {

// A decimal descriptor number in [3, INT_MAX]: the standard streams are never a channel.
bool ParseDescriptor(const char* text, int* fd)
{
    // strtol would skip leading blanks and take a sign, so " 3" and "+3" are turned away here.
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // "3x" fails on the character left over, "2" on the lower limit, and a number too large for
    // long on errno, which is why errno is cleared first.
    if (errno != 0 || *end != '\0' || value < 3 || value > INT_MAX) {
        return false;
    }
    *fd = static_cast<int>(value);
    return true;
}

}  // namespace

StartedChannel::Adoption StartedChannel::Adopt(std::string* why)
{
    const char* value = std::getenv(kStartedChannelVariable);
    if (value == nullptr) {
        return Adoption::kNone;
    }
    // Copied before the variable is removed, since the pointer from getenv need not outlive that.
    const std::string text = value;
    // Not passed on, whatever it names.
    unsetenv(kStartedChannelVariable);
    int fd = -1;
    if (!ParseDescriptor(text.c_str(), &fd)) {
        *why = std::string(kStartedChannelVariable) + " is no descriptor number of 3 or more: \"" +
               text.substr(0, 32) + "\"";
        return Adoption::kRefused;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        *why = "descriptor " + std::to_string(fd) + " is not open: " + std::strerror(errno);
        return Adoption::kRefused;
    }
    // Tell uses send, which works on sockets only.
    if (!S_ISSOCK(st.st_mode)) {
        *why = "descriptor " + std::to_string(fd) + " is no socket";
        return Adoption::kRefused;
    }
    const int flags = fcntl(fd, F_GETFD);
    if (flags < 0 || fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) {
        *why = "descriptor " + std::to_string(fd) + " cannot be kept from child processes: " + std::strerror(errno);
        return Adoption::kRefused;
    }
    s_fd = fd;
    return Adoption::kTaken;
}

bool StartedChannel::Pending()
{
    return s_fd >= 0;
}

bool StartedChannel::Tell(std::string* why)
{
    if (s_fd < 0) {
        why->clear();
        return false;
    }
    size_t done = 0;
    // A stream socket may take part of the message, so the rest is sent from where it stopped.
    while (done < kStartedMessageLength) {
        // No SIGPIPE when the helper has gone: the program goes on.
        const ssize_t n = send(s_fd, kStartedMessage + done, kStartedMessageLength - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *why = std::string("the message could not be sent: ") + (n < 0 ? std::strerror(errno) : "nothing sent");
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Reached after a failure too, so there is one attempt only: Pending is false from here on.
    close(s_fd);
    s_fd = -1;
    return done == kStartedMessageLength;
}

}  // namespace updater
