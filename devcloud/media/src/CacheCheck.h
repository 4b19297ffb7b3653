#pragma once
// CacheCheck: what the clip cache reads back is checked before it is served, so that a file
// cut short (a full disk, a killed encoder) or damaged is made again instead of served or
// built upon. Each made file gets a size record beside it ("<file>.size"); an HLS folder gets
// one for all its files ("sizes"). A file whose record is missing (made before records were
// kept) is checked by its kind alone and then recorded.
// Pure functions over files; threads: any (several processes may share a folder: records are
// written under temporary names and renamed into place).
#include <string>

namespace devcloud {
namespace media {

enum class ClipKind {
    kH264,  // Annex B: starts with a start code
    kUlaw,  // mu-law samples: exactly the expected size
    kMp4,   // top-level boxes that fill the file exactly, with ftyp, moov and mdat
    kJpeg,  // SOI at the start, EOI at the end
};

struct ClipExpectation {
    ClipKind kind = ClipKind::kMp4;
    long long exactSize = 0;  // kUlaw: the size it must have
};

// True when the file is there, matches its size record (if any) and looks whole for its
// kind; records its size when it had no record.
bool ClipIntact(const std::string& path, const ClipExpectation& expect);
// After making the file: true when it looks whole for its kind, and then records its size.
bool AcceptMadeClip(const std::string& path, const ClipExpectation& expect);

// The HLS folder: a playlist that ends with EXT-X-ENDLIST, each segment it names present,
// of whole transport packets (plain) or whole cipher blocks (encrypted), a 16-byte key when
// encrypted, and every file the size its record says.
bool HlsIntact(const std::string& folder, bool encrypted);
// Writes the size record of the folder's files (before it is moved into place).
bool RecordHlsSizes(const std::string& folder);

// Pure checks of file contents, for the functions above and for tests.
bool Mp4BoxesComplete(const std::string& path);

}  // namespace media
}  // namespace devcloud
