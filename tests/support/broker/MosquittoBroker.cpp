/*
 * Runs one mosquitto child process out of a temporary folder that holds its configuration,
 * certificates, password files and logs. The constructor makes the folder and picks a port,
 * EnableTls adds certificates and a second port, and Start has a Python script write the
 * configuration, spawns the broker and polls until that process itself owns its listening sockets.
 * A positive m_pid means a child that still has to be reaped, and m_configured tells whether the
 * files on disk match the current ports. Failures are explained with text read back from the logs,
 * which Start also searches to decide whether to try other ports.
 */
#include "MosquittoBroker.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "LoopbackListenerOwner.h"
#include "LoopbackPortCandidate.h"

extern char** environ;

namespace {

const char kBrokerProgram[] = "/usr/sbin/mosquitto";
constexpr int kStartTimeoutMs = 30000;  // generous: a loaded machine may start it slowly
constexpr int kPortTries = 20;
constexpr int kStopTimeoutMs = 5000;

// Starts args[0] with args, its output and errors appended to logPath (0600) and no input.
// 0 with the child in *pid, else posix_spawn's error.
int SpawnLogged(const std::vector<std::string>& args, const std::string& logPath, pid_t* pid) {
    // The array borrows the strings' own buffers, so args has to stay unchanged until posix_spawn
    // has returned.
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // File actions run in the order they were added: standard output must already be the log when
    // standard error is copied from it, or errors would go to the test's own output.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const int rc = posix_spawn(pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// Made 0600 before anything is written (it may hold a secret).
void WritePrivateFile(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    // The mode given to open counts only for a file it creates and is cut by the umask; this sets
    // 0600 on a file that was already there too.
    fchmod(fd, 0600);
    size_t done = 0;
    // write may take only part of the text, so each round goes on from the bytes already written.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
}

}  // namespace

// A failed mkdtemp leaves m_dir empty. Neither that nor a port of 0 is reported here; StartOnce
// turns both into an error.
MosquittoBroker::MosquittoBroker(std::function<int()> portCandidates)
    : m_portCandidates(portCandidates ? std::move(portCandidates) : std::function<int()>(LoopbackPortCandidate)) {
    char pattern[] = "/tmp/vesk-broker-XXXXXX";
    if (mkdtemp(pattern) != nullptr) {
        m_dir = pattern;
    }
    m_port = m_portCandidates();
}

// The broker has to end first, as it writes its log in the folder being removed. The error_code
// overload reports a failed removal without throwing from the destructor.
MosquittoBroker::~MosquittoBroker() {
    Stop();
    if (!m_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
}

// Hands the current ports to the script and reads back the publisher password it left in the
// folder. m_configured is set last, so after a failure the next start makes the configuration
// again.
bool MosquittoBroker::MakeConfiguration(std::string* error) {
    std::vector<std::string> argv = {"/usr/bin/python3", VESK_BROKER_CONFIG_SCRIPT, m_dir, "--port",
                                     std::to_string(m_port), "--host", m_host, "--publisher", m_publisherUser};
#ifdef VESK_BROKER_GUARD_PLUGIN
    argv.insert(argv.end(), {"--plugin", VESK_BROKER_GUARD_PLUGIN});
#endif
    if (m_tlsPort != 0) {
        argv.insert(argv.end(), {"--tls-port", std::to_string(m_tlsPort), "--cafile", m_dir + "/ca.crt",
                                 "--certfile", m_dir + "/server.crt", "--keyfile", m_dir + "/server.key"});
    }
    if (!Run(argv, "config.log", error)) {
        return false;
    }
    std::ifstream in(PublisherPasswordFile());
    // Only the first line counts; a missing file, an empty file and an empty first line all end
    // here.
    if (!std::getline(in, m_publisherPassword) || m_publisherPassword.empty()) {
        if (error != nullptr) {
            *error = "the broker configuration has no publisher password";
        }
        return false;
    }
    m_configured = true;
    return true;
}

std::vector<std::string> MosquittoBroker::DevCloudArgs(const std::string& appId, const std::string& appSecret) const {
    // Id and secret go on two lines of a file and only its path is passed on, which keeps the
    // secret off the command line. The port below is the one held at the time of the call, and
    // Start may still change it.
    const std::string appFile = m_dir + "/push-app";
    WritePrivateFile(appFile, appId + "\n" + appSecret + "\n");
    return {"--push-broker", m_host + ":" + std::to_string(m_port), "--push-user", m_publisherUser,
            "--push-password-file", PublisherPasswordFile(), "--push-app-file", appFile};
}

// Waits for the program to end. args needs at least two entries, because the error text names
// args.at(1). The whole log is quoted, so with a shared log such as openssl.log it also shows the
// output of earlier commands.
bool MosquittoBroker::Run(const std::vector<std::string>& args, const std::string& logName,
                          std::string* error) const {
    const std::string& program = args.front();
    const std::string logPath = m_dir + "/" + logName;
    pid_t pid = -1;
    const int rc = SpawnLogged(args, logPath, &pid);
    int status = 0;
    // The order matters: after a failed spawn pid names no child, and waitpid(-1) would reap any
    // child of the test. A death by signal counts as a failure too.
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (error != nullptr) {
            std::ifstream in(logPath);
            std::ostringstream text;
            text << in.rdbuf();
            *error = program + " " + args.at(1) + " failed: " + text.str();
        }
        return false;
    }
    return true;
}

bool MosquittoBroker::EnableTls(std::string* error) {
    if (m_dir.empty() || Running()) {
        return false;
    }
    const std::string d = m_dir + "/";
    // Signing a request does not take over extensions from it by default, so the names clients
    // check are given in a file of their own to the last openssl command.
    WritePrivateFile(d + "server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    const std::string openssl = "/usr/bin/openssl";
    // Makes a CA, then a server key with its request, then the certificate the CA signs from that
    // request. Each step reads files of the one before, and the first failure skips the rest.
    const bool ok =
        Run({openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", d + "ca.key", "-out", d + "ca.crt", "-days", "2", "-subj", "/CN=vesk-test-ca"},
            "openssl.log", error) &&
        Run({openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    d + "server.key", "-out", d + "server.csr", "-subj", "/CN=localhost"},
            "openssl.log", error) &&
        Run({openssl, "x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.crt", "-CAkey", d + "ca.key",
             "-CAcreateserial", "-out", d + "server.crt", "-days", "2", "-extfile", d + "server.ext"},
            "openssl.log", error);
    if (!ok) {
        return false;
    }
    // Picked only once the certificates exist, as a nonzero m_tlsPort makes MakeConfiguration name
    // those files. A configuration already made is not made again here, hence the call before
    // Start.
    m_tlsPort = m_portCandidates();
    return m_tlsPort != 0;
}

bool MosquittoBroker::Start(std::string* error) {
    if (Running()) {
        return true;
    }
    // A candidate port may be held by another server (never by a connection: it lies outside the
    // kernel's range for those): when the broker finds it taken, the first start moves to new
    // candidates. Later starts keep the ports handed out.
    for (int attempt = 1;; ++attempt) {
        std::string why;
        if (StartOnce(&why)) {
            m_started = true;
            return true;
        }
        // The text is found because StartOnce puts the broker's log into its error. With
        // kPortTries at 20, the twentieth taken port is returned as the error, after 19 moves.
        const bool portTaken = why.find("Address already in use") != std::string::npos;
        if (m_started || !portTaken || attempt == kPortTries) {
            if (error != nullptr) {
                *error = why;
            }
            return false;
        }
        m_port = m_portCandidates();
        if (m_tlsPort != 0) {
            m_tlsPort = m_portCandidates();
        }
        // The configuration still names the old ports. The log is emptied as well, since it is
        // only appended to and an old line would make the next failure look like a taken port.
        m_configured = false;
        std::ofstream(m_dir + "/broker.log", std::ios::trunc);
    }
}

bool MosquittoBroker::StartOnce(std::string* error) {
    if (m_dir.empty() || m_port == 0) {
        if (error != nullptr) {
            *error = "no temporary folder or free port";
        }
        return false;
    }
    if (!m_configured && !MakeConfiguration(error)) {
        return false;
    }
    const std::string conf = m_dir + "/mosquitto.conf";
    const std::string logPath = m_dir + "/broker.log";

    pid_t pid = -1;
    const int rc = SpawnLogged({kBrokerProgram, "-c", conf}, logPath, &pid);
    if (rc != 0) {
        if (error != nullptr) {
            *error = std::string("cannot start ") + kBrokerProgram + ": " + std::strerror(rc);
        }
        return false;
    }
    // Set before the wait, which needs it to notice an early exit and to stop a broker that never
    // listens.
    m_pid = pid;
    return WaitUntilListening(error);
}

bool MosquittoBroker::WaitUntilListening(std::string* error) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A broker that has ended is reaped here and its id forgotten, so that no later signal
        // reaches another process given the same number.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            if (error != nullptr) {
                *error = "broker exited at start:\n" + Output();
            }
            return false;
        }
        // Its own sockets, not the ports' answers: a port another server holds accepts too,
        // until the broker has found it taken and ended.
        if (LoopbackListenerOwnedBy(m_pid, m_port) && (m_tlsPort == 0 || LoopbackListenerOwnedBy(m_pid, m_tlsPort))) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (error != nullptr) {
        *error = "broker did not listen on its ports within 30 s:\n" + Output();
    }
    // A broker that runs without listening is ended, so the failed start leaves no child behind.
    Stop();
    return false;
}

// Running() stays true while paused. The check on m_pid matters, because kill with -1 would signal
// every process the user may signal.
bool MosquittoBroker::Pause() {
    return m_pid > 0 && kill(m_pid, SIGSTOP) == 0;
}

bool MosquittoBroker::Resume() {
    return m_pid > 0 && kill(m_pid, SIGCONT) == 0;
}

void MosquittoBroker::Stop() {
    if (m_pid <= 0) {
        return;
    }
    kill(m_pid, SIGCONT);  // a paused broker could not end
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
    int status = 0;
    // waitpid gives 0 only while the child still runs. After 5 s comes SIGKILL, which a process
    // cannot catch or block, so the wait that follows needs no limit.
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
}

// The folder, the configuration and the publisher password are kept, and broker.log goes on after
// the text of the earlier run.
bool MosquittoBroker::Restart(std::string* error) {
    Stop();
    // The listening socket is gone once the process has exited; the same port is free again.
    return Start(error);
}

// Reads the whole log anew at each call, earlier runs included. Without a log the result is an
// empty string.
std::string MosquittoBroker::Output() const {
    std::ifstream in(m_dir + "/broker.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
