// devcloud: the local cloud service for development, demos and tests.
// Prints one line "devcloud ready http=PORT https=PORT control-token=TEXT" on stdout once it
// listens, then serves until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "DevCloudOptions.h"
#include "DevCloudServer.h"
#include "FixtureModel.h"
#include "OrgGenerator.h"
#include "PreLoginDefaults.h"
#include "Random.h"

#ifndef DEVCLOUD_FIXTURE_FILE
#define DEVCLOUD_FIXTURE_FILE "demo.json"
#endif
#ifndef DEVCLOUD_CERT_DIR
#define DEVCLOUD_CERT_DIR "certs"
#endif

int main(int argc, char** argv) {
    using namespace devcloud;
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
        fixture.Append(GenerateOrganisation(g));
        // The demo account sees the generated organisation too.
        for (FixtureAccount& a : fixture.accounts) {
            if (a.account == fixture.demoAccount) {
                a.corpIds.push_back(g.corpId);
            }
        }
    }

    if (!o.mediaServerHost.empty()) {
        // The media SDK is pointed at the media server through the "open" entry.
        bool found = false;
        for (FixtureServerEntry& e : fixture.serverConfig) {
            if (e.key == "open") {
                e.host = o.mediaServerHost;
                e.port = o.mediaServerPort;
                found = true;
            }
        }
        if (!found) {
            FixtureServerEntry e;
            e.key = "open";
            e.host = o.mediaServerHost;
            e.port = o.mediaServerPort;
            fixture.serverConfig.push_back(e);
        }
    }

    ServerSettings s;
    s.host = o.host;
    s.httpPort = o.httpPort;
    s.httpsPort = o.httpsPort;
    const std::string certDir = o.certDir.empty() ? DEVCLOUD_CERT_DIR : o.certDir;
    s.certFile = certDir + "/server.pem";
    s.keyFile = certDir + "/server.key";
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
    s.timestampWindowSec = o.timestampWindowSec;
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
    }

    const std::string demoAccount = fixture.demoAccount;
    DevCloudServer server(std::move(fixture), s);
    if (!server.Start(&error)) {
        std::cerr << "devcloud: " << error << "\n";
        return 1;
    }
    // A token the caller chose is not echoed: it already knows it.
    std::cout << "devcloud ready http=" << server.HttpPort() << " https=" << server.HttpsPort()
              << " control-token=" << (randomToken ? s.controlToken : std::string("given")) << std::endl;
    if (o.demo) {
        std::cout << "devcloud: REST on http://" << s.host << ":" << server.HttpPort();
        if (server.HttpsPort() > 0) {
            std::cout << " and https://" << s.host << ":" << server.HttpsPort() << " (CA: " << certDir
                      << "/ca.pem)";
        }
        std::cout << "\ndevcloud: demo account \"" << demoAccount
                  << "\"; its password is the \"password\" of that"
                  << " account in " << fixtureFile << "\ndevcloud: Ctrl+C stops." << std::endl;
    }

    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.Stop();
    return 0;
}
