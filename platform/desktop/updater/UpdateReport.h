#pragma once
// How an update ended, as the update helper leaves it for the program's next start: a small
// text file of three lines, "result=installed" or "result=failed", "version=<offered version>"
// and "reason=<why not>" (empty when installed). The helper writes it; the program reads it once,
// logs and shows it, and removes it. Texts are kept to one line of printable characters.
// Plain C++, no Qt; any thread.
#include <string>

namespace updater {

struct UpdateReport {
    bool installed = false;
    std::string version;
    std::string reason;
};

// The longest text kept of a version or a reason, and the largest report file read.
constexpr size_t kMaxReportText = 512;
constexpr size_t kMaxReportBytes = 4096;

// The file's text, and the report read back from it; false when the text is no report.
std::string FormatReport(const UpdateReport& report);
bool ParseReport(const std::string& text, UpdateReport* report);

// Writes the report to `path` (owner-only, replacing an earlier one at once); false with *error.
bool WriteReport(const std::string& path, const UpdateReport& report, std::string* error);
// Reads the report at `path`; false when there is none or it is no report.
bool ReadReport(const std::string& path, UpdateReport* report);

}  // namespace updater
