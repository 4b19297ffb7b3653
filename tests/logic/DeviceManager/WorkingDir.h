#pragma once
// Runs a test body in another working folder (the device manager reads its test-mode mock
// file from there) and goes back when the object goes. Test thread only.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace devmgrtest {

class WorkingDir {
public:
    explicit WorkingDir(const std::string& dir) {
        char buf[4096];
        if (getcwd(buf, sizeof(buf)) != nullptr) {
            m_old = buf;
        }
        m_ok = chdir(dir.c_str()) == 0;
    }
    ~WorkingDir() {
        if (!m_old.empty() && chdir(m_old.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << m_old;
        }
    }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;
    bool Ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok = false;
};

}  // namespace devmgrtest
