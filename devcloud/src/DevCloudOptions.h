#pragma once
// Command-line settings of devcloud and their parser (a pure function).
// Threads: any.
#include <cstddef>
#include <string>
#include <vector>

namespace devcloud {

struct DevCloudOptions {
    std::string host = "127.0.0.1";  // listening address; loopback unless asked otherwise
    int httpPort = 18080;            // 0: a free port
    int httpsPort = 18443;           // 0: a free port; -1: no HTTPS
    std::string controlToken;        // empty: a random one is made at start
    std::string fixtureFile;         // empty: the demo fixture installed with the program
    std::string certDir;             // holds server.pem and server.key; empty: the build's
    std::string webRoot;             // static web pages served on GET; empty: the build's
    std::string updatePackage;       // the update package offered; empty: the build's test package
    std::string preLoginIdentity;    // empty: the built-in default
    std::string preLoginKey;         // empty: the built-in default
    int generateChannels = 0;        // > 0: add a generated organisation of this many channels
    int generateDepts = 0;           // departments of the generated organisation (at least 1)
    // Every n-th generated device: offline, with a custom stream key, with a device password
    // (TCM). 0: none. -1: the generator's default (offline 10, custom key 7, password none).
    int generateOfflineEvery = -1;
    int generateCustomKeyEvery = -1;
    int generatePasswordEvery = -1;
    size_t maxBodyBytes = 1024 * 1024;
    int timestampWindowSec = 300;  // accepted clock difference of X-Timestamp
    int maxConnections = 32;       // per HTTP server (REST HTTP, REST HTTPS, media HTTP)
    int headTimeoutMs = 10000;     // a request head must arrive whole within this
    int bodyTimeoutMs = 10000;     // a body must bring 1 KiB (or its rest) within each such span
    int sessionIdleSec = 24 * 3600;  // a session unused this long expires
    int imageCodeAfter = 0;        // wrong passwords in a row before a sign-in needs an image code; 0: never
    bool demo = false;             // print a human-readable greeting with the demo account
    bool verbose = false;          // one line per request on stderr
    std::string pushBrokerHost;    // empty: no push broker
    int pushBrokerPort = 0;
    std::string pushUser;          // publisher user on the broker
    std::string pushPasswordFile;  // its password (first line); else $DEVCLOUD_PUSH_PASSWORD
    std::string pushAppFile;       // app id and secret: signed-in clients get broker users; empty: none
    std::string mediaServerHost;   // non-empty: the "open" server entry names this media server
    int mediaServerPort = 0;
    bool media = false;         // run the media server inside devcloud
    std::string mediaCache;     // its clip cache folder; empty: the build's
    int rtspPort = 18554;       // its live RTSP port, 0 for a free one
    int mediaHttpPort = 18081;  // its HTTP port (records, pictures, talk), 0 for a free one
    bool stopWhenInputEnds = false;  // stop as on SIGTERM once standard input ends (its starter is gone)
    bool help = false;
};

struct ParsedOptions {
    DevCloudOptions options;
    std::string error;  // empty when the command line was understood
};

ParsedOptions ParseOptions(const std::vector<std::string>& args);
std::string OptionsUsage();

}  // namespace devcloud
