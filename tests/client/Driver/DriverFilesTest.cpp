// The files the driver writes under names the person chooses, often in a shared folder: its
// shots (NAME.png, made new) and its output (appended to). Planted at the name: a link to a
// victim, a hard link of it, a link leading nowhere, a folder, another user's file; each is
// refused with the reason, the victim byte-identical, no file made anywhere else. Just inside: a
// normal write into a normal folder works, and a file the driver itself left is taken again.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "OutputFile.h"
#include "ShotFile.h"

namespace {

constexpr uid_t kOther = 65534;  // another user (nobody)

class Scratch {
public:
    Scratch()
    {
        char tmpl[] = "/tmp/driver-files-XXXXXX";
        m_root = ::mkdtemp(tmpl);
        ::mkdir((m_root + "/shared").c_str(), 01777);
        ::chmod((m_root + "/shared").c_str(), 01777);
        ::mkdir((m_root + "/victims").c_str(), 0700);
    }
    ~Scratch() { std::system(("rm -rf '" + m_root + "'").c_str()); }
    std::string Shared() const { return m_root + "/shared"; }
    std::string Victim() const { return m_root + "/victims/victim"; }
    std::string Victims() const { return m_root + "/victims"; }

private:
    std::string m_root;
};

std::string ReadAll(const std::string& path)
{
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

void WriteAll(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// What stands at a name (not followed): its kind and inode.
std::string Kind(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "none";
    return std::to_string(st.st_mode) + "/" + std::to_string(st.st_ino) + "/" + std::to_string(st.st_uid);
}

const std::string kVictimBytes = "the victim's own bytes\n";

struct Plant {
    const char* name;
    bool needsRoot;
    std::function<void(const Scratch&, const std::string& at)> plant;
    bool taken;  // the ordinary cases: the write goes into the name
};

const Plant kPlants[] = {
    {"nothing there", false, [](const Scratch&, const std::string&) {}, true},
    {"a file the driver left", false, [](const Scratch&, const std::string& at) { WriteAll(at, "old run\n"); }, true},
    {"a link to the victim", false,
     [](const Scratch& s, const std::string& at) { ASSERT_EQ(::symlink(s.Victim().c_str(), at.c_str()), 0); }, false},
    {"a hard link of the victim", false,
     [](const Scratch& s, const std::string& at) { ASSERT_EQ(::link(s.Victim().c_str(), at.c_str()), 0); }, false},
    {"a link leading nowhere", false,
     [](const Scratch& s, const std::string& at) {
         ASSERT_EQ(::symlink((s.Victims() + "/made-through").c_str(), at.c_str()), 0);
     },
     false},
    {"a folder", false, [](const Scratch&, const std::string& at) { ASSERT_EQ(::mkdir(at.c_str(), 0777), 0); }, false},
    {"another user's file", true,
     [](const Scratch&, const std::string& at) {
         WriteAll(at, "theirs\n");
         ASSERT_EQ(::chown(at.c_str(), kOther, kOther), 0);
     },
     false},
};

// Runs `write` against every plant at `name` in the shared folder; `wrote` reads what the
// write put there in the ordinary cases.
void AgainstEveryPlant(const std::string& file, const std::function<bool(const Scratch&, std::string* why)>& write,
                       const std::function<void(const std::string& path)>& wrote)
{
    for (const Plant& p : kPlants) {
        SCOPED_TRACE(p.name);
        if (p.needsRoot && ::geteuid() != 0)
            continue;  // another user's file can be made only by root
        Scratch scratch;
        WriteAll(scratch.Victim(), kVictimBytes);
        const std::string at = scratch.Shared() + "/" + file;
        p.plant(scratch, at);
        const std::string before = Kind(at);
        const std::string theirs = ReadAll(at);
        const std::set<std::string> shared = Names(scratch.Shared());

        std::string why;
        const bool done = write(scratch, &why);
        EXPECT_EQ(done, p.taken) << why;
        // Whatever came of it: the victim byte-identical, nothing made beside it.
        EXPECT_EQ(ReadAll(scratch.Victim()), kVictimBytes);
        EXPECT_EQ(Names(scratch.Victims()), (std::set<std::string>{".", "..", "victim"}));
        if (p.taken) {
            wrote(at);
            struct stat st {};
            ASSERT_EQ(::lstat(at.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_nlink, 1u);
        } else {
            // Refused with the reason, the plant as it stood.
            EXPECT_NE(why.find(at), std::string::npos) << why;
            EXPECT_EQ(Kind(at), before);
            EXPECT_EQ(ReadAll(at), theirs);
            EXPECT_EQ(Names(scratch.Shared()), shared);
        }
    }
}

TEST(DriverFilesTest, ShotsAreMadeNewWhateverIsPlantedAtTheirName)
{
    const std::string png = "\x89PNG picture bytes";
    AgainstEveryPlant(
        "live-view.png",
        [&png](const Scratch& s, std::string* why) {
            return ShotFile::Save(s.Shared(), "live-view", png.data(), png.size(), why);
        },
        [&png](const std::string& path) { EXPECT_EQ(ReadAll(path), png); });
}

TEST(DriverFilesTest, OutputIsAppendedOnlyToTheDriversOwnFile)
{
    AgainstEveryPlant(
        "driver.out",
        [](const Scratch& s, std::string* why) {
            const int fd = OutputFile::OpenForAppending(s.Shared() + "/driver.out", why);
            if (fd < 0)
                return false;
            const bool written = ::write(fd, "line\n", 5) == 5;
            ::close(fd);
            return written;
        },
        [](const std::string& path) {
            // Appended: the earlier run's lines stay.
            const std::string text = ReadAll(path);
            EXPECT_TRUE(text == "line\n" || text == "old run\nline\n") << text;
        });
}

TEST(DriverFilesTest, AShotNameIsOnePlainName)
{
    Scratch scratch;
    for (const char* name : {"", ".", "..", "../victims/victim", "sub/shot"}) {
        SCOPED_TRACE(name);
        std::string why;
        EXPECT_FALSE(ShotFile::Save(scratch.Shared(), name, "x", 1, &why));
        EXPECT_NE(why.find("not a plain file name"), std::string::npos) << why;
    }
    EXPECT_EQ(Names(scratch.Shared()), (std::set<std::string>{".", ".."}));
    std::string why;
    EXPECT_TRUE(ShotFile::Save(scratch.Shared(), "a.b-c_d", "x", 1, &why)) << why;
}

}  // namespace
