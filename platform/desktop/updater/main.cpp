// veskpro-update --package=FILE --folder=DIR --pid=N --version=V --sha256=HEX --signature=B64
//                --report=FILE [--wait-ms=MS] [--stay-up-ms=MS] -- PROGRAM [ARGUMENT...]
// Started by the program after it downloaded and checked an update, just before it ends: waits
// for the program (process N) to end, checks the package again itself (its SHA-256 and the
// Ed25519 signature over "<version>\n<sha256>", with the key of the installed program,
// DIR/resources/update-signing.pub), unpacks it into a new folder beside DIR (its files with no
// permission DIR lacks, never group or other write), checks that the new folder holds PROGRAM
// and a signing key, and swaps it in, keeping the old one as "DIR.previous". The package is
// removed afterwards. How it ended goes to the report file (read by the program at its next
// start: a reason code the program tells in its own language, and the helper's own words for
// its log) and to standard error; then PROGRAM (a file name in DIR: the new version, or the old
// one when nothing was installed) is started with the arguments, detached. The new version
// counts as started only once it says so over the start channel the helper hands it (see
// StartedChannel.h), within MS milliseconds of --stay-up-ms (a minute unless told: a first start
// on a loaded machine takes several seconds to its window); when it cannot be started, ends first
// (with any status), stops, says something else, or stays silent, it is ended at once, the old
// folder is put back, the old version started and the failure reported. When the program does
// not end in time (MS milliseconds of --wait-ms, two minutes unless told) nothing is changed and
// nothing started (it still runs); the report says so and the package stays.
// Exit status: 0 installed, 1 not installed, 2 bad command line.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "ProgramStart.h"
#include "UpdateFolderCheck.h"
#include "UpdateReport.h"
#include "UpdateSignature.h"
#include "UpdateUnpacker.h"

namespace {

constexpr long kWaitMs = 120000;
constexpr long kMaxWaitMs = 600000;

struct Options {
    std::string package;
    std::string folder;
    long pid = 0;
    long waitMs = kWaitMs;
    long stayUpMs = updater::kDefaultStayUpMs;
    updater::UpdateClaim claim;
    std::string report;
    std::string program;
    std::vector<std::string> arguments;
};

// A decimal number in [1, max].
bool ParsePositive(const std::string& text, long max, long* number) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value <= 0 || value > max) {
        return false;
    }
    *number = value;
    return true;
}

// A file name in the program folder: no folder part, not "." or "..".
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool Parse(int argc, char** argv, Options* o) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) != 0 || eq == std::string::npos) {
            return false;
        }
        const std::string name = arg.substr(0, eq);
        const std::string value = arg.substr(eq + 1);
        if (name == "--package") {
            o->package = value;
        } else if (name == "--folder") {
            o->folder = value;
        } else if (name == "--pid") {
            if (!ParsePositive(value, std::numeric_limits<pid_t>::max(), &o->pid)) {
                return false;
            }
        } else if (name == "--wait-ms") {
            if (!ParsePositive(value, kMaxWaitMs, &o->waitMs)) {
                return false;
            }
        } else if (name == "--stay-up-ms") {
            if (!ParsePositive(value, kMaxWaitMs, &o->stayUpMs)) {
                return false;
            }
        } else if (name == "--version") {
            o->claim.version = value;
        } else if (name == "--sha256") {
            o->claim.sha256Hex = value;
        } else if (name == "--signature") {
            o->claim.signatureBase64 = value;
        } else if (name == "--report") {
            o->report = value;
        } else {
            return false;
        }
    }
    if (i >= argc) {
        return false;
    }
    o->program = argv[i];
    for (++i; i < argc; ++i) {
        o->arguments.push_back(argv[i]);
    }
    return !o->package.empty() && !o->folder.empty() && o->pid > 0 && !o->claim.version.empty() &&
           !o->claim.sha256Hex.empty() && !o->claim.signatureBase64.empty() && !o->report.empty() &&
           IsPlainName(o->program);
}

// Why an update was not installed: a reason code for the program, and the helper's own words.
struct Failure {
    std::string code;
    std::string text;
    bool Empty() const { return text.empty(); }
};

Failure ForInstallStep(updater::InstallStep step, const std::string& text) {
    switch (step) {
        case updater::InstallStep::kUnpack:
            return {updater::reason::kPackageNotUnpacked, text};
        case updater::InstallStep::kCheck:
            return {updater::reason::kPackageIncomplete, text};
        default:
            return {updater::reason::kFolderNotReplaced, text};
    }
}

// Checks and installs; empty when installed, else why not.
Failure CheckAndInstall(const Options& o) {
    const int fd = open(o.package.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return {updater::reason::kPackageUnreadable, "the package cannot be read"};
    }
    struct stat st {};
    Failure failure;
    std::string key;
    std::string problem;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        failure = {updater::reason::kPackageUnreadable, "the package is not a file"};
    } else if (!updater::ReadPublicKey(o.folder + "/" + updater::kSigningKeyFile, &key, &problem)) {
        failure = {updater::reason::kNoSigningKey, problem};
    } else if (problem = updater::CheckPackage(fd, o.claim, key); !problem.empty()) {
        failure = {updater::reason::kPackageUnverified, problem};
    } else {
        const updater::FolderCheck holdsProgramAndKey = [&o](const std::string& folder) {
            return updater::CheckProgramFolder(folder, o.program);
        };
        updater::InstallStep step = updater::InstallStep::kNone;
        if (!updater::Install(fd, o.folder, &problem, {}, holdsProgramAndKey, &step)) {
            failure = ForInstallStep(
                step, problem.empty() ? std::string("the package could not be installed") : problem);
        }
    }
    close(fd);
    return failure;
}

