#pragma once
// Recognises the program's update helper (veskpro-update in the program folder) among the
// launcher's children. The program starts it detached just before it ends, so the launcher
// adopts it; it waits for the program to end, swaps the program folder and starts the program
// again as its own child, which comes to the launcher when the helper ends. Until then an update
// is in progress: the helper must not be ended (a kill during the swap would leave it half done)
// and the launcher stays for the version it starts.
//
// The helper is known by its executable file (device and inode of /proc/PID/exe), not by its
// path: the helper renames the program folder under itself. Every file seen at the helper's
// place in the program folder counts (the one installed by an update too), so a helper started
// from it is known whatever became of the folder since.
// Plain C++; the launcher's one thread.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class UpdateHelpers {
public:
    // `programFolder`: the folder of the program the launcher started ("" when unknown: then
    // no child is an update helper).
    explicit UpdateHelpers(std::string programFolder);

    // The folder of `program` as execvp finds it: its folder part, else the first folder of
    // PATH holding an executable file of that name; "" when there is none.
    static std::string FolderOf(const std::string& program);

    // Looks at the helper's place in the program folder again (an update may have put another
    // file there), then answers whether one of `children` is an update helper.
    bool AnyAmong(const std::vector<pid_t>& children);

private:
    using FileId = std::pair<dev_t, ino_t>;

    void NoteHelperFile();
    bool IsHelper(pid_t pid) const;

    static constexpr size_t kMaxFiles = 16;  // one more per update installed in one run
    std::string m_helperPath;
    std::vector<FileId> m_helperFiles;
};
