/*
 * Decides whether cached media is whole by comparing file sizes with a stored record and looking
 * at a few structural bytes. Code that has just made a file calls AcceptMadeClip or RecordHlsSizes
 * to leave the record; later readers call ClipIntact or HlsIntact, which need the record, where
 * there is one, and the content to agree. Single clips and HLS folders share the helpers for
 * sizes, positioned reads and record files.
 */
#include "CacheCheck.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace devcloud {
namespace media {

namespace fs = std::filesystem;

namespace {

// Gives -1 for a missing file, a non-regular file or a failed query, so a caller's test for a
// positive or exact size also covers absence.
long long FileSize(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return -1;
    const uintmax_t size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<long long>(size);
}

bool ReadAt(std::ifstream& in, long long offset, char* out, size_t length) {
    // An earlier short read leaves the stream's fail bit set, and a seek would then do nothing.
    in.clear();
    in.seekg(offset);
    return static_cast<bool>(in.read(out, static_cast<std::streamsize>(length)));
}

// Writes text to path through a temporary name.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
    // The process id keeps processes that share the folder out of each other's temporary files;
    // staying in the same folder lets the rename replace the target in one step.
    const std::string temp = path + ".tmp." + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // A full disk may show only when the buffered text is written out, so this is checked
        // before the rename.
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec)
        fs::remove(temp, ec);
    return !ec;
}

// The sizes a record file lists: "name size" lines (a single-file record holds the size alone,
// under the name "").
bool ReadSizes(const std::string& path, std::map<std::string, long long>* sizes) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string first;
        std::string second;
        fields >> first >> second;
        // A line "1880" stores 1880 under the empty name, while "seg0.ts 1880" stores it under
        // "seg0.ts". A repeated name keeps its last size.
        if (second.empty())
            (*sizes)[""] = std::atoll(first.c_str());
        else
            (*sizes)[first] = std::atoll(second.c_str());
    }
    return true;
}

bool LooksWhole(const std::string& path, long long size, const ClipExpectation& expect) {
    std::ifstream in(path, std::ios::binary);
    if (!in || size <= 0)
        return false;
    switch (expect.kind) {
        case ClipKind::kH264: {
            char head[4] = {0};
            if (size < 4 || !ReadAt(in, 0, head, 4))
                return false;
            // Both start code lengths pass: 00 00 01 and 00 00 00 01.
            return head[0] == 0 && head[1] == 0 && (head[2] == 1 || (head[2] == 0 && head[3] == 1));
        }
        case ClipKind::kUlaw:
            // Raw samples have no header or end mark to look at, so only the exact length shows a
            // cut.
            return size == expect.exactSize;
        case ClipKind::kMp4:
            return Mp4BoxesComplete(path);
        case ClipKind::kJpeg: {
            unsigned char head[2] = {0};
            unsigned char tail[2] = {0};
            // At least 4 bytes are needed so that the start and end markers cannot overlap.
            return size >= 4 && ReadAt(in, 0, reinterpret_cast<char*>(head), 2) &&
                   ReadAt(in, size - 2, reinterpret_cast<char*>(tail), 2) && head[0] == 0xFF &&
                   head[1] == 0xD8 && tail[0] == 0xFF && tail[1] == 0xD9;
        }
    }
    return false;
}

}  // namespace

// Walks the top-level boxes by their declared sizes, without entering them, and must land exactly
// on the end of the file. Boxes of 32, 968 and 9000 bytes fill a 10000-byte file; cut to 9999, the
// last box at offset 1000 has only 8999 bytes left and the check fails.
bool Mp4BoxesComplete(const std::string& path) {
    const long long size = FileSize(path);
    std::ifstream in(path, std::ios::binary);
    if (!in || size < 8)
        return false;
    bool ftyp = false;
    bool moov = false;
    bool mdat = false;
    long long at = 0;
    while (at < size) {
        unsigned char head[16] = {0};
        if (size - at < 8 || !ReadAt(in, at, reinterpret_cast<char*>(head), 8))
            return false;
        uint64_t boxSize =
            (uint64_t{head[0]} << 24) | (uint64_t{head[1]} << 16) | (uint64_t{head[2]} << 8) | head[3];
        const std::string type(reinterpret_cast<const char*>(head) + 4, 4);
        // A size of 1 means that the real size is a 64-bit big-endian number after the type, which
        // makes the header 16 bytes long.
        if (boxSize == 1) {
            if (size - at < 16 || !ReadAt(in, at + 8, reinterpret_cast<char*>(head) + 8, 8))
                return false;
            boxSize = 0;
            for (int i = 8; i < 16; ++i)
                boxSize = (boxSize << 8) | head[i];
        } else if (boxSize == 0) {
            boxSize = static_cast<uint64_t>(size - at);  // to the end of the file
        }
        // The lower bound makes each round move forward, so the loop ends; the upper bound also
        // keeps the signed conversion below in range.
        if (boxSize < 8 || boxSize > static_cast<uint64_t>(size - at))
            return false;  // cut short
        ftyp |= type == "ftyp";
        moov |= type == "moov";
        mdat |= type == "mdat";
        at += static_cast<long long>(boxSize);
    }
    return ftyp && moov && mdat;
}

