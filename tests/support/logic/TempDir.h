#pragma once
// A fresh folder below the system's temporary folder, removed with everything in it when the
// object goes. Path() is empty when the folder could not be made.
//
// Threads: any; one object belongs to one thread at a time.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace logictest {

class TempDir {
public:
    // prefix: the start of the folder's name.
    explicit TempDir(const std::string& prefix = "vesk-test") {
        const std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) != nullptr) {
            m_path = buf.data();
        }
    }
    ~TempDir() {
        if (!m_path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_path, ec);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace logictest
