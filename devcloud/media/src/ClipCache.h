#pragma once
// ClipCache: the pre-encoded clips the media server serves, made once with the ffmpeg
// program (test source, H.264 baseline, one key frame per second, G.711 mu-law audio) and
// kept in a cache folder. Later starts find them there and encode nothing. What is found is
// checked first (CacheCheck): a clip or HLS copy cut short or damaged is made again.
// Threads: one caller at a time per object; several processes may share one folder (files
// are written under temporary names and renamed into place).
#include <set>
#include <string>
#include <vector>

namespace devcloud {
namespace media {

struct ClipSet {
    std::string strMainH264;   // 1280x720, 25 fps, Annex B, 10 s
    std::string strSubH264;    // 640x360, 25 fps, Annex B, 10 s
    std::string strAudioUlaw;  // 8 kHz mono mu-law, 10 s
    std::string strRecordMp4;  // 640x360, 25 fps, 20 s, progressive MP4 (moov first)
    // What cloud and device records play and download: 640x360, 25 fps, 20 minutes of a small
    // 10 s clip copied end to end without re-encoding (about 25 MB), moov first.
    std::string strLongRecordMp4;
    std::string strThumbJpeg;  // 640x360 JPEG
};

class ClipCache {
public:
    explicit ClipCache(std::string folder);

    // Makes the missing clips. Returns "" or an error text.
    std::string Ensure(ClipSet* clips);

    // Makes (once) the HLS copy of the long record, AES-128 encrypted with key16 when it is
    // not empty, each segment under its own IV (its media sequence number, stated in the
    // playlist). Returns the folder holding index.m3u8, "key" and seg*.ts, or "" on failure.
    std::string EnsureHls(const std::string& key16, std::string* error);

    const std::string& Folder() const { return m_strFolder; }

    // Runs a program with an argument list (no shell); true when it exits with 0.
    static bool RunProgram(const std::vector<std::string>& args, std::string* error);

private:
    std::string m_strFolder;
    std::set<std::string> m_setCheckedHls;  // HLS folders found intact by this object
};

}  // namespace media
}  // namespace devcloud
