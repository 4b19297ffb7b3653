/*
 * Fills a new folder from a tar archive and exchanges it with the program folder by renaming.
 * Install makes a folder beside the program folder, lets Unpack fill it, asks the caller's check
 * and then does two renames; PutBack reverses them from the ".previous" folder that Install
 * leaves. Unpack tests each member's name and link target with the path helpers before writing
 * that member, and remembers the symbolic links for the members that follow. WaitForExit is
 * separate: it polls a process until it ends. What passes between Install and PutBack lies on
 * disk, in the folder names.
 */
#include "UpdateUnpacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <signal.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace updater {
namespace {

namespace fs = std::filesystem;

// Readers and writers share the type archive, so the deleter has to tell them apart. Each early
// return in Unpack relies on these two.
struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

// Returns false in every case, so that callers can set the message and leave in one statement; a
// null `error` drops the text.
bool Fail(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// The pieces of a relative path without "." pieces; false for ".." anywhere.
bool Pieces(const std::string& path, std::vector<std::string>* pieces) {
    size_t start = 0;
    // The "<=" lets a path ending in "/" make one last round with an empty piece. Empty pieces are
    // dropped, so "a//./b/" gives a and b. Pieces are appended to what the vector already holds,
    // which Unpack uses to resolve a link target on top of the link's folder.
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        const std::string piece = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece == "..") {
            return false;
        }
        if (!piece.empty() && piece != ".") {
            pieces->push_back(piece);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return true;
}

// "." or "./" (any number of them): the top of the package itself.
bool IsPackageRoot(const std::string& path) {
    std::vector<std::string> pieces;
    // "" and "/" yield no pieces either, so they are ruled out first.
    return !path.empty() && path[0] != '/' && Pieces(path, &pieces) && pieces.empty();
}

// Gives one spelling for each name: "a/./b" and "a//b" both become "a/b", which lets the set of
// links be searched by plain comparison.
std::string Join(const std::vector<std::string>& pieces, size_t count) {
    std::string path;
    for (size_t i = 0; i < count && i < pieces.size(); ++i) {
        if (i > 0) {
            path += '/';
        }
        path += pieces[i];
    }
    return path;
}

// Whether one of the first `count` leading parts of `pieces` (a, a/b, ...) is a link the
// package made.
bool PassesThroughLink(const std::vector<std::string>& pieces, size_t count, const std::set<std::string>& links) {
    // With the pieces lib, x, y and a count of 2, "lib" and "lib/x" are looked up. The caller's
    // count decides whether the last piece is tested as well.
    for (size_t i = 1; i <= count && i <= pieces.size(); ++i) {
        if (links.count(Join(pieces, i)) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsInsidePath(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return false;
    }
    std::vector<std::string> pieces;
    // A name without pieces, such as ".", means the folder itself and is no member.
    return Pieces(path, &pieces) && !pieces.empty();
}

bool IsInsideLink(const std::string& member, const std::string& target) {
    if (!IsInsidePath(member) || target.empty() || target[0] == '/') {
        return false;
    }
    std::vector<std::string> pieces;
    // Unlike a member name, a target may come out without pieces: "." is the link's own folder.
    return Pieces(target, &pieces);
}

bool Unpack(const std::string& package, const std::string& destination, std::string* error,
            const UnpackLimits& limits) {
    const int fd = open(package.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(error, "cannot read " + package);
    }
    // The descriptor belongs to this overload, which closes it on success and failure alike; the
    // other one leaves its descriptor open for the caller.
    const bool ok = Unpack(fd, destination, error, limits);
    close(fd);
    return ok;
}

bool Unpack(int packageFd, const std::string& destination, std::string* error, const UnpackLimits& limits) {
    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    std::unique_ptr<archive, WriteFree> out(archive_write_disk_new());
    if (!in || !out) {
        return Fail(error, "out of memory");
    }
    // Only tar, plain or packed with gzip or xz, is turned on; libarchive does not recognise
    // anything else as a package.
    archive_read_support_format_tar(in.get());
    archive_read_support_format_gnutar(in.get());
    archive_read_support_filter_gzip(in.get());
    archive_read_support_filter_xz(in.get());
    archive_read_support_filter_none(in.get());
    // The checks below come first; the writer's own guards stay on as a second line (every
    // path it gets is absolute: the destination folder joined with a checked member name).
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    // CheckPackage leaves the same descriptor at its end, so reading has to go back to the start.
    // When the descriptor or the seek is at fault, libarchive has no message to give and "not a
    // file" is used.
    if (packageFd < 0 || lseek(packageFd, 0, SEEK_SET) != 0 ||
        archive_read_open_fd(in.get(), packageFd, 64 * 1024) != ARCHIVE_OK) {
        const char* why = archive_error_string(in.get());
        return Fail(error, std::string("cannot read the package: ") + (why != nullptr ? why : "not a file"));
    }
    archive_entry* entry = nullptr;
    int members = 0;
    std::uint64_t headers = 0;
    std::uint64_t bytes = 0;
    std::set<std::string> links;  // the symbolic links made so far, as normalised member names
    for (;;) {
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) {
            break;
        }
        // A mere libarchive warning also ends the unpacking.
        if (r != ARCHIVE_OK) {
            return Fail(error, std::string("damaged package: ") + archive_error_string(in.get()));
        }
        // Counted before the top folder is skipped, so "./" uses up one of the allowed members.
        if (++headers > limits.maxMembers) {
            return Fail(error, "the package holds more than " + std::to_string(limits.maxMembers) + " members");
        }
        const char* rawName = archive_entry_pathname(entry);
        const std::string name = rawName != nullptr ? rawName : "";
        const mode_t type = archive_entry_filetype(entry);
        // Has to come before IsInsidePath, which refuses a name without pieces. A top entry that
        // is no folder goes on to that refusal.
        if (IsPackageRoot(name) && type == AE_IFDIR) {
            continue;  // "./": the package's own top folder, already there
        }
        if (!IsInsidePath(name)) {
            return Fail(error, "refused member \"" + name + "\": outside the package");
        }
        std::vector<std::string> namePieces;
        // IsInsidePath has passed the name, so this cannot fail and gives at least one piece; the
        // "size() - 1" below cannot wrap.
        Pieces(name, &namePieces);
        const std::string normalised = Join(namePieces, namePieces.size());
        // Once the package has made a link "lib", the first test refuses "lib/a" and the second
        // refuses another "lib". Only links are looked up, not files or folders that came before.
        if (PassesThroughLink(namePieces, namePieces.size() - 1, links) || links.count(normalised) != 0) {
            return Fail(error, "refused member \"" + name + "\": it would pass through or replace a link");
        }
        const char* hardlink = archive_entry_hardlink(entry);
        // Tar records no file type for a hard link, so this test must come before those on `type`,
        // or the last branch could refuse the member.
        if (hardlink != nullptr) {
            std::vector<std::string> targetPieces;
            if (!IsInsidePath(hardlink) || !Pieces(hardlink, &targetPieces)) {
                return Fail(error, "refused member \"" + name + "\": link out of the package");
            }
            // The count takes in the last piece: the hard link's target must not be a symbolic
            // link itself either.
            if (PassesThroughLink(targetPieces, targetPieces.size(), links)) {
                return Fail(error, "refused member \"" + name + "\": its link passes through another link");
            }
            // A hard link's target is a member name and has to be moved under the destination like
            // the member's own path. A symbolic link's target is relative to the link's folder and
            // stays as it is.
            archive_entry_set_hardlink(entry, (destination + "/" + hardlink).c_str());
        } else if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || !IsInsideLink(name, target)) {
                return Fail(error, "refused member \"" + name + "\": link out of the package");
            }
            // The target as a member name: the link's folder, then the target's pieces.
            std::vector<std::string> resolved(namePieces.begin(), namePieces.end() - 1);
            // For the member a/b/l with the target c/d the list starts as a, b and grows to a, b,
            // c, d; then "a", "a/b" and "a/b/c" are looked up, but not the final target. The
            // target "." adds nothing, and the size test skips the lookup; for a link at the top
            // the list would even be empty.
            const size_t folderPieces = resolved.size();
            Pieces(target, &resolved);
            if (resolved.size() > folderPieces &&
                PassesThroughLink(resolved, resolved.size() - 1, links)) {
                return Fail(error, "refused member \"" + name + "\": its target passes through another link");
            }
            links.insert(normalised);
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return Fail(error, "refused member \"" + name + "\": not a file, folder or link");
        }
        if (type == AE_IFREG && hardlink == nullptr) {
            const la_int64_t declared = archive_entry_size(entry);
            // Refuses an oversized file before it is created. The subtraction cannot wrap, because
            // `bytes` never grows past the limit: with a limit of 100 and 70 written, 30 more pass
            // and 31 do not.
            if (declared < 0 || static_cast<std::uint64_t>(declared) > limits.maxBytes - bytes) {
                return Fail(error, "the package unpacks to more than " + std::to_string(limits.maxBytes) + " bytes");
            }
        }
        // No set-id bits from a package, and nothing beyond the mask.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777 & limits.modeMask);
        // Changed only after all checks on the name; `name` is a copy, so the messages below still
        // show the package's own spelling.
        archive_entry_set_pathname(entry, (destination + "/" + name).c_str());
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            return Fail(error, "cannot write \"" + name + "\": " + archive_error_string(out.get()));
        }
        // Data stored with a hard link is not written; reading the next header skips it.
        if (archive_entry_size(entry) > 0 && hardlink == nullptr) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                // The block belongs to the reader and lasts until the next read. Its offset is
                // passed on to the writer, so the holes of a sparse file stay in place.
                const int d = archive_read_data_block(in.get(), &block, &size, &offset);
                if (d == ARCHIVE_EOF) {
                    break;
                }
                if (d != ARCHIVE_OK) {
                    return Fail(error, std::string("damaged package: ") + archive_error_string(in.get()));
                }
                // The declared size was tested above, but what counts towards the limit is the
                // data that really arrives, tested before it is written.
                if (size > limits.maxBytes - bytes) {
                    return Fail(error,
                                "the package unpacks to more than " + std::to_string(limits.maxBytes) + " bytes");
                }
                bytes += size;
                if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK) {
                    return Fail(error, "cannot write \"" + name + "\": " + archive_error_string(out.get()));
                }
            }
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            return Fail(error, "cannot write \"" + name + "\": " + archive_error_string(out.get()));
        }
        ++members;
    }
    // libarchive sets the final modes and times of folders only on closing, since filling a folder
    // changes its time and may need write permission. Success can be told only after this.
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        return Fail(error, std::string("cannot finish unpacking: ") + archive_error_string(out.get()));
    }
    // Counts the members written, not the headers, so a package holding just "./" is empty.
    if (members == 0) {
        return Fail(error, "the package is empty");
    }
    return true;
}

