#include "UpdateHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char kHelperName[] = "veskpro-update";

}  // namespace

UpdateHelpers::UpdateHelpers(std::string programFolder)
    : m_helperPath(programFolder.empty() ? std::string() : programFolder + "/" + kHelperName)
{
    NoteHelperFile();
}

std::string UpdateHelpers::FolderOf(const std::string& program)
{
    const size_t slash = program.rfind('/');
    if (slash != std::string::npos) {
        return slash == 0 ? std::string("/") : program.substr(0, slash);
    }
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    size_t from = 0;
    for (;;) {
        const size_t colon = folders.find(':', from);
        std::string folder = folders.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        if (folder.empty()) {
            folder = ".";
        }
        if (access((folder + "/" + program).c_str(), X_OK) == 0) {
            return folder;
        }
        if (colon == std::string::npos) {
            return std::string();
        }
        from = colon + 1;
    }
}

bool UpdateHelpers::AnyAmong(const std::vector<pid_t>& children)
{
    NoteHelperFile();
    return std::any_of(children.begin(), children.end(), [this](pid_t pid) { return IsHelper(pid); });
}

void UpdateHelpers::NoteHelperFile()
{
    struct stat st {};
    if (m_helperPath.empty() || stat(m_helperPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    const FileId id{st.st_dev, st.st_ino};
    if (std::find(m_helperFiles.begin(), m_helperFiles.end(), id) != m_helperFiles.end()) {
        return;
    }
    if (m_helperFiles.size() == kMaxFiles) {
        m_helperFiles.erase(m_helperFiles.begin());
    }
    m_helperFiles.push_back(id);
}

bool UpdateHelpers::IsHelper(pid_t pid) const
{
    // The file the process runs, wherever it is now (renamed or removed); a process that has
    // ended has none.
    struct stat st {};
    if (stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &st) != 0) {
        return false;
    }
    return std::find(m_helperFiles.begin(), m_helperFiles.end(), FileId{st.st_dev, st.st_ino}) !=
           m_helperFiles.end();
}
