#pragma once
// The update helper's work, apart from its command line: unpacking a package (a tar archive,
// compressed or not, read with libarchive) into a new folder, and swapping that folder in for
// the program folder. Refused, and with them the whole package: a member with an absolute path
// or a ".." piece; a symbolic link whose target is absolute or holds a ".." piece; a member,
// link target or hard-link target that passes through a symbolic link the package made earlier;
// anything but files, folders and links; more members or more unpacked bytes than the limits.
// Plain C++, no Qt; one thread.
#include <cstdint>
#include <functional>
#include <string>

namespace updater {

// Whether `path` (a member name or a hard link's target) stays inside the package: not empty,
// not absolute, no ".." piece.
bool IsInsidePath(const std::string& path);
// Whether a symbolic link named `member` may point at `target`: the member is inside, the
// target is relative and has no ".." piece (so it stays at or below the link's own folder).
bool IsInsideLink(const std::string& member, const std::string& target);

// What a package may hold at most. The program folder holds some hundred files and a few
// hundred MiB; the defaults leave ample room and stop a small package that unpacks into a
// full disk. A member's mode is the package's, within `modeMask`: never set-id bits, and by
// default no write for group or others (the program and its update signing key must stay the
// owner's to change).
struct UnpackLimits {
    static constexpr std::uint64_t kDefaultMaxBytes = 2ULL * 1024 * 1024 * 1024;  // 2 GiB unpacked
    static constexpr std::uint64_t kDefaultMaxMembers = 20000;
    static constexpr unsigned kDefaultModeMask = 0755;
    std::uint64_t maxBytes = kDefaultMaxBytes;      // file bytes, declared and written
    std::uint64_t maxMembers = kDefaultMaxMembers;  // entries of every kind
    unsigned modeMask = kDefaultModeMask;           // permission bits a member may keep
};

// Unpacks the package read from `packageFd` (from its start) into the existing empty folder
// `destination`. False with *error on any refused member or read failure (the folder may then
// hold part of the package).
bool Unpack(int packageFd, const std::string& destination, std::string* error, const UnpackLimits& limits = {});
// The same for the package file at `package`.
bool Unpack(const std::string& package, const std::string& destination, std::string* error,
            const UnpackLimits& limits = {});

// Says whether an unpacked folder may replace the program folder: empty when it may, else why
// not.
using FolderCheck = std::function<std::string(const std::string& folder)>;

// The step an Install failed in.
enum class InstallStep {
    kNone,
    kPrepare,  // the program folder is none, or no new folder can be made beside it
    kUnpack,   // the package is damaged, refused or cannot be written out
    kCheck,    // the check refused the unpacked folder
    kSwap,     // the folders could not be moved
};

// Unpacks into a new folder beside `programFolder`, asks `check` (when given) about it, then
// moves `programFolder` to "<programFolder>.previous" (replacing an older one) and the new
// folder to `programFolder`. The new folder takes the program folder's mode, and its members
// keep no permission the program folder lacks (within the limits' mask). On failure (the
// check's refusal included) the program folder is left as it was, the new folder removed, and
// *failedStep (when given) names the step.
bool Install(int packageFd, const std::string& programFolder, std::string* error,
             const UnpackLimits& limits = {}, const FolderCheck& check = {},
             InstallStep* failedStep = nullptr);
bool Install(const std::string& package, const std::string& programFolder, std::string* error,
             const UnpackLimits& limits = {}, const FolderCheck& check = {},
             InstallStep* failedStep = nullptr);

// Undoes Install: "<programFolder>.previous" becomes the program folder again and the folder it
// replaces (the version that was installed) is removed. False with *error when the previous
// folder is missing or cannot be moved back (the program folder then stays as it was).
bool PutBack(const std::string& programFolder, std::string* error);

// Waits until process `pid` has ended (gone, or ended and not yet collected by its parent);
// false when it still runs after `timeoutMs`.
bool WaitForExit(long pid, int timeoutMs);

}  // namespace updater
