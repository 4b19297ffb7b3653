/*
 * Checks the program first and the key second, and returns the first failure as a sentence; later
 * checks are not made.
 */
#include "UpdateFolderCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include "UpdateSignature.h"

namespace updater {

std::string CheckProgramFolder(const std::string& folder, const std::string& program) {
    const std::string path = folder + "/" + program;
    struct stat st {};
    // A name with a slash could lead out of the folder or into a subfolder, so it is refused
    // before stat.
    if (program.empty() || program.find('/') != std::string::npos || stat(path.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
        return "the new version holds no program " + program;
    }
    if (access(path.c_str(), X_OK) != 0) {
        return "the new version's program " + program + " cannot be run";
    }
    const std::string key = folder + "/" + kSigningKeyFile;
    // Asked separately, so that a missing key and an unusable one give different answers.
    if (access(key.c_str(), F_OK) != 0) {
        return "the new version holds no update signing key";
    }
    std::string pem;
    std::string why;
    if (!ReadPublicKey(key, &pem, &why) || !IsPublicKey(pem)) {
        return "the new version's update signing key is not a public key";
    }
    return std::string();
}

}  // namespace updater
