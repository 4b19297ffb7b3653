#include "DevCloudOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace devcloud {

namespace {

bool ParseInt(const std::string& text, long long low, long long high, long long* out) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || v < low || v > high) {
        return false;
    }
    *out = v;
    return true;
}

}  // namespace

std::string OptionsUsage() {
    return "usage: devcloud [options]\n"
           "  --host ADDR               listening address (default 127.0.0.1)\n"
           "  --http-port N             HTTP port, 0 for a free one (default 18080)\n"
           "  --https-port N            HTTPS port, 0 for a free one, -1 for none (default 18443)\n"
           "  --control-token TEXT      token of the control API (default: $DEVCLOUD_CONTROL_TOKEN, else "
           "random)\n"
           "  --fixture FILE            demo data (default: the installed demo fixture)\n"
           "  --cert-dir DIR            folder with server.pem and server.key\n"
           "  --prelogin-identity TEXT  identity of calls made before a login\n"
           "  --prelogin-key TEXT       its signing key\n"
           "  --generate-channels N     add a generated organisation with N channels\n"
           "  --generate-depts N        ... spread over N departments\n"
           "  --max-body BYTES          largest request body accepted (default 1048576)\n"
           "  --timestamp-window SEC    accepted clock difference (default 300)\n"
           "  --demo                    print the address and the demo account (and log requests)\n"
           "  --verbose                 one line per request on stderr\n"
           "  --push-broker HOST:PORT   MQTT broker that push messages go through\n"
           "  --push-user NAME          publisher user on that broker\n"
           "  --push-password-file FILE its password (else $DEVCLOUD_PUSH_PASSWORD)\n"
           "  --media-server HOST:PORT  media server the \"open\" server entry names\n"
           "  --media                   run the media server inside devcloud; the \"open\" entry names it\n"
           "  --media-cache DIR         ... its clip cache (default: the build's media-cache)\n"
           "  --rtsp-port N             ... its live RTSP port, 0 for a free one (default 18554)\n"
           "  --media-http-port N       ... its HTTP port, 0 for a free one (default 18081)\n"
           "  --help                    this text\n";
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    ParsedOptions r;
    DevCloudOptions& o = r.options;
    std::string mediaDetail;  // a media server option given (it needs --media)
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                r.error = "missing value after " + a;
                return false;
            }
            *out = args[++i];
            return true;
        };
        auto number = [&](long long low, long long high, long long* out) {
            std::string text;
            if (!value(&text)) {
                return false;
            }
            if (!ParseInt(text, low, high, out)) {
                r.error = "bad value for " + a + ": " + text;
                return false;
            }
            return true;
        };
        long long n = 0;
        if (a == "--demo") {
            o.demo = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--push-broker") {
            std::string text;
            if (!value(&text)) {
                return r;
            }
            const size_t colon = text.rfind(':');
            long long port = 0;
            if (colon == std::string::npos || colon == 0 ||
                !ParseInt(text.substr(colon + 1), 1, 65535, &port)) {
                r.error = "bad value for " + a + ": " + text + " (HOST:PORT)";
                return r;
            }
            o.pushBrokerHost = text.substr(0, colon);
            o.pushBrokerPort = static_cast<int>(port);
        } else if (a == "--media-server") {
            std::string text;
            if (!value(&text)) {
                return r;
            }
            const size_t colon = text.rfind(':');
            long long port = 0;
            if (colon == std::string::npos || colon == 0 ||
                !ParseInt(text.substr(colon + 1), 1, 65535, &port)) {
                r.error = "bad value for " + a + ": " + text + " (HOST:PORT)";
                return r;
            }
            o.mediaServerHost = text.substr(0, colon);
            o.mediaServerPort = static_cast<int>(port);
        } else if (a == "--media") {
            o.media = true;
        } else if (a == "--media-cache") {
            if (!value(&o.mediaCache)) {
                return r;
            }
            if (o.mediaCache.empty()) {
                r.error = "the media cache folder must not be empty";
                return r;
            }
            mediaDetail = a;
        } else if (a == "--rtsp-port") {
            if (!number(0, 65535, &n)) {
                return r;
            }
            o.rtspPort = static_cast<int>(n);
            mediaDetail = a;
        } else if (a == "--media-http-port") {
            if (!number(0, 65535, &n)) {
                return r;
            }
            o.mediaHttpPort = static_cast<int>(n);
            mediaDetail = a;
        } else if (a == "--push-user") {
            if (!value(&o.pushUser)) {
                return r;
            }
        } else if (a == "--push-password-file") {
            if (!value(&o.pushPasswordFile)) {
                return r;
            }
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--host") {
            if (!value(&o.host)) {
                return r;
            }
        } else if (a == "--http-port") {
            if (!number(0, 65535, &n)) {
                return r;
            }
            o.httpPort = static_cast<int>(n);
        } else if (a == "--https-port") {
            if (!number(-1, 65535, &n)) {
                return r;
            }
            o.httpsPort = static_cast<int>(n);
        } else if (a == "--control-token") {
            if (!value(&o.controlToken)) {
                return r;
            }
            if (o.controlToken.empty()) {
                r.error = "the control token must not be empty";
                return r;
            }
        } else if (a == "--fixture") {
            if (!value(&o.fixtureFile)) {
                return r;
            }
        } else if (a == "--cert-dir") {
            if (!value(&o.certDir)) {
                return r;
            }
        } else if (a == "--prelogin-identity") {
            if (!value(&o.preLoginIdentity)) {
                return r;
            }
        } else if (a == "--prelogin-key") {
            if (!value(&o.preLoginKey)) {
                return r;
            }
        } else if (a == "--generate-channels") {
            if (!number(0, 10000000, &n)) {
                return r;
            }
            o.generateChannels = static_cast<int>(n);
        } else if (a == "--generate-depts") {
            if (!number(0, 1000000, &n)) {
                return r;
            }
            o.generateDepts = static_cast<int>(n);
        } else if (a == "--max-body") {
            if (!number(1, INT_MAX, &n)) {
                return r;
            }
            o.maxBodyBytes = static_cast<size_t>(n);
        } else if (a == "--timestamp-window") {
            if (!number(1, 86400 * 365, &n)) {
                return r;
            }
            o.timestampWindowSec = static_cast<int>(n);
        } else {
            r.error = "unknown option " + a;
            return r;
        }
    }
    if (!o.pushBrokerHost.empty() && o.pushUser.empty()) {
        r.error = "--push-broker needs --push-user";
    }
    if (o.generateDepts > 0 && o.generateChannels == 0) {
        r.error = "--generate-depts needs --generate-channels";
    }
    if (!mediaDetail.empty() && !o.media) {
        r.error = mediaDetail + " needs --media";
    }
    if (o.media && !o.mediaServerHost.empty()) {
        r.error = "--media and --media-server exclude each other";
    }
    return r;
}

}  // namespace devcloud
