#pragma once
// OutputFile: the file the driver's output goes to (--out), a name the person chooses (often in a
// shared folder such as /tmp). The driver appends to it: a driver started again after an update
// or a sign-out goes on in the file the first one made. So the name is opened without following
// a link, and what it opens must be a plain file of this user with no other name; a link, a hard
// link, another user's file or a folder at the name is left as it is and refused with the reason.
// Threads: the driver's main thread, before any other.
#include <string>

namespace OutputFile {

// Opens `path` for appending (made 0600 when missing) and returns its descriptor, or -1 with *why.
int OpenForAppending(const std::string& path, std::string* why);

}  // namespace OutputFile
