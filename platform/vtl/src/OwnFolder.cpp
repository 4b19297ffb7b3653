/*
 * Makes or checks a folder that belongs to the effective user alone, and refuses it when other
 * accounts could swap it through a folder above. The public calls lead to one routine, which looks
 * at the name without following links, creates what is missing, resolves a link, and then applies
 * the same owner, parent and mode checks to new and existing folders alike. Group write permission
 * is tolerated only if the group has no other members, which is asked through an exchangeable
 * GroupMembers object. The outcome comes with the resulting path or a reason.
 */
#include "vtl/OwnFolder.h"

#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace vtl {

namespace {

// The largest buffer a group or account entry is looked up with (a group of many members).
constexpr size_t kMaxEntryBytes = 1 << 20;

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".". The root is its own parent, so
// loops that climb must stop there themselves.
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

// Root is accepted besides the user, because root could change the folders anyway and normally
// owns the upper ones.
bool OwnerMayBe(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

// Whether the account `name` is the effective user (false also when it cannot be looked up).
bool IsMe(const char* name) {
    std::vector<char> buf(16384);
    for (;;) {
        struct passwd pw {};
        struct passwd* found = nullptr;
        const int rc = ::getpwnam_r(name, &pw, buf.data(), buf.size(), &found);
        // ERANGE means the buffer was too small; it doubles from 16384 bytes up to 1 MiB, after
        // which the lookup counts as failed.
        if (rc == ERANGE && buf.size() < kMaxEntryBytes) {
            buf.resize(buf.size() * 2);
            continue;
        }
        return rc == 0 && found && found->pw_uid == ::geteuid();
    }
}

class SystemGroupMembers : public GroupMembers {
public:
    // Membership is recorded in two places, so both are searched: the member list of the group
    // entry, and the accounts that have the group as their primary one, which that list usually
    // leaves out. A group without an entry still goes through the second search.
    bool OthersIn(gid_t group) const override {
        std::vector<char> buf(16384);
        for (;;) {
            struct group gr {};
            struct group* found = nullptr;
            const int rc = ::getgrgid_r(group, &gr, buf.data(), buf.size(), &found);
            if (rc == ERANGE && buf.size() < kMaxEntryBytes) {
                buf.resize(buf.size() * 2);
                continue;
            }
            if (rc != 0)
                return true;  // not known: taken as shared
            for (char** member = found ? found->gr_mem : nullptr; member && *member; ++member) {
                // A listed name that cannot be looked up counts as somebody else, which errs on
                // the side of refusing.
                if (!IsMe(*member))
                    return true;
            }
            break;
        }
        // The accounts whose primary group it is: the enumeration has one position per process.
        static std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
        bool others = false;
        ::setpwent();
        while (struct passwd* pw = ::getpwent()) {
            if (pw->pw_gid == group && pw->pw_uid != ::geteuid()) {
                others = true;
                break;
            }
        }
        ::endpwent();
        return others;
    }
};

// Used for messages only, so a failed lookup simply gives the number.
std::string GroupName(gid_t gid) {
    std::vector<char> buf(16384);
    struct group gr {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found && found->gr_name)
        return found->gr_name;
    return std::to_string(gid);
}

// Makes the folders above `folder` that are missing, 0700 each.
void MakeParents(const std::string& folder) {
    // Starting at 1 skips the root's slash: "/a/b/c" makes "/a" and "/a/b" but leaves "/a/b/c" to
    // the caller.
    for (size_t pos = folder.find('/', 1); pos != std::string::npos; pos = folder.find('/', pos + 1)) {
        const std::string dir = folder.substr(0, pos);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return;  // the folder's own mkdir says why
    }
}

}  // namespace

const GroupMembers& GroupMembers::System() {
    static const SystemGroupMembers members;
    return members;
}

// Being in the group is not enough; it must also have no other member. The effective group is
// compared separately because getgroups() need not include it.
bool OwnFolder::GroupIsMine(gid_t group) const {
    bool mine = group == ::getegid();
    if (!mine) {
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
        const int got = count > 0 ? ::getgroups(count, groups.data()) : 0;
        for (int i = 0; i < got && !mine; ++i)
            mine = groups[static_cast<size_t>(i)] == group;
    }
    return mine && !m_members.OthersIn(group);
}

// Returns an empty string if nobody but the user and root can rename or replace something on the
// way down to `folder`, which is itself checked too; otherwise the reason.
std::string OwnFolder::OthersMayChange(const std::string& folder) const {
    char real[PATH_MAX];
    // With links resolved the path is absolute, so climbing goes through the real parents and is
    // sure to end at "/".
    if (!::realpath(folder.c_str(), real))
        return "the folder above it (" + folder + ") cannot be looked at: " + std::strerror(errno);
    for (std::string at = real;; at = ParentOf(at)) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0)
            return "a folder above it (" + at + ") cannot be looked at: " + std::strerror(errno);
        if (!OwnerMayBe(st.st_uid))
            return "a folder above it (" + at + ") belongs to another user";
        // In a sticky folder such as /tmp others may add entries but not rename or remove those
        // they do not own, so its write bits are no obstacle.
        const bool sticky = (st.st_mode & S_ISVTX) != 0;
        if (!sticky && (st.st_mode & S_IWOTH) != 0)
            return "other users may change a folder above it (" + at + "): every user may write in it";
        if (!sticky && (st.st_mode & S_IWGRP) != 0 && !GroupIsMine(st.st_gid))
            return "other users may change a folder above it (" + at + "): its group " + GroupName(st.st_gid) +
                   " may write in it, and other accounts are members of that group or it is not the user's";
        if (at == "/")
            return std::string();
    }
}

