#pragma once
// FreshFile: a file the program makes new under a name of a folder it holds open, never reaching
// a file through a link or a name that was there first. The folder is opened once (O_PATH), so
// the file is made, looked at and removed in that folder wherever it goes; the file is made with
// O_EXCL | O_NOFOLLOW. A name already taken is moved out of the way only when what stands there
// is plainly a file the program left behind (a regular file of this user with no other name);
// a link of either kind, another user's file, a folder or a device is left as it is, and the
// make fails with a reason a person can read.
// Threads: any; one object is used by one thread at a time.
#include <sys/types.h>

#include <string>

namespace vtl {

class FreshFile {
public:
    FreshFile() = default;
    ~FreshFile();
    FreshFile(const FreshFile&) = delete;
    FreshFile& operator=(const FreshFile&) = delete;

    // Opens `folder` and holds it; false with Why() when it cannot be opened.
    bool HoldFolder(const std::string& folder);
    // The held folder (O_PATH descriptor), -1 before HoldFolder succeeded.
    int Folder() const { return m_iFolder; }

    // Makes `name` in the held folder, open for writing with `flags` added (O_APPEND, say), and
    // returns its descriptor (the caller closes it), or -1 with Why(). The file made is the one
    // Names() and Remove() look for from then on.
    int Make(const std::string& name, int flags = 0, int mode = 0666);
    // Whether Make could take `name` now: it is free, or what stands there would be moved out of
    // the way. False with Why() otherwise. Nothing is changed.
    bool MayTake(const std::string& name);
    // Whether nothing at all stands at `name` (a final name that is never replaced); false with
    // Why() otherwise.
    bool IsFree(const std::string& name);

    // Whether `name` in the held folder is the file Make made, looked at without following a
    // link, and that file has no other name.
    bool Names(const std::string& name) const;
    // Removes `name` in the held folder while it still leads to the file Make made (looked at
    // without following a link; another name the file was given elsewhere stays).
    void Remove(const std::string& name) const;
    // Gives the file made its final name in the same folder; a name already taken there is never
    // replaced. False with Why().
    bool Rename(const std::string& from, const std::string& to);

    bool Made() const { return m_bMade; }
    dev_t Device() const { return m_dev; }
    ino_t Inode() const { return m_ino; }
    const std::string& Why() const { return m_strWhy; }

private:
    // What stands at `name` when it is not a file the program left behind; empty when it is
    // (or when nothing is there).
    std::string Occupant(const std::string& name, bool* present) const;
    // Whether `name` leads to the file made (not following a link); *links: its names.
    bool Leads(const std::string& name, nlink_t* links) const;

    int m_iFolder = -1;
    bool m_bMade = false;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    std::string m_strWhy;
};

}  // namespace vtl
