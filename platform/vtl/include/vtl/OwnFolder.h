#pragma once
// OwnFolder: the program's data folder, made and looked at before anything is written in it. The
// files the program keeps there (settings, caches, databases, reports, the avatar's picture) are
// written by name, so the folder must be one no other user can put a name into: a folder of this
// user that only this user may enter (0700), below folders no other user may change (each folder
// above it, up to the root, this user's or root's and writable by no one else, or sticky; a
// group's write counts when the group is not this user's own). A folder of this user with a
// wider mode is narrowed to 0700; a missing one is made 0700, with the folders above it that are
// missing. A link at the folder's name is followed only when the link itself is this user's (or
// root's) in a folder no other user may change, and what it leads to passes the same looks.
// Anything else (another user's folder or link, a folder under a folder others may change) is
// left as it is and refused with a reason a person can read; nothing is made or changed then.
// Threads: any.
#include <string>

namespace vtl {

class OwnFolder {
public:
    enum class Outcome {
        kOwn,        // the folder is this user's alone (made, narrowed or as it was)
        kNotFolder,  // something that is not a folder stands at its name, left as it is
        kRefused,    // a folder others could put names into, left as it is
    };

    // Makes `folder` when it is missing and looks at it; Why() says what was done or refused.
    Outcome Make(const std::string& folder);

    // The folder's real path once kOwn (the link's target when the name was a link).
    const std::string& RealPath() const { return m_strReal; }
    // Why it was refused, or what was done ("narrowed from 0755 to 0700", "made"); empty when
    // the folder was already as it should be.
    const std::string& Why() const { return m_strWhy; }

private:
    Outcome Refuse(std::string why);

    std::string m_strReal;
    std::string m_strWhy;
};

}  // namespace vtl
