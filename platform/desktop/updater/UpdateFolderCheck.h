#pragma once
// What an unpacked update must hold before it may take the program folder's place: the program
// the helper starts afterwards (a file it may run) and the update signing key (an Ed25519
// public key at resources/update-signing.pub), without which no later update could be checked.
// A folder lacking either would leave the user with a program that does not start or that can
// never be updated again, so the helper keeps the installed version instead.
// Plain C++, no Qt; any thread.
#include <string>

namespace updater {

// Where the signing key lies inside a program folder.
constexpr char kSigningKeyFile[] = "resources/update-signing.pub";

// Empty when `folder` holds `program` (a plain file name) as a file this process may run and a
// readable signing key; otherwise why not.
std::string CheckProgramFolder(const std::string& folder, const std::string& program);

}  // namespace updater
