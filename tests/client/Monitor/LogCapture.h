#pragma once
// Collects the lines of the program's print log while it exists (every level). Any thread logs;
// read on the test thread.
#include <mutex>
#include <string>
#include <vector>

#include "vtl/DPrintLog.h"

class LogCapture {
public:
    LogCapture()
    {
        m_level = vtl::DPrintLog::instance()->GetLevel();
        vtl::DPrintLog::instance()->SetLevel(0);
        vtl::DPrintLog::instance()->SetCaptureSink([this](int level, const std::string& line) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lines.push_back(std::to_string(level) + " " + line);
        });
    }
    ~LogCapture()
    {
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        vtl::DPrintLog::instance()->SetLevel(m_level);
    }
    // Lines ("<level> <line>") that contain `part`.
    std::vector<std::string> With(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::string> out;
        for (const std::string& line : m_lines) {
            if (line.find(part) != std::string::npos)
                out.push_back(line);
        }
        return out;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
    int m_level = 0;
};