void Report(const Options& o, bool installed, const Failure& failure) {
    updater::UpdateReport report;
    report.installed = installed;
    report.version = o.claim.version;
    report.code = failure.code;
    report.reason = failure.text;
    std::string error;
    if (!updater::WriteReport(o.report, report, &error)) {
        std::cerr << "veskpro-update: " << error << std::endl;
    }
}

// Starts the program; false (said on standard error) when it could not be started.
bool Start(const Options& o) {
    std::string error;
    if (updater::StartProgram(o.folder, o.program, o.arguments, &error) < 0) {
        std::cerr << "veskpro-update: " << error << std::endl;
        return false;
    }
    return true;
}

// How the new version failed to start: the reason code for the program, and the helper's words.
struct StartFailure {
    std::string code;
    std::string text;
};

// Starts the new version and watches it for the stay-up time; empty when it said it started,
// else how it failed (the program ended and collected).
StartFailure StartNewVersion(const Options& o) {
    std::string error;
    int channel = -1;
    const pid_t child = updater::StartProgram(o.folder, o.program, o.arguments, &error, &channel);
    if (child < 0) {
        return {updater::reason::kNewVersionFailed, error};
    }
    const int stayUpMs = static_cast<int>(o.stayUpMs);
    const updater::StartOutcome outcome = updater::WatchStart(child, channel, stayUpMs);
    using Result = updater::StartOutcome::Result;
    switch (outcome.result) {
        case Result::kStarted:
            std::cerr << "veskpro-update: version " << o.claim.version << " started ("
                      << updater::DescribeOutcome(outcome, stayUpMs) << ")" << std::endl;
            return {};
        case Result::kEnded:
            // Status 0 before it said it started: it closed by itself rather than failed.
            return {WIFEXITED(outcome.waitStatus) && WEXITSTATUS(outcome.waitStatus) == 0
                        ? updater::reason::kNewVersionEnded
                        : updater::reason::kNewVersionFailed,
                    updater::DescribeOutcome(outcome, stayUpMs)};
        case Result::kStopped:
            return {updater::reason::kNewVersionStopped, updater::DescribeOutcome(outcome, stayUpMs)};
        case Result::kSilent:
        case Result::kClosed:
        case Result::kOtherWords:
            return {updater::reason::kNewVersionUnresponsive, updater::DescribeOutcome(outcome, stayUpMs)};
        case Result::kLost:
            break;
    }
    return {updater::reason::kNewVersionFailed, updater::DescribeOutcome(outcome, stayUpMs)};
}

}  // namespace

int main(int argc, char** argv) {
    // Our output may go to a pipe nobody reads any more (the program that started us ended).
    std::signal(SIGPIPE, SIG_IGN);
    // The started program is watched as our child: its end must not be collected by anyone else
    // (an ignored SIGCHLD, inherited from whoever started us, would do that).
    std::signal(SIGCHLD, SIG_DFL);
    Options o;
    if (!Parse(argc, argv, &o)) {
        std::cerr << "usage: veskpro-update --package=FILE --folder=DIR --pid=N --version=V --sha256=HEX "
                     "--signature=B64 --report=FILE [--wait-ms=MS] [--stay-up-ms=MS] -- PROGRAM [ARGUMENT...]"
                  << std::endl;
        return 2;
    }
    if (!updater::WaitForExit(o.pid, static_cast<int>(o.waitMs))) {
        // The program still runs: it is not started again, and the package stays for the next
        // offer. Its next start tells the user.
        Report(o, false, {updater::reason::kProgramStillRunning, "the program did not end; nothing changed"});
        std::cerr << "veskpro-update: process " << o.pid << " is still running; nothing changed" << std::endl;
        return 1;
    }
    Failure failure = CheckAndInstall(o);
    std::error_code ec;
    std::filesystem::remove(o.package, ec);
    if (failure.Empty()) {
        // Written before the start: the new version reads it as it starts.
        Report(o, true, {});
        std::cerr << "veskpro-update: version " << o.claim.version << " installed into " << o.folder << std::endl;
        const StartFailure started = StartNewVersion(o);
        if (started.text.empty()) {
            return 0;
        }
        // The new version did not start (it has been ended): the old one comes back and says
        // why (the report replaces the one the new version may have taken already).
        failure.text = "the new version does not start (" + started.text + ")";
        std::string back;
        if (updater::PutBack(o.folder, &back)) {
            failure.code = started.code;
            failure.text += "; the previous version was put back";
        } else {
            failure.code = updater::reason::kPreviousNotPutBack;
            failure.text += "; the previous version could not be put back: " + back;
        }
        Report(o, false, failure);
        std::cerr << "veskpro-update: " << failure.text << std::endl;
        Start(o);
        return 1;
    }
    Report(o, false, failure);
    std::cerr << "veskpro-update: " << failure.text << "; nothing changed" << std::endl;
    Start(o);
    return 1;
}
