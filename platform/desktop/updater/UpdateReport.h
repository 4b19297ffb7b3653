#pragma once
// How an update ended, as the update helper leaves it for the program's next start: a small
// text file of four lines, "result=installed" or "result=failed", "version=<offered version>",
// "code=<why not, as a code>" and "reason=<why not, in the helper's words>" (both empty when
// installed). The helper writes it; the program reads it once, logs the reason, tells the user
// in its own language from the code, and removes the file. Texts are kept to one line of
// printable characters. A report of an older helper has no code line (its code reads empty).
// Plain C++, no Qt; any thread.
#include <string>

namespace updater {

struct UpdateReport {
    bool installed = false;
    std::string version;
    std::string code;    // one of the reason codes below; empty when installed
    std::string reason;  // the helper's own words, for the log
};

// Why an update was not installed, as the report's code line names it. The program knows each
// by its code; one it does not know (a newer helper's) or none (an older helper's) is told
// without a reason.
namespace reason {
constexpr char kProgramStillRunning[] = "program-still-running";  // nothing changed, package kept
constexpr char kPackageUnreadable[] = "package-unreadable";
constexpr char kNoSigningKey[] = "no-signing-key";              // the installed program's key
constexpr char kPackageUnverified[] = "package-unverified";     // SHA-256 or signature
constexpr char kPackageNotUnpacked[] = "package-not-unpacked";  // damaged, refused or not written
constexpr char kPackageIncomplete[] = "package-incomplete";     // no program or no signing key
constexpr char kFolderNotReplaced[] = "folder-not-replaced";
// The new version did not start (it has been ended) and the previous one was put back:
constexpr char kNewVersionFailed[] = "new-version-failed";  // not run, or ended with a failure or a signal
constexpr char kNewVersionEnded[] = "new-version-ended";    // ended with status 0 before it said it started
constexpr char kNewVersionStopped[] = "new-version-stopped";  // stopped before it said it started
constexpr char kNewVersionUnresponsive[] = "new-version-unresponsive";  // did not say it started in time
// The new version did not start, and the previous one could not be put back.
constexpr char kPreviousNotPutBack[] = "previous-not-put-back";
}  // namespace reason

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
