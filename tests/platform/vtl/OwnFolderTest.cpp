// OwnFolder: the data folder is this user's alone before anything is written in it. Planted at
// its name or above it: another user's folder, links of every kind, a folder others may change;
// each is refused and left exactly as it was, nothing made inside or beside. Just inside: a
// missing folder is made 0700, the user's own folder (also through the user's own link, also in
// a sticky shared folder) is taken, a wider mode narrowed to 0700.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <grp.h>
#include <pwd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "vtl/OwnFolder.h"

namespace {

constexpr uid_t kOther = 65534;  // another user (nobody)

class Scratch {
public:
    Scratch() {
        char tmpl[] = "/tmp/own-folder-XXXXXX";
        m_root = ::mkdtemp(tmpl);
    }
    ~Scratch() { std::system(("rm -rf '" + m_root + "'").c_str()); }
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
};

struct Look {
    bool present = false;
    bool link = false;
    mode_t mode = 0;
    uid_t owner = 0;
    std::set<std::string> names;  // inside a folder
};

Look LookAt(const std::string& path) {
    Look look;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return look;
    look.present = true;
    look.link = S_ISLNK(st.st_mode);
    look.mode = st.st_mode;
    look.owner = st.st_uid;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* dir = ::opendir(path.c_str())) {
            while (dirent* entry = ::readdir(dir))
                look.names.insert(entry->d_name);
            ::closedir(dir);
        }
    }
    return look;
}

bool Same(const Look& a, const Look& b) {
    return a.present == b.present && a.link == b.link && a.mode == b.mode && a.owner == b.owner &&
           a.names == b.names;
}

std::string ReadAll(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), file)) > 0)
            text.append(buf, n);
        std::fclose(file);
    }
    return text;
}

// One case: what is planted (given the scratch root and the data folder's path), whether it
// needs root (to make another user's), and what comes of it.
struct Case {
    const char* name;
    bool needsRoot;
    std::function<void(const std::string& root, const std::string& data)> plant;
    vtl::OwnFolder::Outcome outcome;
    const char* real;  // the real path once taken, below the root ("" when refused)
};

void Folder(const std::string& path, mode_t mode, uid_t owner = ::geteuid()) {
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    if (owner != ::geteuid())
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
}

void Link(const std::string& target, const std::string& path, uid_t owner = ::geteuid()) {
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    if (owner != ::geteuid())
        ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0);
}

void Victim(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("the victim's bytes\n", file);
    std::fclose(file);
}

