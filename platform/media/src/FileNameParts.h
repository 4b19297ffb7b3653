#pragma once
// The parts of a file's path the writers of files in a person's folder work with, and the
// errors that mean the disk (or the person's quota) is full. Pure functions; any thread.
#include <cerrno>
#include <string>

namespace zrsdk {

inline bool NoSpaceError(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// The folder part of `path` ("." when it names none).
inline std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The last part of `path`, the name in its folder.
inline std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace zrsdk