bool Install(const std::string& package, const std::string& programFolder, std::string* error,
             const UnpackLimits& limits, const FolderCheck& check, InstallStep* failedStep) {
    const int fd = open(package.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // An unreadable package counts as a failed unpack, and the program folder has not been
        // looked at yet.
        if (failedStep != nullptr) {
            *failedStep = InstallStep::kUnpack;
        }
        return Fail(error, "cannot read " + package);
    }
    const bool ok = Install(fd, programFolder, error, limits, check, failedStep);
    close(fd);
    return ok;
}

namespace {

// The program folder as given, without a trailing "/".
fs::path FolderPath(const std::string& programFolder) {
    fs::path folder = fs::path(programFolder).lexically_normal();
    // "/opt/app/" has an empty last part, and its parent path is "/opt/app". Without this step,
    // adding ".previous" would name something inside the folder instead of beside it.
    if (!folder.has_filename()) {
        folder = folder.parent_path();
    }
    return folder;
}

// A new empty folder "<folder><suffix>XXXXXX" beside `folder`; empty when none can be made.
fs::path MakeFolderBeside(const fs::path& folder, const std::string& suffix) {
    // A folder with the same parent is normally on the same file system, which a rename needs.
    const std::string pattern = folder.string() + suffix + "XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable copy with its own
    // terminating null.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        return fs::path();
    }
    return fs::path(buffer.data());
}

}  // namespace

