/*
 * Writes the given bytes to NAME.png in a folder and answers true only after every byte is written
 * and the file is closed. The file is made through vtl::FreshFile, and a failed write or close
 * removes it again, so a partial picture is not left as a result. Each failure puts its reason in
 * *why.
 */
#include "ShotFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <vtl/FreshFile.h>

namespace ShotFile {

bool Save(const std::string& folder, const std::string& name, const char* data, size_t size, std::string* why)
{
    const std::string file = name + ".png";
    const std::string path = folder + "/" + file;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        *why = "\"" + name + "\" is not a plain file name";
        return false;
    }
    vtl::FreshFile fresh;
    if (!fresh.HoldFolder(folder)) {
        *why = "cannot write " + path + ": " + fresh.Why();
        return false;
    }
    const int fd = fresh.Make(file, 0, 0644);
    if (fd < 0) {
        *why = "cannot write " + path + ": " + fresh.Why();
        return false;
    }
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        // A signal interrupted the call before anything was written, so the same part is tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so it is reported as a full disk; retrying could loop
        // forever.
        if (n <= 0) {
            *why = "cannot write " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            fresh.Remove(file);
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // Some file systems report a write error only at close, so its result counts too.
    if (::close(fd) != 0) {
        *why = "cannot write " + path + ": " + std::strerror(errno);
        fresh.Remove(file);
        return false;
    }
    return true;
}

}  // namespace ShotFile
