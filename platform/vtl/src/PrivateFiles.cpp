/*
 * Makes the missing folders above a file, mode 0700 each; existing ones keep their mode, and the
 * file itself is not created.
 */
#include "vtl/PrivateFiles.h"

#include <sys/stat.h>

#include <cerrno>

namespace vtl {

bool MakePrivateParentFolders(const std::string& file) {
    for (size_t pos = file.find('/', 1); pos != std::string::npos; pos = file.find('/', pos + 1)) {
        const std::string dir = file.substr(0, pos);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

}  // namespace vtl
