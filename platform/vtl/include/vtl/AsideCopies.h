#pragma once
// AsideCopies: where a damaged file goes when the program starts over without it. A damaged
// file is renamed "<file>.damaged-<yyyyMMdd-HHmmss>" (with "-<n>" when that name is taken), so
// that what it held is not lost at once; of those copies only the newest kMaxCopies are kept,
// so that a file damaged on every start (a disk that spoils it, a tool that writes it wrongly)
// does not fill the folder. Files that belong to a copy (an SQLite journal: "<copy>-journal")
// go with it.
//
// Threads: any (one call touches only the files of its path).
#include <string>
#include <vector>

namespace vtl {

class AsideCopies {
public:
    static constexpr int kMaxCopies = 2;

    // A name for a new copy of the file at path that no file has yet.
    static std::string FreeName(const std::string& path);
    // The copies of the file at path that exist, oldest first (by the time and number in their
    // names). Files belonging to a copy are not counted.
    static std::vector<std::string> Copies(const std::string& path);
    // Removes all but the newest kMaxCopies copies, each with path + suffix for every suffix
    // given; the number removed.
    static int Prune(const std::string& path, const std::vector<std::string>& suffixes = {});
};

}  // namespace vtl
