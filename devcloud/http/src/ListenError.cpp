/*
 * Builds the message for a failed listen from the address and the errno value.
 */
#include "ListenError.h"

#include <cerrno>
#include <cstring>

namespace devcloud {
namespace http {

std::string ListenError(const std::string& host, int port, int error, const std::string& who) {
    const std::string portText = std::to_string(port);
    std::string text = "cannot listen on " + host + (port == 0 ? "" : ":" + portText);
    // With port 0 there is no given port to name as taken, so the system's error text is used.
    if (error == EADDRINUSE && port != 0)
        return text + ": port " + portText + " is taken by another program; " + who + " needs a free one";
    if (error != 0)
        text += std::string(": ") + std::strerror(error);
    return text;
}

}  // namespace http
}  // namespace devcloud
