// devcloud: the local cloud service for development, demos and tests.
// Prints one line "devcloud ready http=PORT https=PORT control-token=TEXT" on stdout once it
// listens (with --media: "devcloud ready http=PORT https=PORT rtsp=PORT media-http=PORT
// control-token=TEXT"), then serves until SIGINT or SIGTERM. A port given as 0 is one it takes
// itself; the ready line tells which. A port it was given that another program holds ends it
// with kPortTakenStatus (4) and a line that names the port, so that its starter may try another;
// any other failure to start ends it with 1 (2: its options).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DevCloudOptions.h"
#include "DevCloudServer.h"
#include "FileLimit.h"
#include "FixtureModel.h"
#include "OrgGenerator.h"
#include "PreLoginDefaults.h"
#include "Random.h"

#ifdef DEVCLOUD_WITH_MEDIA
#include "BoundedStep.h"
#include "DevCloudMedia.h"
#include "DeviceApis.h"
#include "FixtureMediaSource.h"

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
#endif

#ifndef DEVCLOUD_FIXTURE_FILE
#define DEVCLOUD_FIXTURE_FILE "demo.json"
#endif
#ifndef DEVCLOUD_CERT_DIR
#define DEVCLOUD_CERT_DIR "certs"
#endif
#ifndef DEVCLOUD_MEDIA_CACHE
#define DEVCLOUD_MEDIA_CACHE "media-cache"
#endif

namespace {

// The exit status of a start that found a port it was given taken by another program.
constexpr int kPortTakenStatus = 4;

// The status a failed start ends with: error is what a server said (ListenError names a taken
// port so).
int StartFailure(const std::string& error) {
    return error.find(" is taken by another program;") != std::string::npos ? kPortTakenStatus : 1;
}

// With --stop-when-input-ends: standard input is a pipe whose other end only the starter holds;
// it ends when the starter ends, however it ends (a killed test program closes it too), and
// devcloud then stops as on SIGTERM. Runs on a thread of its own, started after the stop signals
// are blocked, so the signal reaches the sigwait in main.
void StopWhenInputEnds() {
    std::thread([] {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EINTR)) {
                break;
            }
        }
        ::kill(::getpid(), SIGTERM);
    }).detach();
}

}  // namespace

#ifdef DEVCLOUD_WITH_MEDIA
namespace {

// The greeting's lines on protected video: the device password (a public demo value) and the
// devices whose channels ask for it or for a stream key made from it (at most `most` named).
void PrintProtectedDevices(const devcloud::FixtureModel& fixture, size_t most) {
    std::map<std::string, size_t> deviceIndex;
    for (size_t i = 0; i < fixture.devices.size(); ++i) {
        deviceIndex.emplace(fixture.devices[i].deviceId, i);
    }
    std::map<size_t, devcloud::media::ChannelAuth> asks;  // device index -> what its channels ask (password first)
    for (const devcloud::FixtureChannel& channel : fixture.channels) {
        const auto device = deviceIndex.find(channel.deviceId);
        if (device == deviceIndex.end()) {
            continue;
        }
        const devcloud::media::ChannelAuth auth = devcloud::MediaAuthOf(fixture.devices[device->second], channel);
        if (auth != devcloud::media::ChannelAuth::kNone && asks[device->second] != devcloud::media::ChannelAuth::kPassword) {
            asks[device->second] = auth;
        }
    }
    std::vector<std::string> lines;
    for (const auto& entry : asks) {
        const devcloud::FixtureDevice& device = fixture.devices[entry.first];
        lines.push_back(device.deviceName + " (" + device.deviceId + "): " +
                        (entry.second == devcloud::media::ChannelAuth::kPassword ? "device password" : "stream key"));
    }
    std::cout << "devcloud: every demo device's password is \"" << devcloud::kDemoDevicePassword
              << "\"; type it where a channel asks for its device password or its stream key:\n";
    for (size_t i = 0; i < lines.size() && i < most; ++i) {
        std::cout << "devcloud:   " << lines[i] << "\n";
    }
    if (lines.size() > most) {
        std::cout << "devcloud:   and " << lines.size() - most << " more devices\n";
    }
}

}  // namespace
#endif