bool Install(int packageFd, const std::string& programFolder, std::string* error, const UnpackLimits& limits,
             const FolderCheck& check, InstallStep* failedStep) {
    // Writes *failedStep on failure only; after success it keeps the caller's value.
    const auto failAt = [error, failedStep](InstallStep step, const std::string& text) {
        if (failedStep != nullptr) {
            *failedStep = step;
        }
        return Fail(error, text);
    };
    std::error_code ec;
    const fs::path folder = FolderPath(programFolder);
    // Does not follow links: a program folder that is a symbolic link is refused, as the renames
    // below would move the link and not the folder.
    const fs::file_status folderStatus = fs::symlink_status(folder, ec);
    if (ec || !fs::is_directory(folderStatus)) {
        return failAt(InstallStep::kPrepare, "not a program folder: " + programFolder);
    }
    const fs::path fresh = MakeFolderBeside(folder, ".new-");
    if (fresh.empty()) {
        return failAt(InstallStep::kPrepare, "cannot make a folder beside " + folder.string());
    }
    // Members get no permission the program folder itself does not give.
    UnpackLimits own = limits;
    // A program folder of mode 0750 turns the default mask 0755 into 0750, so a member of mode
    // 0755 is written as 0750.
    own.modeMask &= static_cast<unsigned>(folderStatus.permissions()) & 0777;
    std::string why;
    if (!Unpack(packageFd, fresh.string(), &why, own)) {
        fs::remove_all(fresh, ec);
        return failAt(InstallStep::kUnpack, why);
    }
    if (check) {
        // Asked while the program folder is still in place, so a refusal costs only the new
        // folder.
        why = check(fresh.string());
        if (!why.empty()) {
            fs::remove_all(fresh, ec);
            return failAt(InstallStep::kCheck, why);
        }
    }
    // mkdtemp made the folder with mode 0700. The program folder's mode comes after the unpacking,
    // so one without write permission does not hinder that.
    fs::permissions(fresh, folderStatus.permissions(), ec);
    const fs::path previous = folder.string() + ".previous";
    // A folder cannot be renamed onto one that has content, so an older copy goes first. If some
    // of it remains, the rename below fails and reports it.
    fs::remove_all(previous, ec);
    fs::rename(folder, previous, ec);
    if (ec) {
        fs::remove_all(fresh, ec);
        return failAt(InstallStep::kSwap, "cannot move the program folder aside: " + ec.message());
    }
    // Until this rename is done there is no folder under the program's name.
    fs::rename(fresh, folder, ec);
    if (ec) {
        // The calls that clean up overwrite `ec`, so its message is taken first. The old folder
        // then returns to its name before the new one is deleted.
        const std::string message = ec.message();
        fs::rename(previous, folder, ec);
        fs::remove_all(fresh, ec);
        return failAt(InstallStep::kSwap, "cannot move the new program folder in: " + message);
    }
    return true;
}

