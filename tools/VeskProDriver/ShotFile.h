#pragma once
// ShotFile: a picture the driver saves as NAME.png in the shots folder given on its command line,
// a folder the person chooses (often a shared one such as /tmp). The folder is held once and the
// picture made new in it (vtl::FreshFile): a link, a hard link, another user's file or a folder
// planted at the picture's name is left as it is and the save fails with the reason, never
// written through. The picture an earlier run left under that name (a file of this user with no
// other name) is replaced, as a run again is expected to.
// Threads: the driver's (GUI) thread.
#include <cstddef>
#include <string>

namespace ShotFile {

// Saves `size` bytes as `name` + ".png" in `folder`; false with *why (naming the file) otherwise.
// `name` is one plain name (no '/', not "." or "..").
bool Save(const std::string& folder, const std::string& name, const char* data, size_t size, std::string* why);

}  // namespace ShotFile