int main(int argc, char** argv) {
    using namespace devcloud;
    // Before any listener is made: each sizes its waiting room by the limit.
    http::FileLimit::Raise();
    const ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "devcloud: " << parsed.error << "\n" << OptionsUsage();
        return 2;
    }
    const DevCloudOptions& o = parsed.options;
    if (o.help) {
        std::cout << OptionsUsage();
        return 0;
    }

    // Signals are taken by sigwait below; block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    if (o.stopWhenInputEnds) {
        StopWhenInputEnds();
    }

    const std::string fixtureFile = o.fixtureFile.empty() ? DEVCLOUD_FIXTURE_FILE : o.fixtureFile;
    FixtureModel fixture;
    std::string error;
    if (!fixture.LoadFile(fixtureFile, &error)) {
        std::cerr << "devcloud: " << error << "\n";
        return 1;
    }
    if (o.generateChannels > 0) {
        OrgGeneratorSettings g;
        g.channels = o.generateChannels;
        g.depts = o.generateDepts > 0 ? o.generateDepts : 1;
        if (o.generateOfflineEvery >= 0)
            g.offlineEvery = o.generateOfflineEvery;
        if (o.generateCustomKeyEvery >= 0)
            g.customKeyEvery = o.generateCustomKeyEvery;
        if (o.generatePasswordEvery >= 0)
            g.passwordEvery = o.generatePasswordEvery;
        fixture.Append(GenerateOrganisation(g));
        // The demo account sees the generated organisation too.
        for (FixtureAccount& a : fixture.accounts) {
            if (a.account == fixture.demoAccount) {
                a.corpIds.push_back(g.corpId);
            }
        }
    }

    if (!o.pushBrokerHost.empty()) {
        // Clients reach the push broker through the "pns" entry.
        fixture.PointServerEntry("pns", o.pushBrokerHost, o.pushBrokerPort);
    }
    if (!o.mediaServerHost.empty()) {
        // The media SDK is pointed at the media server through the "open" entry.
        fixture.PointServerEntry("open", o.mediaServerHost, o.mediaServerPort);
    }

    http::GuardSettings guard;
    guard.maxConnections = static_cast<size_t>(o.maxConnections);
    guard.timeouts.headMs = o.headTimeoutMs;
    guard.timeouts.bodyMs = o.bodyTimeoutMs;

#ifdef DEVCLOUD_WITH_MEDIA
    // The media server in-process: started first, so that the "open" entry can name it.
    DevCloudMedia media;
    if (o.media) {
        DevCloudMediaSettings m;
        m.host = o.host;
        m.rtspPort = o.rtspPort;
        m.httpPort = o.mediaHttpPort;
        m.cacheFolder = o.mediaCache.empty() ? DEVCLOUD_MEDIA_CACHE : o.mediaCache;
        m.httpGuard = guard;
        error = media.Start(m);
        if (!error.empty()) {
            std::cerr << "devcloud: media server: " << error << "\n";
            return StartFailure(error);
        }
        fixture.PointServerEntry("open", "", media.HttpPort());
    }
#else
    if (o.media) {
        std::cerr << "devcloud: this build has no media server (--media)\n";
        return 2;
    }
