#include "vtl/OwnFolder.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vtl {

namespace {

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Without the trailing slashes, which would make lstat follow a link at the name.
std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool OwnerMayBe(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

// Empty when no other user may add, remove or rename names in `folder` or in any folder above it
// (each is this user's or root's, and writable by no one else unless sticky); the reason otherwise.
std::string OthersMayChange(const std::string& folder) {
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real))
        return "the folder above it (" + folder + ") cannot be looked at: " + std::strerror(errno);
    for (std::string at = real;; at = ParentOf(at)) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0)
            return "a folder above it (" + at + ") cannot be looked at: " + std::strerror(errno);
        if (!OwnerMayBe(st.st_uid))
            return "a folder above it (" + at + ") belongs to another user";
        const bool sticky = (st.st_mode & S_ISVTX) != 0;
        const bool others = (st.st_mode & S_IWOTH) != 0;
        const bool group = (st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid();
        if ((others || group) && !sticky)
            return "other users may change a folder above it (" + at + ")";
        if (at == "/")
            return std::string();
    }
}

// Makes the folders above `folder` that are missing, 0700 each.
void MakeParents(const std::string& folder) {
    for (size_t pos = folder.find('/', 1); pos != std::string::npos; pos = folder.find('/', pos + 1)) {
        const std::string dir = folder.substr(0, pos);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return;  // the folder's own mkdir says why
    }
}

}  // namespace

OwnFolder::Outcome OwnFolder::Refuse(std::string why) {
    m_strReal.clear();
    m_strWhy = std::move(why);
    return Outcome::kRefused;
}

OwnFolder::Outcome OwnFolder::Make(const std::string& folder) {
    m_strReal.clear();
    m_strWhy.clear();
    std::string path = Trimmed(folder);
    if (path.empty())
        return Refuse("no folder is named");
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return Refuse("the folder " + path + " cannot be looked at: " + std::strerror(errno));
        MakeParents(path);
        struct stat up {};
        if (::stat(ParentOf(path).c_str(), &up) != 0 || !S_ISDIR(up.st_mode)) {
            m_strWhy = "the folder " + path + " cannot be made: the folder above it is not there";
            return Outcome::kNotFolder;
        }
        const std::string above = OthersMayChange(ParentOf(path));
        if (!above.empty())
            return Refuse("the folder " + path + " is not made: " + above);
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            m_strWhy = "the folder " + path + " cannot be made: " + std::strerror(errno);
            return Outcome::kNotFolder;
        }
        if (::lstat(path.c_str(), &st) != 0)
            return Refuse("the folder " + path + " cannot be looked at: " + std::strerror(errno));
        m_strWhy = "made";
    }
    if (S_ISLNK(st.st_mode)) {
        if (!OwnerMayBe(st.st_uid))
            return Refuse("the folder " + path + " is a link made by another user");
        const std::string above = OthersMayChange(ParentOf(path));
        if (!above.empty())
            return Refuse("the folder " + path + " is a link, and " + above);
        char real[PATH_MAX];
        if (!::realpath(path.c_str(), real)) {
            if (errno == ENOENT)
                return Refuse("the folder " + path + " is a link that leads nowhere");
            return Refuse("the folder " + path +
                          " is a link that cannot be followed: " + std::strerror(errno));
        }
        path = real;
        if (::lstat(path.c_str(), &st) != 0)
            return Refuse("the folder " + path + " cannot be looked at: " + std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode)) {
        m_strWhy = "something that is not a folder stands at " + path;
        return Outcome::kNotFolder;
    }
    if (st.st_uid != ::geteuid())
        return Refuse("the folder " + path + " belongs to another user");
    const std::string above = OthersMayChange(ParentOf(path));
    if (!above.empty())
        return Refuse("the folder " + path + " may be changed by others: " + above);
    if ((st.st_mode & 07777) != 0700) {
        if (::chmod(path.c_str(), 0700) != 0)
            return Refuse("the folder " + path + " cannot be made the user's alone: " + std::strerror(errno));
        char was[8];
        std::snprintf(was, sizeof(was), "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (m_strWhy.empty())
            m_strWhy = std::string("narrowed from ") + was + " to 0700";
    }
    m_strReal = path;
    return Outcome::kOwn;
}

}  // namespace vtl
