#pragma once
// OwnFolder: a folder the program writes files in by name (the data folder, and the account's
// folders below a capture or record folder the person chose), made and looked at before anything
// is written in it. Such a folder must be one no other user can put a name into: a folder of this
// user that only this user may enter (0700), below folders no other user may change (each folder
// above it, up to the root, this user's or root's and writable by no one else, or sticky; a
// group's write counts unless the group is one of this user's and no other account is a member
// of it, by the group's member list or as an account's primary group: GroupMembers). A folder of
// this user with a wider mode is narrowed to 0700. A missing one is made 0700: by Make with the
// folders above it that are missing, by MakeLast only its last level (a missing folder above,
// such as a drive not mounted, is not made). Both look at the folders that stand above a missing
// one first, and make nothing when those refuse it. A link at the folder's name is followed only
// when the link itself is this user's (or root's) in a folder no other user may change, and what
// it leads to passes the same looks. Anything else (another user's folder or link, a folder under
// a folder others may change) is left as it is and refused with a reason a person can read that
// names the folder to mend; nothing is made or changed then.
// Threads: any (GroupMembers::System() looks the accounts up under a lock of its own).
#include <sys/types.h>

#include <string>

namespace vtl {

// Who belongs to a group besides this user.
class GroupMembers {
public:
    virtual ~GroupMembers() = default;
    // Whether an account other than the effective user is a member of `group`: named in the
    // group's member list, or the group is its primary group. An account that cannot be looked
    // up counts as another.
    virtual bool OthersIn(gid_t group) const = 0;
    // The system's accounts and groups (getgrgid_r, getpwent).
    static const GroupMembers& System();
};

class OwnFolder {
public:
    enum class Outcome {
        kOwn,        // the folder is this user's alone (made, narrowed or as it was)
        kNotFolder,  // something that is not a folder stands at its name, left as it is
        kRefused,    // a folder others could put names into, left as it is
    };

    // `members` (not owned, outlives this object): who else is in a group; the system's by default.
    explicit OwnFolder(const GroupMembers& members = GroupMembers::System()) : m_members(members) {}

    // Makes `folder` (and the folders above it that are missing) when it is missing and looks
    // at it; Why() says what was done or refused.
    Outcome Make(const std::string& folder);
    // As Make, but only the folder's last level is made: a missing folder above it is kNotFolder.
    Outcome MakeLast(const std::string& folder);

    // The folder's real path once kOwn (the link's target when the name was a link).
    const std::string& RealPath() const { return m_strReal; }
    // Why it was refused, or what was done ("narrowed from 0755 to 0700", "made"); empty when
    // the folder was already as it should be.
    const std::string& Why() const { return m_strWhy; }

private:
    Outcome Take(const std::string& folder, bool parents);
    Outcome Refuse(std::string why);
    // Empty when no other user may add, remove or rename names in `folder` or above it.
    std::string OthersMayChange(const std::string& folder) const;
    // Whether a group's write on a folder lets no one else in.
    bool GroupIsMine(gid_t group) const;

    const GroupMembers& m_members;
    std::string m_strReal;
    std::string m_strWhy;
};

}  // namespace vtl
