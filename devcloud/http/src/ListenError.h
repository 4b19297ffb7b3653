#pragma once
// ListenError: what a server of devcloud says when it cannot listen on its port. A port another
// program holds (EADDRINUSE) is named as such, the way the scripts name the broker's:
//   "cannot listen on 127.0.0.1:8080: port 8080 is taken by another program; devcloud needs a free one"
// A pure function; any thread.
#include <string>

namespace devcloud {
namespace http {

// host and port: where the server was to listen (port 0: any free port); error: the errno of
// the failure (0 when unknown); who: the server that needs the port ("devcloud").
std::string ListenError(const std::string& host, int port, int error, const std::string& who);

}  // namespace http
}  // namespace devcloud
