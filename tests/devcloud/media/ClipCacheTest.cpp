// The clip cache reads back what it keeps with checks: a clip or HLS copy cut short (as by a
// full disk) or damaged is made again, so that the records it serves recover without anyone
// clearing the cache folder. Works on a copy of the build's cache in a folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CacheCheck.h"
#include "ClipCache.h"

namespace devcloud {
namespace media {
namespace {

namespace fs = std::filesystem;

class ClipCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClipCache shared(VESK_MEDIA_CACHE);
        ASSERT_EQ(shared.Ensure(&m_shared), "");
        m_folder = ::testing::TempDir() + "/clip-cache-" + std::to_string(getpid());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // The clips only: HLS copies are made here.
        for (const auto& entry : fs::directory_iterator(VESK_MEDIA_CACHE)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.rfind("v1-", 0) == 0 &&
                name.find(".tmp.") == std::string::npos)
                fs::copy_file(entry.path(), m_folder + "/" + name);
        }
    }
    void TearDown() override { fs::remove_all(m_folder); }

    static void CutToHalf(const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }
    static std::string LastLine(const std::string& path) {
        std::ifstream in(path);
        std::string line;
        std::string last;
        while (std::getline(in, line))
            if (!line.empty())
                last = line;
        return last;
    }

    ClipSet m_shared;
    std::string m_folder;
};

// A long record cut short is made again before an HLS copy is built on it; every clip is
// checked the same way.
TEST_F(ClipCacheTest, ClipsCutShortAreMadeAgain) {
    ClipCache cache(m_folder);
    ClipSet clips;
    ASSERT_EQ(cache.Ensure(&clips), "");
    // (The clips that take an encoder to make are checked the same way; these take a copy.)
    for (const std::string* path : {&clips.strLongRecordMp4, &clips.strThumbJpeg, &clips.strAudioUlaw})
        CutToHalf(*path);
    EXPECT_FALSE(Mp4BoxesComplete(clips.strLongRecordMp4));

    std::string error;
    const std::string folder = ClipCache(m_folder).EnsureHls("", &error);
    ASSERT_NE(folder, "") << error;
    EXPECT_EQ(LastLine(folder + "/index.m3u8"), "#EXT-X-ENDLIST");
    EXPECT_TRUE(HlsIntact(folder, false));
    for (const auto& pair : {std::make_pair(clips.strLongRecordMp4, m_shared.strLongRecordMp4),
                             std::make_pair(clips.strThumbJpeg, m_shared.strThumbJpeg),
                             std::make_pair(clips.strAudioUlaw, m_shared.strAudioUlaw)}) {
        SCOPED_TRACE(pair.first);
        EXPECT_EQ(fs::file_size(pair.first), fs::file_size(pair.second));
    }
    EXPECT_TRUE(Mp4BoxesComplete(clips.strLongRecordMp4));
}

// An HLS copy with its playlist or one of its segments cut short, or a segment missing, is
// made again (plain or encrypted).
TEST_F(ClipCacheTest, DamagedHlsCopiesAreMadeAgain) {
    const std::string key16 = "0123456789abcdef";
    const struct {
        const char* name;
        const std::string* key;
        void (*damage)(const std::string& folder);
    } cases[] = {
        {"playlist cut short", nullptr, [](const std::string& f) { CutToHalf(f + "/index.m3u8"); }},
        {"segment missing", nullptr, [](const std::string& f) { fs::remove(f + "/seg3.ts"); }},
        {"encrypted segment cut short", &key16,
         [](const std::string& f) { fs::resize_file(f + "/seg3.ts", 64); }},
    };
    std::string error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = c.key ? *c.key : std::string();
        const std::string folder = ClipCache(m_folder).EnsureHls(key, &error);
        ASSERT_NE(folder, "") << error;
        const uintmax_t playlistSize = fs::file_size(folder + "/index.m3u8");
        const uintmax_t segmentSize = fs::file_size(folder + "/seg3.ts");
        c.damage(folder);
        EXPECT_FALSE(HlsIntact(folder, c.key != nullptr));
        ASSERT_EQ(ClipCache(m_folder).EnsureHls(key, &error), folder) << error;
        EXPECT_EQ(fs::file_size(folder + "/index.m3u8"), playlistSize);
        EXPECT_EQ(fs::file_size(folder + "/seg3.ts"), segmentSize);
        EXPECT_EQ(LastLine(folder + "/index.m3u8"), "#EXT-X-ENDLIST");
    }
}

}  // namespace
}  // namespace media
}  // namespace devcloud