#endif

    ServerSettings s;
    s.host = o.host;
    s.httpPort = o.httpPort;
    s.httpsPort = o.httpsPort;
    const std::string certDir = o.certDir.empty() ? DEVCLOUD_CERT_DIR : o.certDir;
    s.certFile = certDir + "/server.pem";
    s.keyFile = certDir + "/server.key";
    s.updatePackageFile = o.updatePackage.empty() ? certDir + "/VeskPro-update.tar.gz" : o.updatePackage;
    s.updateKeyFile = certDir + "/update-signing.key";
    s.webRoot = o.webRoot.empty() ? DEVCLOUD_WEB_ROOT : o.webRoot;
    bool randomToken = false;
    s.controlToken = o.controlToken;
    if (s.controlToken.empty()) {
        const char* env = std::getenv("DEVCLOUD_CONTROL_TOKEN");
        s.controlToken = env != nullptr ? env : "";
    }
    if (s.controlToken.empty()) {
        s.controlToken = RandomHex(16);
        randomToken = true;
    }
    s.preLogin.identity = o.preLoginIdentity.empty() ? kDefaultPreLoginIdentity : o.preLoginIdentity;
    s.preLogin.key = o.preLoginKey.empty() ? kDefaultPreLoginKey : o.preLoginKey;
    s.maxBodyBytes = o.maxBodyBytes;
    s.guard = guard;
    s.timestampWindowSec = o.timestampWindowSec;
    s.imageCodeAfter = o.imageCodeAfter;
    s.sessionIdleMs = int64_t{o.sessionIdleSec} * 1000;
    s.verbose = o.demo || o.verbose;
    if (!o.pushBrokerHost.empty()) {
        s.push.host = o.pushBrokerHost;
        s.push.port = o.pushBrokerPort;
        s.push.user = o.pushUser;
        if (!o.pushPasswordFile.empty()) {
            std::ifstream in(o.pushPasswordFile);
            if (!in || !std::getline(in, s.push.password)) {
                std::cerr << "devcloud: cannot read the push password file " << o.pushPasswordFile << "\n";
                return 1;
            }
        } else if (const char* env = std::getenv("DEVCLOUD_PUSH_PASSWORD")) {
            s.push.password = env;
        }
        if (!o.pushAppFile.empty() && !PushClientUsers::ReadAppFile(o.pushAppFile, &s.pushApp, &error)) {
            std::cerr << "devcloud: " << error << "\n";
            return 1;
        }
    }

#ifdef DEVCLOUD_WITH_MEDIA
    if (o.media) {
        s.mediaHttpPort = media.HttpPort();
        s.media = &media;
    }
#endif
    const std::string demoAccount = fixture.demoAccount;
    DevCloudServer server(std::move(fixture), s);
#ifdef DEVCLOUD_WITH_MEDIA
    if (o.media) {
        // Every fixture device has the demo device password; only its digest is kept.
        media.Serve(server.Fixture(), PasswordSigningKey(kDemoDevicePassword));
    }
#endif
    if (!server.Start(&error)) {
        std::cerr << "devcloud: " << error << "\n";
#ifdef DEVCLOUD_WITH_MEDIA
        media.Stop();  // before the server and its fixture go
#endif
        return StartFailure(error);
    }
    // A token the caller chose is not echoed: it already knows it.
    std::cout << "devcloud ready http=" << server.HttpPort() << " https=" << server.HttpsPort();
#ifdef DEVCLOUD_WITH_MEDIA
    if (o.media) {
        std::cout << " rtsp=" << media.RtspPort() << " media-http=" << media.HttpPort();
    }
#endif
    std::cout << " control-token=" << (randomToken ? s.controlToken : std::string("given")) << std::endl;
    if (o.demo) {
        std::cout << "devcloud: REST on http://" << s.host << ":" << server.HttpPort();
        if (server.HttpsPort() > 0) {
            std::cout << " and https://" << s.host << ":" << server.HttpsPort() << " (CA: " << certDir
                      << "/ca.pem)";
        }
        std::cout << "\ndevcloud: demo account \"" << demoAccount
                  << "\"; its password is the \"password\" of that"
                  << " account in " << fixtureFile << "\n";
#ifdef DEVCLOUD_WITH_MEDIA
        if (o.media) {
            std::cout << "devcloud: live video on rtsp://" << s.host << ":" << media.RtspPort()
                      << "/live/{serial}/{channel}/{main|sub}, records on http://" << s.host << ":"
                      << media.HttpPort() << "/media/\n";
            PrintProtectedDevices(server.Fixture(), 10);
        }
#endif
        std::cout << "devcloud: Ctrl+C stops." << std::endl;
    }

    int sig = 0;
    sigwait(&stopSignals, &sig);
#ifdef DEVCLOUD_WITH_MEDIA
    // Bounded: a media task that never stops must not keep devcloud from ending.
    const bool stopped = devcloud::media::FinishesWithin(
        [&] {
            // The media server reads the server's fixture: it stops first.
            media.Stop();
            server.Stop();
            if (o.media) {
                DevCloudMedia::ShutdownLibrary();
            }
        },
        std::chrono::milliseconds(devcloud::media::kShutdownLimitMs));
    if (!stopped) {
        std::cerr << "devcloud: the servers did not stop within " << devcloud::media::kShutdownLimitMs
                  << " ms; leaving" << std::endl;
        _exit(3);
    }
#else
    server.Stop();
#endif
    return 0;
}
