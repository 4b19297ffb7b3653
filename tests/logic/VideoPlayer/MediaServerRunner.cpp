/*
 * Starts the media server as a child process, with its input and output joined to pipes, and
 * learns its HTTP port from the first line it prints. The constructor does not throw on its own
 * failures: it leaves a message and a port of 0, so callers check Started() first. The input pipe
 * stays open as the means to ask for the end, which Stop() uses before it resorts to a kill. The
 * destructor stops the server, then removes the temporary folder.
 */
#include "MediaServerRunner.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;

namespace VideoPlayerTest {

namespace {

const char* const kCatalog = R"({"devices": [
  {"serial": "CAMKEY", "channels": [{"no": 1, "auth": "key", "key": "Stream-Key-7"}]},
  {"serial": "CAMOPEN", "channels": [{"no": 1, "auth": "none"}]}
]})";

}  // namespace

MediaServerRunner::MediaServerRunner() : MediaServerRunner(kCatalog) {}

MediaServerRunner::MediaServerRunner(const std::string& strCatalogJson) {
    // A writable array, because mkdtemp replaces the XXXXXX in place.
    char pattern[] = "/tmp/vesk-player-media-XXXXXX";
    if (!mkdtemp(pattern)) {
        m_strError = "no temporary folder";
        return;
    }
    m_strTemp = pattern;
    const std::string strCatalog = m_strTemp + "/catalog.json";
    std::ofstream(strCatalog) << strCatalogJson;

    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        m_strError = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child must not keep the parent's ends: holding the write end of its own input, it would
    // never see end of file there.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {VESK_MEDIA_SERVER, "--catalog", strCatalog, "--cache", VESK_MEDIA_CACHE};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // With the parent's copy closed, read() below returns 0 once the child has gone, instead of
    // waiting on.
    close(out[1]);
    m_iStdin = in[1];
    if (rc != 0) {
        m_pid = -1;
        close(out[0]);
        m_strError = "cannot start the media server";
        return;
    }
    // "ready rtsp=N http=M"; the first start makes the clips, so allow two minutes.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd pfd{out[0], POLLIN, 0};
        // Waiting in steps of 200 ms lets the loop check the deadline even when the server prints
        // nothing.
        if (poll(&pfd, 1, 200) <= 0)
            continue;
        char c = 0;
        if (read(out[0], &c, 1) <= 0 || c == '\n')
            break;
        line.push_back(c);
    }
    close(out[0]);
    int iRtsp = 0;
    // Both numbers must match: "ready rtsp=5000 http=6000" gives 2 and sets the port to 6000.
    if (std::sscanf(line.c_str(), "ready rtsp=%d http=%d", &iRtsp, &m_iHttpPort) != 2) {
        m_strError = "the media server did not get ready: " + line;
        m_iHttpPort = 0;
    }
}

MediaServerRunner::~MediaServerRunner() {
    Stop();
    if (!m_strTemp.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_strTemp, ec);
    }
}

// Resetting m_iStdin and m_pid makes a second call do nothing.
void MediaServerRunner::Stop() {
    if (m_iStdin >= 0) {
        (void)!write(m_iStdin, "quit\n", 5);
        close(m_iStdin);
        m_iStdin = -1;
    }
    if (m_pid > 0) {
        int status = 0;
        // Up to 100 waits of 50 ms give the server about five seconds to quit before SIGKILL.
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

}  // namespace VideoPlayerTest