bool PutBack(const std::string& programFolder, std::string* error) {
    std::error_code ec;
    const fs::path folder = FolderPath(programFolder);
    const fs::path previous = folder.string() + ".previous";
    // is_directory follows links, so a symbolic link has to be ruled out separately.
    if (!fs::is_directory(previous, ec) || fs::is_symlink(previous, ec)) {
        return Fail(error, "no previous version beside " + folder.string());
    }
    // The installed version moves aside into an empty folder of its own (a rename may replace
    // an empty folder), so that nothing of another name is ever overwritten.
    const fs::path failed = MakeFolderBeside(folder, ".failed-");
    if (failed.empty()) {
        return Fail(error, "cannot make a folder beside " + folder.string());
    }
    fs::rename(folder, failed, ec);
    if (ec) {
        const std::string message = ec.message();
        // The rename failed, so this folder is still empty and a plain remove will do.
        fs::remove(failed, ec);
        return Fail(error, "cannot move the installed version aside: " + message);
    }
    fs::rename(previous, folder, ec);
    if (ec) {
        const std::string message = ec.message();
        // Takes back the first rename, so that the installed version has its name again.
        fs::rename(failed, folder, ec);
        return Fail(error, "cannot move the previous version back: " + message);
    }
    // The previous version is already in place, so a leftover here does not count as a failure.
    fs::remove_all(failed, ec);
    return true;
}

namespace {

// An ended process whose parent has not collected it yet: its state in /proc is "Z".
bool IsZombie(long pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Without a stat file the process is not called a zombie; WaitForExit learns from kill whether
    // it is gone.
    if (fd < 0) {
        return false;
    }
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof(buffer) - 1);
    close(fd);
    if (n <= 0) {
        return false;
    }
    const std::string stat(buffer, static_cast<size_t>(n));
    // The state stands two characters after the parenthesis: in "42 (a) b) Z 1" the last ")" is at
    // index 8 and the "Z" at 10.
    const size_t nameEnd = stat.rfind(')');  // the name may hold anything but ends at the last ')'
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] == 'Z';
}

}  // namespace

bool WaitForExit(long pid, int timeoutMs) {
    // The steady clock keeps the timeout right when the system time is changed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Signal 0 sends nothing and only asks whether the process exists. Any error but ESRCH,
        // such as a lack of permission, means that it still does. A zombie still answers, hence
        // the second test.
        if ((kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) || IsZombie(pid)) {
            return true;
        }
        // Comes after the test of the process, so a timeout of 0 still looks once. With 250 ms the
        // looks fall at about 0, 100, 200 and 300 ms, so the wait can run over by one pause.
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace updater