bool ClipIntact(const std::string& path, const ClipExpectation& expect) {
    const long long size = FileSize(path);
    if (size <= 0)
        return false;
    std::map<std::string, long long> recorded;
    const bool hasRecord = ReadSizes(path + ".size", &recorded);
    // A record that exists but holds no single-file size counts as a mismatch, not as a missing
    // record.
    if (hasRecord && (recorded.count("") == 0 || recorded[""] != size))
        return false;
    if (!LooksWhole(path, size, expect))
        return false;
    // Reached only after the content check, so a damaged file gets no record. The clip is good
    // whether or not this write succeeds, so its result is not used.
    if (!hasRecord)
        WriteFileAtomically(path + ".size", std::to_string(size) + "\n");
    return true;
}

// The record is named after the path given here, so a caller that checks a temporary file has to
// move the record along with it.
bool AcceptMadeClip(const std::string& path, const ClipExpectation& expect) {
    const long long size = FileSize(path);
    if (!LooksWhole(path, size, expect))
        return false;
    return WriteFileAtomically(path + ".size", std::to_string(size) + "\n");
}

bool HlsIntact(const std::string& folder, bool encrypted) {
    std::map<std::string, long long> recorded;
    const bool hasRecord = ReadSizes(folder + "/sizes", &recorded);
    // With a record, a file that is not listed fails; without one, any positive size passes and
    // the content checks decide.
    auto sizeOk = [&](const std::string& name, long long size) {
        if (size <= 0)
            return false;
        if (!hasRecord)
            return true;
        auto it = recorded.find(name);
        return it != recorded.end() && it->second == size;
    };
    const std::string playlistPath = folder + "/index.m3u8";
    std::ifstream playlist(playlistPath);
    if (!playlist || !sizeOk("index.m3u8", FileSize(playlistPath)))
        return false;
    std::string line;
    std::string last;
    size_t segments = 0;
    while (std::getline(playlist, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        last = line;
        if (line[0] == '#')
            continue;
        // Segment lines must be bare names, as each is looked up directly in the folder and under
        // that name in the record.
        if (line.find('/') != std::string::npos || line.rfind("seg", 0) != 0)
            return false;
        const std::string path = folder + "/" + line;
        const long long size = FileSize(path);
        if (!sizeOk(line, size))
            return false;
        if (encrypted) {
            // Padded AES blocks are 16 bytes long, and the first byte of an encrypted segment
            // tells nothing.
            if (size % 16 != 0)
                return false;
        } else {
            std::ifstream segment(path, std::ios::binary);
            char sync = 0;
            // Transport packets are 188 bytes long and start with 0x47: 1880 bytes are ten
            // packets, while 1900 bytes end inside one.
            if (size % 188 != 0 || !ReadAt(segment, 0, &sync, 1) || sync != 0x47)
                return false;
        }
        ++segments;
    }
    // The end tag must be the last non-blank line, which catches a playlist cut off between two
    // segments.
    if (last != "#EXT-X-ENDLIST" || segments == 0)
        return false;
    return !encrypted || FileSize(folder + "/key") == 16;
}

bool RecordHlsSizes(const std::string& folder) {
    std::ostringstream text;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        const std::string name = entry.path().filename().string();
        // The record cannot list itself, as its size is not known until it is written.
        if (name == "sizes")
            continue;
        // ReadSizes splits at white space, so file names in the folder must contain none.
        text << name << " " << FileSize(entry.path().string()) << "\n";
    }
    return !ec && WriteFileAtomically(folder + "/sizes", text.str());
}

}  // namespace media
}  // namespace devcloud