TEST(OwnFolderTest, PlantedFoldersAndLinksAreRefusedAndLeftAsTheyWere) {
    using O = vtl::OwnFolder::Outcome;
    const Case cases[] = {
        // Just inside: what a person has or gets.
        {"missing, made 0700", false, [](const std::string&, const std::string&) {}, O::kOwn, "/home/data"},
        {"missing with missing folders above", false,
         [](const std::string& root, const std::string&) { ::rmdir((root + "/home").c_str()); }, O::kOwn,
         "/home/data"},
        {"the user's own 0700 folder", false,
         [](const std::string&, const std::string& d) { Folder(d, 0700); }, O::kOwn, "/home/data"},
        {"the user's own 0755 folder, narrowed", false,
         [](const std::string&, const std::string& d) { Folder(d, 0755); }, O::kOwn, "/home/data"},
        {"the user's own link to the user's own folder", false,
         [](const std::string& root, const std::string& d) {
             Folder(root + "/elsewhere/real", 0700);
             Link(root + "/elsewhere/real", d);
         },
         O::kOwn, "/elsewhere/real"},
        {"in a sticky folder everyone may write", false,
         [](const std::string& root, const std::string& d) {
             ::rmdir((root + "/home").c_str());
             Folder(root + "/home", 01777);
         },
         O::kOwn, "/home/data"},
        // Planted.
        {"another user's folder", true,
         [](const std::string&, const std::string& d) { Folder(d, 0777, kOther); }, O::kRefused, ""},
        {"a link to another user's folder", true,
         [](const std::string& root, const std::string& d) {
             Folder(root + "/elsewhere/theirs", 0777, kOther);
             Link(root + "/elsewhere/theirs", d);
         },
         O::kRefused, ""},
        {"another user's link to the user's own folder", true,
         [](const std::string& root, const std::string& d) {
             Folder(root + "/elsewhere/real", 0700);
             Link(root + "/elsewhere/real", d, kOther);
         },
         O::kRefused, ""},
        {"a link that leads nowhere", false,
         [](const std::string& root, const std::string& d) { Link(root + "/elsewhere/none", d); },
         O::kRefused, ""},
        {"a link to a file", false,
         [](const std::string& root, const std::string& d) {
             Victim(root + "/elsewhere/victim");
             Link(root + "/elsewhere/victim", d);
         },
         O::kNotFolder, ""},
        {"a hard link of a file", false,
         [](const std::string& root, const std::string& d) {
             Victim(root + "/elsewhere/victim");
             ASSERT_EQ(::link((root + "/elsewhere/victim").c_str(), d.c_str()), 0);
         },
         O::kNotFolder, ""},
        {"the user's own folder in a folder everyone may change", false,
         [](const std::string&, const std::string& d) {
             Folder(d, 0700);
             ::chmod((d + "/..").c_str(), 0777);
         },
         O::kRefused, ""},
        {"missing, in a folder everyone may change", false,
         [](const std::string& root, const std::string&) { ::chmod((root + "/home").c_str(), 0777); },
         O::kRefused, ""},
        {"the user's own folder in another user's folder", true,
         [](const std::string& root, const std::string& d) {
             Folder(d, 0700);
             ASSERT_EQ(::chown((root + "/home").c_str(), kOther, kOther), 0);
         },
         O::kRefused, ""},
        {"the user's own folder two folders below one everyone may change", false,
         [](const std::string& root, const std::string& d) {
             Folder(d, 0700);
             ::chmod(root.c_str(), 0777);
         },
         O::kRefused, ""},
        {"the user's own link in a folder everyone may change", false,
         [](const std::string& root, const std::string& d) {
             Folder(root + "/elsewhere/real", 0700);
             Link(root + "/elsewhere/real", d);
             ::chmod((root + "/home").c_str(), 0777);
         },
         O::kRefused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;  // another user's folder can be made only by root
        Scratch scratch;
        const std::string& root = scratch.Root();
        Folder(root + "/home", 0700);
        Folder(root + "/elsewhere", 0755);
        const std::string data = root + "/home/data";
        c.plant(root, data);
        const Look home = LookAt(root + "/home");
        const Look planted = LookAt(data);
        const Look elsewhere = LookAt(root + "/elsewhere");
        const std::string victim = ReadAll(root + "/elsewhere/victim");

        vtl::OwnFolder folder;
        const O outcome = folder.Make(data);
        EXPECT_EQ(outcome, c.outcome) << folder.Why();
        // Whatever else: nothing of the files beside changed, no file was made elsewhere.
        EXPECT_EQ(ReadAll(root + "/elsewhere/victim"), victim);
        if (outcome == O::kOwn) {
            EXPECT_EQ(folder.RealPath(), root + c.real);
            const Look taken = LookAt(folder.RealPath());
            EXPECT_FALSE(taken.link);
            EXPECT_EQ(taken.mode & 07777, 0700u);
            EXPECT_EQ(taken.owner, ::geteuid());
            EXPECT_EQ(taken.names, (std::set<std::string>{".", ".."}));
        } else {
            // Refused: named with a reason, and everything as it stood.
            EXPECT_FALSE(folder.Why().empty());
            EXPECT_TRUE(folder.RealPath().empty());
            EXPECT_TRUE(Same(LookAt(data), planted));
            EXPECT_TRUE(Same(LookAt(root + "/home"), home));
            EXPECT_TRUE(Same(LookAt(root + "/elsewhere"), elsewhere));
            if (LookAt(root + "/elsewhere/theirs").present) {
                EXPECT_EQ(LookAt(root + "/elsewhere/theirs").names, (std::set<std::string>{".", ".."}));
            }
        }
    }
}

TEST(OwnFolderTest, SaysWhatItDid) {
    Scratch scratch;
    const std::string data = scratch.Root() + "/data";
    vtl::OwnFolder folder;
    ASSERT_EQ(folder.Make(data), vtl::OwnFolder::Outcome::kOwn);
    EXPECT_EQ(folder.Why(), "made");
    ASSERT_EQ(folder.Make(data + "/"), vtl::OwnFolder::Outcome::kOwn);
    EXPECT_EQ(folder.Why(), "");
    ASSERT_EQ(::chmod(data.c_str(), 0750), 0);
    ASSERT_EQ(folder.Make(data), vtl::OwnFolder::Outcome::kOwn);
    EXPECT_EQ(folder.Why(), "narrowed from 0750 to 0700");
    ASSERT_EQ(::chmod(scratch.Root().c_str(), 0777), 0);
    ASSERT_EQ(folder.Make(data), vtl::OwnFolder::Outcome::kRefused);
    EXPECT_NE(folder.Why().find("other users may change a folder above it (" + scratch.Root() + ")"),
              std::string::npos)
        << folder.Why();
}

// Who else is in a group, as the test says.
class SaidMembers : public vtl::GroupMembers {
public:
    explicit SaidMembers(std::set<gid_t> shared) : m_shared(std::move(shared)) {}
    bool OthersIn(gid_t group) const override { return m_shared.count(group) != 0; }

private:
    std::set<gid_t> m_shared;
};

// The data folder below folders that are missing, above which stands a folder of the given
// owner, group and mode: made with its folders above, or refused with nothing made.
TEST(OwnFolderTest, MissingFoldersAboveAreMadeOnlyWhenTheFolderIsTaken) {
    using O = vtl::OwnFolder::Outcome;
    const gid_t mine = ::getegid();
    constexpr gid_t kNotMine = 65534;
    struct Row {
        const char* name;
        mode_t mode;  // of the folder that stands above the missing ones
        gid_t group;
        std::set<gid_t> shared;  // groups another account is a member of
        O outcome;
        const char* why;  // part of the reason when refused
    } const rows[] = {
        {"a folder of the user's alone", 0700, mine, {}, O::kOwn, ""},
        {"every user may write", 0777, mine, {}, O::kRefused, "every user may write in it"},
        {"the group is the user's own private group", 0770, mine, {}, O::kOwn, ""},
        {"the group is the user's, shared by another account", 0770, mine, {mine}, O::kRefused,
         "other accounts are members of that group"},
        {"the group is not the user's", 0770, kNotMine, {}, O::kRefused, "may write in it"},
        {"a shared group that may not write", 0750, mine, {mine}, O::kOwn, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.group != mine && ::geteuid() != 0)
            continue;  // another group's folder can be made only by root
        Scratch scratch;
        const std::string top = scratch.Root() + "/top";
        Folder(top, 0700);
        if (row.group != mine)
            ASSERT_EQ(::chown(top.c_str(), ::geteuid(), row.group), 0);
        ASSERT_EQ(::chmod(top.c_str(), row.mode), 0);
        const std::string data = top + "/a/b/data";
        const Look before = LookAt(top);

        const SaidMembers members(row.shared);
        vtl::OwnFolder folder(members);
        EXPECT_EQ(folder.Make(data), row.outcome) << folder.Why();
        if (row.outcome == O::kOwn) {
            EXPECT_EQ(folder.RealPath(), data);
            EXPECT_EQ(LookAt(top + "/a").mode & 07777, 0700u);
            EXPECT_EQ(LookAt(data).mode & 07777, 0700u);
        } else {
            // Nothing made, and the reason names the folder to mend.
            EXPECT_TRUE(Same(LookAt(top), before));
            EXPECT_FALSE(LookAt(top + "/a").present);
            EXPECT_NE(folder.Why().find("(" + top + ")"), std::string::npos) << folder.Why();
            EXPECT_NE(folder.Why().find(row.why), std::string::npos) << folder.Why();
            EXPECT_NE(folder.Why().find(data), std::string::npos) << folder.Why();
        }
    }
}

// MakeLast makes the last level only: a folder below a missing one is not made, one below a
// folder that stands is; a planted link at the last level is refused as by Make.
TEST(OwnFolderTest, MakeLastMakesOnlyTheLastLevel) {
    using O = vtl::OwnFolder::Outcome;
    Scratch scratch;
    const std::string root = scratch.Root();
    vtl::OwnFolder folder;
    EXPECT_EQ(folder.MakeLast(root + "/missing/account"), O::kNotFolder);
    EXPECT_FALSE(LookAt(root + "/missing").present);
    EXPECT_NE(folder.Why().find(root + "/missing"), std::string::npos) << folder.Why();
    EXPECT_EQ(folder.MakeLast(root + "/account"), O::kOwn) << folder.Why();
    EXPECT_EQ(LookAt(root + "/account").mode & 07777, 0700u);
    if (::geteuid() == 0) {
        Folder(root + "/theirs", 0777, kOther);
        Link(root + "/theirs", root + "/planted", kOther);
        const Look theirs = LookAt(root + "/theirs");
        EXPECT_EQ(folder.MakeLast(root + "/planted"), O::kRefused);
        EXPECT_TRUE(Same(LookAt(root + "/theirs"), theirs));
    }
}

// The system's answer against the account and group files read here: a group has other members
// when a name in its member list is not this user's or it is the primary group of another account.
TEST(OwnFolderTest, SystemGroupMembersFollowTheAccountFiles) {
    const uid_t me = ::geteuid();
    std::set<std::string> myNames;
    std::vector<std::pair<uid_t, gid_t>> accounts;
    std::ifstream passwd("/etc/passwd");
    for (std::string line; std::getline(passwd, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ':');)
            fields.push_back(field);
        if (fields.size() < 4)
            continue;
        const uid_t uid = static_cast<uid_t>(std::stoul(fields[2]));
        accounts.emplace_back(uid, static_cast<gid_t>(std::stoul(fields[3])));
        if (uid == me)
            myNames.insert(fields[0]);
    }
    ASSERT_FALSE(accounts.empty());
    std::ifstream groups("/etc/group");
    int looked = 0;
    int shared = 0;
    for (std::string line; std::getline(groups, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ':');)
            fields.push_back(field);
        if (fields.size() < 3)
            continue;
        const gid_t gid = static_cast<gid_t>(std::stoul(fields[2]));
        bool others = false;
        if (fields.size() > 3) {
            std::stringstream members(fields[3]);
            for (std::string name; std::getline(members, name, ',');)
                others = others || (!name.empty() && myNames.count(name) == 0);
        }
        for (const auto& account : accounts)
            others = others || (account.second == gid && account.first != me);
        SCOPED_TRACE(fields[0]);
        EXPECT_EQ(vtl::GroupMembers::System().OthersIn(gid), others);
        ++looked;
        shared += others ? 1 : 0;
    }
    // Every system has a group of another account (nobody's, a daemon's).
    EXPECT_GT(looked, 0);
    EXPECT_GT(shared, 0);
}

}  // namespace
