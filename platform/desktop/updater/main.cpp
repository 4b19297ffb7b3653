// veskpro-update --package=FILE --folder=DIR --pid=N --version=V --sha256=HEX --signature=B64
//                --report=FILE [--wait-ms=MS] -- PROGRAM [ARGUMENT...]
// Started by the program after it downloaded and checked an update, just before it ends: waits
// for the program (process N) to end, checks the package again itself (its SHA-256 and the
// Ed25519 signature over "<version>\n<sha256>", with the key of the installed program,
// DIR/resources/update-signing.pub), unpacks it into a new folder beside DIR, checks that the
// new folder holds PROGRAM and a signing key, and swaps it in, keeping the old one as
// "DIR.previous". The package is removed afterwards. How it ended goes to the report file (read
// by the program at its next start) and to standard error; then PROGRAM (a file name in DIR:
// the new version, or the old one when nothing was installed) is started with the arguments,
// detached. When the new version cannot be started the old folder is put back, the old version
// started and the failure reported. When the program does not end in time (MS milliseconds,
// two minutes unless told) nothing is changed and nothing started (it still runs); the report
// says so and the package stays.
// Exit status: 0 installed, 1 not installed, 2 bad command line.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Starts FOLDER/PROGRAM with the arguments in its own session, from the program folder, with
// standard input from /dev/null. False (with *error) when it could not be started.
bool StartProgram(const Options& o, std::string* error) {
    const std::string path = o.folder + "/" + o.program;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : o.arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = std::string("cannot start the program: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        *error = std::string("cannot start the program: ") + std::strerror(errno);
        return false;
    }
    if (child == 0) {
        setsid();
        std::signal(SIGPIPE, SIG_DFL);
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            close(null);
        }
        int failure = 0;
        if (chdir(o.folder.c_str()) != 0) {
            failure = errno;
        } else {
            execv(path.c_str(), argv.data());
            failure = errno;
        }
        ssize_t written = write(report[1], &failure, sizeof(failure));
        (void)written;
        _exit(127);
    }
    close(report[1]);
    int failure = 0;
    ssize_t n = 0;
    do {
        n = read(report[0], &failure, sizeof(failure));
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n > 0) {
        *error = "cannot start " + path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

// Checks and installs; empty when installed, else why not.
std::string CheckAndInstall(const Options& o) {
    const int fd = open(o.package.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return "the package cannot be read";
    }
    struct stat st {};
    std::string problem;
    std::string key;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "the package is not a file";
    } else if (updater::ReadPublicKey(o.folder + "/" + updater::kSigningKeyFile, &key, &problem)) {
        problem = updater::CheckPackage(fd, o.claim, key);
        const updater::FolderCheck holdsProgramAndKey = [&o](const std::string& folder) {
            return updater::CheckProgramFolder(folder, o.program);
        };
        if (problem.empty() && !updater::Install(fd, o.folder, &problem, {}, holdsProgramAndKey)) {
            problem = problem.empty() ? std::string("the package could not be installed") : problem;
        }
    }
    close(fd);
    return problem;
}

void Report(const Options& o, bool installed, const std::string& reason) {
    updater::UpdateReport report;
    report.installed = installed;
    report.version = o.claim.version;
    report.reason = reason;
    std::string error;
    if (!updater::WriteReport(o.report, report, &error)) {
        std::cerr << "veskpro-update: " << error << std::endl;
    }
}

// Starts the program; false (said on standard error) when it could not be started.
bool Start(const Options& o) {
    std::string error;
    if (!StartProgram(o, &error)) {
        std::cerr << "veskpro-update: " << error << std::endl;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Our output may go to a pipe nobody reads any more (the program that started us ended).
    std::signal(SIGPIPE, SIG_IGN);
    Options o;
    if (!Parse(argc, argv, &o)) {
        std::cerr << "usage: veskpro-update --package=FILE --folder=DIR --pid=N --version=V --sha256=HEX "
                     "--signature=B64 --report=FILE [--wait-ms=MS] -- PROGRAM [ARGUMENT...]"
                  << std::endl;
        return 2;
    }
    if (!updater::WaitForExit(o.pid, static_cast<int>(o.waitMs))) {
        // The program still runs: it is not started again, and the package stays for the next
        // offer. Its next start tells the user.
        Report(o, false, "the program did not end; nothing changed");
        std::cerr << "veskpro-update: process " << o.pid << " is still running; nothing changed" << std::endl;
        return 1;
    }
    std::string problem = CheckAndInstall(o);
    std::error_code ec;
    std::filesystem::remove(o.package, ec);
    if (problem.empty()) {
        // Written before the start: the new version reads it as it starts.
        Report(o, true, std::string());
        std::cerr << "veskpro-update: version " << o.claim.version << " installed into " << o.folder << std::endl;
        std::string error;
        if (StartProgram(o, &error)) {
            return 0;
        }
        // The new version does not start: the old one comes back and says why.
        problem = "the new version does not start (" + error + ")";
        std::string back;
        if (updater::PutBack(o.folder, &back)) {
            problem += "; the previous version was put back";
        } else {
            problem += "; the previous version could not be put back: " + back;
        }
        Report(o, false, problem);
        std::cerr << "veskpro-update: " << problem << std::endl;
        Start(o);
        return 1;
    }
    Report(o, false, problem);
    std::cerr << "veskpro-update: " << problem << "; nothing changed" << std::endl;
    Start(o);
    return 1;
}
