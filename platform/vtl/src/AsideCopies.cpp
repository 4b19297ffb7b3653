/*
 * Names, finds and prunes the copies of a file that is set aside as damaged. A copy's name carries
 * its local time and, within one second, a rising number, and Order turns that ending into a
 * sortable pair. Copies lists the folder through it, oldest first; FreeName uses the list to
 * choose the next number, and Prune to delete from its front. Nothing is kept between calls: the
 * folder itself is the record.
 */
#include "vtl/AsideCopies.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <utility>

namespace vtl {

namespace {

const char kMark[] = ".damaged-";

// Uses lstat, so a link whose target is gone still counts as a taken name.
bool Exists(const std::string& path) {
    struct stat st = {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool Digits(const std::string& text, size_t from, size_t count) {
    if (from + count > text.size()) {
        return false;
    }
    for (size_t i = from; i < from + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

// The order of a copy's name after the mark: "yyyyMMdd-HHmmss" and an optional "-<n>" (the
// first copy of a second has none: it counts as 1). False when the text is no copy's name.
bool Order(const std::string& tail, std::pair<std::string, long>* order) {
    // The length test comes before tail[8] is read, and Digits checks its own range.
    if (!Digits(tail, 0, 8) || tail.size() < 15 || tail[8] != '-' || !Digits(tail, 9, 6)) {
        return false;
    }
    long number = 1;
    if (tail.size() > 15) {
        // The number starts after 15 stamp characters and a dash; at most nine digits keep stol
        // from overflowing.
        const size_t count = tail.size() - 16;
        if (tail[15] != '-' || count == 0 || count > 9 || !Digits(tail, 16, count)) {
            return false;
        }
        number = std::stol(tail.substr(16));
    }
    *order = {tail.substr(0, 15), number};
    return true;
}

}  // namespace

std::string AsideCopies::FreeName(const std::string& path) {
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    const std::string stem = path + kMark + stamp;
    // After every copy of the same second, even when an older one of them was removed: the
    // order of the names is the order the copies were made in.
    long last = 0;
    for (const std::string& copy : Copies(path)) {
        std::pair<std::string, long> order;
        // Searches for the last mark, since the path itself may contain one.
        if (Order(copy.substr(copy.rfind(kMark) + sizeof(kMark) - 1), &order) && order.first == stamp) {
            last = std::max(last, order.second);
        }
    }
    // With no copy this second the plain stem is used; with "-3" the highest, "-4" is next.
    std::string name = last == 0 ? stem : stem + "-" + std::to_string(last + 1);
    // Reached when the name is taken though the listing missed it, for instance in a folder that
    // cannot be read.
    for (long n = last + 2; Exists(name); ++n) {
        name = stem + "-" + std::to_string(n);
    }
    return name;
}

std::vector<std::string> AsideCopies::Copies(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + kMark;
    std::vector<std::pair<std::pair<std::string, long>, std::string>> found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            std::pair<std::string, long> order;
            if (name.compare(0, prefix.size(), prefix) == 0 && Order(name.substr(prefix.size()), &order)) {
                found.emplace_back(order, folder + "/" + name);
            }
        }
        ::closedir(dir);
    }
    // Sorts by stamp, then by number as a value, so "-10" follows "-9".
    std::sort(found.begin(), found.end());
    std::vector<std::string> copies;
    copies.reserve(found.size());
    for (auto& copy : found) {
        copies.push_back(std::move(copy.second));
    }
    return copies;
}

int AsideCopies::Prune(const std::string& path, const std::vector<std::string>& suffixes) {
    const std::vector<std::string> copies = Copies(path);
    int removed = 0;
    // Adding to i instead of subtracting from the unsigned size keeps a short list from wrapping
    // round.
    for (size_t i = 0; i + kMaxCopies < copies.size(); ++i) {
        if (std::remove(copies[i].c_str()) == 0) {
            ++removed;
        }
        // Companion files go even when removing the copy failed; only the copies themselves are
        // counted.
        for (const std::string& suffix : suffixes) {
            std::remove((copies[i] + suffix).c_str());
        }
    }
    return removed;
}

}  // namespace vtl
