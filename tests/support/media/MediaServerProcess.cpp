/*
 * Starts the media server as a child process and learns its ports over a pipe. The constructor
 * writes the catalogue to a fresh folder, spawns the server with pipes as its stdin and stdout and
 * reads one line from it; a failure leaves a text in m_strError and both ports at 0. The stdin
 * pipe stays open after that, because Stop uses it to ask the server to quit. The destructor stops
 * the server before it removes the folder that holds the catalogue.
 */
#include "MediaServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;

namespace mediatest {

const char* const MediaServerProcess::kDefaultCatalog = R"({"devices": [
  {"serial": "DEVOPEN", "channels": [{"no": 1, "auth": "none"}]},
  {"serial": "DEVKEY", "channels": [{"no": 1, "auth": "key", "key": "c7cf4f3e44f5577c093599eb9da12b00"}]},
  {"serial": "DEVPWD", "password": "Pwd-456", "channels": [{"no": 1, "auth": "password"}]},
  {"serial": "DEVOFF", "online": false, "channels": [{"no": 1, "auth": "none"}]},
  {"serial": "CAMOPEN", "channels": [{"no": 1, "auth": "none"}]},
  {"serial": "CAMKEY", "channels": [{"no": 1, "auth": "key", "key": "02562613c014c7ea325f8042d10b9cf2"}]}
]})";

std::string MediaServerProcess::CacheFolder() {
    return VESK_MEDIA_CACHE;
}

MediaServerProcess::MediaServerProcess(const std::string& catalogJson) {
    char pattern[] = "/tmp/vesk-media-test-XXXXXX";
    if (!mkdtemp(pattern)) {
        m_strError = "no temporary folder";
        return;
    }
    m_strTemp = pattern;
    const std::string catalog = m_strTemp + "/catalog.json";
    std::ofstream(catalog) << catalogJson;

    // Close-on-exec keeps the parent's pipe ends out of the server; the dup2 actions below give it
    // copies without that flag. If it inherited in[1], closing that end in Stop would not bring it
    // end of input.
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        m_strError = "no pipe";
        return;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        m_strError = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> args = {VESK_MEDIA_SERVER, "--catalog", catalog, "--cache", CacheFolder()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of out[1] closed, a server that dies early ends the read loop by end
    // of file instead of using up the deadline.
    close(in[0]);
    close(out[1]);
    m_iStdin = in[1];
    if (rc != 0) {
        m_pid = -1;
        close(out[0]);
        m_strError = "cannot start the media server";
        return;
    }
    // "ready rtsp=N http=M"; the first start makes the clips, so allow a few minutes.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd pfd{out[0], POLLIN, 0};
        if (poll(&pfd, 1, 200) <= 0)
            continue;
        char c = 0;
        if (read(out[0], &c, 1) <= 0 || c == '\n')
            break;
        line.push_back(c);
    }
    close(out[0]);
    if (std::sscanf(line.c_str(), "ready rtsp=%d http=%d", &m_iRtspPort, &m_iHttpPort) != 2) {
        m_strError = "the media server did not get ready: " + line;
        // A line cut after the first number would leave the RTSP port set alone, so both go back
        // to 0.
        m_iRtspPort = 0;
        m_iHttpPort = 0;
    }
}

MediaServerProcess::~MediaServerProcess() {
    Stop();
    if (!m_strTemp.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_strTemp, ec);
    }
}

void MediaServerProcess::Stop() {
    if (m_iStdin >= 0) {
        (void)!write(m_iStdin, "quit\n", 5);
        close(m_iStdin);
        m_iStdin = -1;
    }
    if (m_pid > 0) {
        int status = 0;
        // 100 tries 50 ms apart give the server about 5 s to quit before SIGKILL, after which a
        // blocking waitpid reaps it. With m_pid at -1 a second Stop has nothing to wait for.
        for (int i = 0; i < 100 && m_pid > 0; ++i) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_pid = -1;
            else
                usleep(50000);
        }
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }
}

}  // namespace mediatest
