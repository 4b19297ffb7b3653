/*
 * Makes new files inside one folder that is held open by descriptor, so that later calls act on
 * that folder even if its path is renamed or replaced meanwhile. HoldFolder() has to succeed
 * first; Make() then creates a file and remembers its device and inode numbers. Those two numbers
 * are how later questions about a name, and its removal, are tied to the file made here and not to
 * whatever now stands under the name. Refusals leave their reason in m_strWhy.
 */
#include "vtl/FreshFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vtl {

namespace {

std::string Reason(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

FreshFile::~FreshFile() {
    if (m_iFolder >= 0)
        ::close(m_iFolder);
}

// A folder held before is let go first, so after a failure no folder is held and Make() refuses to
// work.
bool FreshFile::HoldFolder(const std::string& folder) {
    if (m_iFolder >= 0)
        ::close(m_iFolder);
    // O_PATH gives a descriptor that serves only as a starting point for the *at calls;
    // O_DIRECTORY refuses anything but a folder.
    m_iFolder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_iFolder < 0) {
        m_strWhy = Reason("cannot open the file's folder", errno);
        return false;
    }
    return true;
}

// Returns an empty string when the name is free or holds a file that may be replaced: a regular
// one, with a single name, owned by the effective user. `present` tells these two cases apart.
// Otherwise the returned text is the reason for refusing.
std::string FreshFile::Occupant(const std::string& name, bool* present) const {
    struct stat there {};
    *present = ::fstatat(m_iFolder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    // ENOENT is the good case, a free name; another error means the name could not be judged, so
    // it counts as a refusal.
    if (!*present)
        return errno == ENOENT ? std::string() : Reason("cannot look at the name the file takes", errno);
    if (S_ISLNK(there.st_mode))
        return "a link stands under the name the file takes (\"" + name + "\"), left as it is";
    if (!S_ISREG(there.st_mode))
        return "something that is not a file stands under the name the file takes (\"" + name +
               "\"), left as it is";
    if (there.st_nlink != 1)
        return "a file with another name elsewhere stands under the name the file takes (\"" + name +
               "\"), left as it is";
    if (there.st_uid != ::geteuid())
        return "another user's file stands under the name the file takes (\"" + name + "\"), left as it is";
    return std::string();
}

bool FreshFile::MayTake(const std::string& name) {
    if (m_iFolder < 0) {
        m_strWhy = "no folder is held";
        return false;
    }
    bool present = false;
    const std::string occupant = Occupant(name, &present);
    if (!occupant.empty())
        m_strWhy = occupant;
    return occupant.empty();
}

bool FreshFile::IsFree(const std::string& name) {
    struct stat there {};
    if (m_iFolder >= 0 && ::fstatat(m_iFolder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return true;
    m_strWhy = m_iFolder < 0 ? "no folder is held" : "a file named \"" + name + "\" is already there, left as it is";
    return false;
}

// Returns a descriptor open for writing, which the caller must close, or -1. `flags` are added to
// the fixed ones.
int FreshFile::Make(const std::string& name, int flags, int mode) {
    m_bMade = false;
    if (m_iFolder < 0) {
        m_strWhy = "no folder is held";
        return -1;
    }
    // O_EXCL makes the kernel refuse an existing name, links included, so the file opened is
    // certain to be a new one.
    const int open = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | flags;
    int fd = ::openat(m_iFolder, name.c_str(), open, mode);
    if (fd < 0 && errno == EEXIST) {
        // A file left behind by an earlier run (its download or picture was cut off) is moved
        // out of the way, once; anything else stays.
        bool present = false;
        const std::string occupant = Occupant(name, &present);
        if (!occupant.empty()) {
            m_strWhy = occupant;
            return -1;
        }
        // ENOENT is accepted here: the old file went away by itself, and the name is free as
        // wanted.
        if (present && ::unlinkat(m_iFolder, name.c_str(), 0) != 0 && errno != ENOENT) {
            m_strWhy = Reason("cannot move the file left under the name out of the way", errno);
            return -1;
        }
        // The second try keeps O_EXCL, so a file that appeared after the removal is reported and
        // not overwritten.
        fd = ::openat(m_iFolder, name.c_str(), open, mode);
    }
    if (fd < 0) {
        m_strWhy = errno == EEXIST ? "another file took the name meanwhile (\"" + name + "\"), left as it is"
                                   : Reason("cannot make the file", errno);
        return -1;
    }
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        m_strWhy = Reason("cannot look at the file", errno);
        ::close(fd);
        ::unlinkat(m_iFolder, name.c_str(), 0);  // made by us an instant ago, with O_EXCL
        return -1;
    }
    m_bMade = true;
    m_dev = made.st_dev;
    m_ino = made.st_ino;
    return fd;
}

// `links` is written only when the answer is true.
bool FreshFile::Leads(const std::string& name, nlink_t* links) const {
    struct stat named {};
    if (!m_bMade || m_iFolder < 0 || ::fstatat(m_iFolder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || named.st_dev != m_dev || named.st_ino != m_ino)
        return false;
    *links = named.st_nlink;
    return true;
}

// True only while the file has this one name; a second hard link makes it false.
bool FreshFile::Names(const std::string& name) const {
    nlink_t links = 0;
    return Leads(name, &links) && links == 1;
}

void FreshFile::Remove(const std::string& name) const {
    // Only this name goes: a name another program gave the file meanwhile keeps it.
    nlink_t links = 0;
    if (Leads(name, &links))
        ::unlinkat(m_iFolder, name.c_str(), 0);
}

bool FreshFile::Rename(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE fails with EEXIST where a plain rename would silently replace the target.
    if (::renameat2(m_iFolder, from.c_str(), m_iFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the no-replace rename: a second name that cannot replace, then
        // the first one goes.
        if (::linkat(m_iFolder, from.c_str(), m_iFolder, to.c_str(), 0) == 0) {
            ::unlinkat(m_iFolder, from.c_str(), 0);
            return true;
        }
        error = errno;
    }
    m_strWhy = error == EEXIST ? "a file named \"" + to + "\" is already there, left as it is"
                               : Reason("the file could not take its name", error);
    return false;
}

}  // namespace vtl
