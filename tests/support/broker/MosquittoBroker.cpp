#include "MosquittoBroker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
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

#include "MqttTestClient.h"

extern char** environ;

namespace {

const char kBrokerProgram[] = "/usr/sbin/mosquitto";
constexpr int kStartTimeoutMs = 5000;
constexpr int kStopTimeoutMs = 5000;

int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    close(fd);
    return port;
}

bool PortAccepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    RAND_bytes(raw.data(), static_cast<int>(raw.size()));
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 0x0f]);
    }
    return out;
}

std::string Base64(const unsigned char* data, size_t size) {
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(size));
    out.resize(static_cast<size_t>(n));
    return out;
}

void WritePrivateFile(const std::string& path, const std::string& text) {
    {
        std::ofstream out(path, std::ios::trunc);
        out << text;
    }
    chmod(path.c_str(), 0600);
}

}  // namespace

MosquittoBroker::MosquittoBroker() {
    char pattern[] = "/tmp/vesk-broker-XXXXXX";
    if (mkdtemp(pattern) != nullptr) {
        m_dir = pattern;
    }
    m_port = FreeLoopbackPort();
    m_publisherPassword = RandomHex(16);
    m_passwords[m_publisherUser] = m_publisherPassword;
}

MosquittoBroker::~MosquittoBroker() {
    Stop();
    if (!m_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
}

std::string MosquittoBroker::HashLine(const std::string& name, const std::string& password) {
    constexpr int kRounds = 101;
    unsigned char salt[12];
    unsigned char hash[64];
    RAND_bytes(salt, sizeof(salt));
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, sizeof(salt), kRounds,
                      EVP_sha512(), sizeof(hash), hash);
    return name + ":$7$" + std::to_string(kRounds) + "$" + Base64(salt, sizeof(salt)) + "$" +
           Base64(hash, sizeof(hash));
}

void MosquittoBroker::WriteFiles() const {
    std::ostringstream passwords;
    for (const auto& entry : m_passwords) {
        passwords << HashLine(entry.first, entry.second) << "\n";
    }
    WritePrivateFile(m_dir + "/passwd", passwords.str());

    std::ostringstream acl;
    acl << "# Every client reads only its own push topic and writes only its acknowledgements.\n"
        << "pattern read push/%u\n"
        << "pattern write push/%u/ack\n\n"
        << "# The cloud service's push sender.\n"
        << "user " << m_publisherUser << "\n"
        << "topic write push/#\n"
        << "topic read push/+/ack\n";
    WritePrivateFile(m_dir + "/acl", acl.str());

    std::ostringstream conf;
    if (geteuid() == 0) {
        conf << "user root\n";  // don't drop to an account that can't read this folder
    }
    conf << "per_listener_settings false\n"
         << "allow_anonymous false\n"
         << "password_file " << m_dir << "/passwd\n"
         << "acl_file " << m_dir << "/acl\n"
         << "persistence false\n"
         << "set_tcp_nodelay true\n"
         << "log_dest stdout\n"
         << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
         << "listener " << m_port << " " << m_host << "\n";
    if (m_tlsPort != 0) {
        conf << "listener " << m_tlsPort << " " << m_host << "\n"
             << "cafile " << m_dir << "/ca.crt\n"
             << "certfile " << m_dir << "/server.crt\n"
             << "keyfile " << m_dir << "/server.key\n";
    }
    WritePrivateFile(m_dir + "/mosquitto.conf", conf.str());
}

bool MosquittoBroker::RunOpenssl(const std::vector<std::string>& args, std::string* error) const {
    std::vector<char*> argv;
    const std::string program = "/usr/bin/openssl";
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const std::string logPath = m_dir + "/openssl.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (error != nullptr) {
            std::ifstream in(logPath);
            std::ostringstream text;
            text << in.rdbuf();
            *error = "openssl " + args.front() + " failed: " + text.str();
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
    WritePrivateFile(d + "server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    const bool ok =
        RunOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", d + "ca.key", "-out", d + "ca.crt", "-days", "2", "-subj", "/CN=vesk-test-ca"},
                   error) &&
        RunOpenssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    d + "server.key", "-out", d + "server.csr", "-subj", "/CN=localhost"},
                   error) &&
        RunOpenssl({"x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.crt", "-CAkey", d + "ca.key",
                    "-CAcreateserial", "-out", d + "server.crt", "-days", "2", "-extfile", d + "server.ext"},
                   error);
    if (!ok) {
        return false;
    }
    m_tlsPort = FreeLoopbackPort();
    return m_tlsPort != 0;
}

bool MosquittoBroker::Start(std::string* error) {
    if (Running()) {
        return true;
    }
    if (m_dir.empty() || m_port == 0) {
        if (error != nullptr) {
            *error = "no temporary folder or free port";
        }
        return false;
    }
    WriteFiles();
    const std::string conf = m_dir + "/mosquitto.conf";
    const std::string logPath = m_dir + "/broker.log";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv = {const_cast<char*>(kBrokerProgram), const_cast<char*>("-c"),
                               const_cast<char*>(conf.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, kBrokerProgram, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error != nullptr) {
            *error = std::string("cannot start ") + kBrokerProgram + ": " + std::strerror(rc);
        }
        return false;
    }
    m_pid = pid;
    return WaitUntilAccepting(error);
}

bool MosquittoBroker::WaitUntilAccepting(std::string* error) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            if (error != nullptr) {
                *error = "broker exited at start:\n" + Output();
            }
            return false;
        }
        if (PortAccepts(m_port)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (error != nullptr) {
        *error = "broker did not accept connections within 5 s:\n" + Output();
    }
    Stop();
    return false;
}

void MosquittoBroker::Stop() {
    if (m_pid <= 0) {
        return;
    }
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
    int status = 0;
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

bool MosquittoBroker::Restart(std::string* error) {
    Stop();
    // The listening socket is gone once the process has exited; the same port is free again.
    return Start(error);
}

bool MosquittoBroker::AddUser(const std::string& name, const std::string& password) {
    m_passwords[name] = password;
    if (!Running()) {
        return true;
    }
    WriteFiles();
    kill(m_pid, SIGHUP);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (CredentialsAccepted(name, password)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool MosquittoBroker::CredentialsAccepted(const std::string& name, const std::string& password) {
    MqttTestClient probe;
    return probe.Connect(m_host, m_port, name, password, 1000) == 0;
}

std::string MosquittoBroker::Output() const {
    std::ifstream in(m_dir + "/broker.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
