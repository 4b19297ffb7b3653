#pragma once
// The update helper's work, apart from its command line: unpacking a package (a tar archive,
// compressed or not, read with libarchive) into a new folder, and swapping that folder in for
// the program folder. Members with an absolute path, a ".." piece, or a link that points out of
// the package refuse the whole package; only files, folders and such links are taken. Plain
// C++, no Qt; one thread.
#include <string>

namespace updater {

// Whether `path` (a member name or a hard link's target) stays inside the package: not empty,
// not absolute, no ".." piece.
bool IsInsidePath(const std::string& path);
// Whether a symbolic link named `member` with `target` resolves inside the package.
bool IsInsideLink(const std::string& member, const std::string& target);

// Unpacks `package` into the existing empty folder `destination`. False with *error on any
// refused member or read failure (the folder may then hold part of the package).
bool Unpack(const std::string& package, const std::string& destination, std::string* error);

// Unpacks into a new folder beside `programFolder`, then moves `programFolder` to
// "<programFolder>.previous" (replacing an older one) and the new folder to `programFolder`.
// On failure the program folder is left as it was and the new folder removed.
bool Install(const std::string& package, const std::string& programFolder, std::string* error);

// Waits until process `pid` no longer exists; false when it still runs after `timeoutMs`.
bool WaitForExit(long pid, int timeoutMs);

}  // namespace updater
