#pragma once
// Reading a small file whole (a key, a report), refusing one larger than the caller's bound.
// Plain C++; any thread.
#include <cstddef>
#include <string>

namespace updater {

// The file's bytes into *text; false when it cannot be opened or holds more than maxBytes.
// Links are followed unless noFollow.
bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string* text, bool noFollow = false);

}  // namespace updater
