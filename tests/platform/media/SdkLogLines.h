#pragma once
// SdkLogLines: the lines of the SDK's log that hold a text, written while it lives: why a play,
// a talk or a download ended, as the SDK counted it (what the program read, not what a server's
// sockets took). One at a time: it takes the log's capture sink. Lines() and the accessors on
// any thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include <vtl/DPrintLog.h>

namespace mediatest {

class SdkLogLines {
public:
    explicit SdkLogLines(std::string text) : m_text(std::move(text)) {
        vtl::DPrintLog::instance()->SetCaptureSink([this](int, const std::string& line) {
            if (line.find(m_text) != std::string::npos) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines += line + "\n";
            }
        });
    }
    ~SdkLogLines() { vtl::DPrintLog::instance()->SetCaptureSink(nullptr); }
    std::string Lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    bool Has(const std::string& text) const { return Lines().find(text) != std::string::npos; }
    // The count in "<count> bytes without a packet", or -1.
    int64_t BytesWithoutPacket() const {
        const std::string lines = Lines();
        const size_t at = lines.find(" bytes without a packet");
        if (at == std::string::npos)
            return -1;
        const size_t from = lines.find_last_not_of("0123456789", at - 1) + 1;
        return std::stoll(lines.substr(from, at - from));
    }

private:
    const std::string m_text;
    mutable std::mutex m_mutex;
    std::string m_lines;
};

}  // namespace mediatest