// Clears the path so that a refused folder cannot be picked up from an earlier success.
OwnFolder::Outcome OwnFolder::Refuse(std::string why) {
    m_strReal.clear();
    m_strWhy = std::move(why);
    return Outcome::kRefused;
}

OwnFolder::Outcome OwnFolder::Make(const std::string& folder) {
    return Take(folder, true);
}

OwnFolder::Outcome OwnFolder::MakeLast(const std::string& folder) {
    return Take(folder, false);
}

// With `parents` false, the folder directly above must already exist. On success m_strWhy is
// "made", a note on the narrowed mode, or empty when nothing was changed.
OwnFolder::Outcome OwnFolder::Take(const std::string& folder, bool parents) {
    m_strReal.clear();
    m_strWhy.clear();
    std::string path = Trimmed(folder);
    if (path.empty())
        return Refuse("no folder is named");
    struct stat st {};
    // lstat() shows a link as a link, so that its owner can be judged before it is followed.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOTDIR) {
            m_strWhy = "the folder " + path + " cannot be made: something above it is not a folder";
            return Outcome::kNotFolder;
        }
        if (errno != ENOENT)
            return Refuse("the folder " + path + " cannot be looked at: " + std::strerror(errno));
        // The folders that stand above it are looked at before anything is made.
        std::string standing = ParentOf(path);
        struct stat up {};
        // Climbs to the nearest folder that exists: for "/a/b/c" with only "/a" there, `standing`
        // goes from "/a/b" to "/a". Without `parents` it stays at "/a/b", which is then reported
        // as missing.
        while (::stat(standing.c_str(), &up) != 0 && errno == ENOENT && parents && standing != "/" &&
               standing != ".")
            standing = ParentOf(standing);
        if (::stat(standing.c_str(), &up) != 0 || !S_ISDIR(up.st_mode)) {
            m_strWhy = "the folder " + path + " cannot be made: the folder above it (" + standing + ") is not there";
            return Outcome::kNotFolder;
        }
        const std::string standingAbove = OthersMayChange(standing);
        if (!standingAbove.empty())
            return Refuse("the folder " + path + " is not made: " + standingAbove);
        if (parents)
            MakeParents(path);
        if (::stat(ParentOf(path).c_str(), &up) != 0 || !S_ISDIR(up.st_mode)) {
            m_strWhy = "the folder " + path + " cannot be made: the folder above it is not there";
            return Outcome::kNotFolder;
        }
        // Looked at again, since the parents may have been made only now, by this call or by
        // another process.
        const std::string above = OthersMayChange(ParentOf(path));
        if (!above.empty())
            return Refuse("the folder " + path + " is not made: " + above);
        // EEXIST is no failure: somebody made the name meanwhile, and the checks below judge what
        // stands there.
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
        // The folder holding the link matters as well: whoever can change it could point the link
        // elsewhere.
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
        // From here on the target is what counts; its owner, its own parents and its mode are
        // checked below.
        path = real;
        if (::lstat(path.c_str(), &st) != 0)
            return Refuse("the folder " + path + " cannot be looked at: " + std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode)) {
        m_strWhy = "something that is not a folder stands at " + path;
        return Outcome::kNotFolder;
    }
    // Stricter than for the folders above: here root as owner is refused too.
    if (st.st_uid != ::geteuid())
        return Refuse("the folder " + path + " belongs to another user");
    const std::string above = OthersMayChange(ParentOf(path));
    if (!above.empty())
        return Refuse("the folder " + path + " may be changed by others: " + above);
    // The mask takes in the set-id and sticky bits, so 01700 is narrowed just like 0755.
    if ((st.st_mode & 07777) != 0700) {
        if (::chmod(path.c_str(), 0700) != 0)
            return Refuse("the folder " + path + " cannot be made the user's alone: " + std::strerror(errno));
        char was[8];
        std::snprintf(was, sizeof(was), "%04o", static_cast<unsigned>(st.st_mode & 07777));
        // A folder made by this call keeps the note "made".
        if (m_strWhy.empty())
            m_strWhy = std::string("narrowed from ") + was + " to 0700";
    }
    m_strReal = path;
    return Outcome::kOwn;
}

}  // namespace vtl
