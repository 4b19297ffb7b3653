#pragma once
// Folders only their owner may enter: every data and log folder of the system is made 0700.
// Threads: any.
#include <string>

namespace vtl {

// Makes the missing folders above `file`, each 0700; folders that exist are left as they are.
// False when one could not be made.
bool MakePrivateParentFolders(const std::string& file);

}  // namespace vtl
