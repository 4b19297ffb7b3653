// devcloud-media: runs devcloud's media server on its own.
//   devcloud-media --catalog FILE.json --cache FOLDER [--address A] [--rtsp-port N] [--http-port N]
// Prints "ready rtsp=<port> http=<port>" on standard output once both servers listen, then
// serves until SIGINT/SIGTERM or until "quit" is read from standard input.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include <unistd.h>

#include <vtl/DPrintLog.h>
#include <vtl/JsonText.h>

#include "FileLimit.h"

#include "BoundedStep.h"
#include "MediaServer.h"
#include "RtspLiveServer.h"

// GLib allocates a block in its library constructor and keeps it for the process's life;
// LeakSanitizer (sanitizer builds) would report it at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\n";
}

// Thread sanitizer builds: GLib and GStreamer are not instrumented, so their own locking and
// atomics look like races from here.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libglib-2.0.so\nrace:libgobject-2.0.so\nrace:libgio-2.0.so\nrace:libgst\n"
           "mutex:libglib-2.0.so\ndeadlock:libglib-2.0.so\n";
}

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: devcloud-media --catalog FILE --cache FOLDER [--address A] [--rtsp-port N] "
                 "[--http-port N]\n");
    return 2;
}

bool ParsePort(const char* text, int* port) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!end || *end || value < 0 || value > 65535)
        return false;
    *port = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any listener is made: each sizes its waiting room by the limit.
    devcloud::http::FileLimit::Raise();
    devcloud::media::MediaServerOptions options;
    std::string catalogPath;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (arg == "--catalog") {
            catalogPath = value;
        } else if (arg == "--cache") {
            options.strCacheFolder = value;
        } else if (arg == "--address") {
            options.strAddress = value;
        } else if (arg == "--rtsp-port") {
            if (!ParsePort(value, &options.iRtspPort))
                return Usage();
        } else if (arg == "--http-port") {
            if (!ParsePort(value, &options.iHttpPort))
                return Usage();
        } else {
            return Usage();
        }
    }
    if (catalogPath.empty() || options.strCacheFolder.empty())
        return Usage();
    vtl::DPrintLog::instance()->SetLevel(4);

    std::ifstream in(catalogPath);
    vtl::Json::Value root;
    std::string errors;
    if (!in) {
        std::fprintf(stderr, "devcloud-media: cannot read the catalog %s\n", catalogPath.c_str());
        return 1;
    }
    if (!vtl::JsonText::Read(in, &root, vtl::JsonReadOptions::Lenient(), &errors)) {
        std::fprintf(stderr, "devcloud-media: cannot read the catalog %s: %s\n", catalogPath.c_str(),
                     errors.c_str());
        return 1;
    }
    devcloud::media::MediaServer server;
    std::string error = server.Catalog().LoadJson(root);
    if (error.empty())
        error = server.Start(options);
    if (!error.empty()) {
        std::fprintf(stderr, "devcloud-media: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("ready rtsp=%d http=%d\n", server.RtspPort(), server.HttpPort());
    std::fflush(stdout);
    // Wait for a signal or "quit" / end of input on stdin (when stdin is a pipe).
    bool watchStdin = !isatty(STDIN_FILENO);
    while (!g_stop) {
        if (watchStdin) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(STDIN_FILENO, &set);
            timeval tv{0, 200000};
            if (select(STDIN_FILENO + 1, &set, nullptr, nullptr, &tv) > 0) {
                char buffer[64];
                ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
                if (n <= 0 || std::strncmp(buffer, "quit", 4) == 0)
                    break;
            }
        } else {
            usleep(200000);
        }
    }
    // Bounded: a media task that never stops must not keep the program from ending.
    const bool stopped = devcloud::media::FinishesWithin(
        [&server] {
            server.Stop();
            devcloud::media::RtspLiveServer::ShutdownLibrary();
        },
        std::chrono::milliseconds(devcloud::media::kShutdownLimitMs));
    if (!stopped) {
        std::fprintf(stderr, "devcloud-media: the servers did not stop within %d ms; leaving\n",
                     devcloud::media::kShutdownLimitMs);
        std::fflush(stderr);
        _exit(3);
    }
    return 0;
}
