/*
 * Turns the command line into a DevCloudOptions, driven by tables that tie each option name to a
 * member, its limits and its error text. ParseOptions looks each argument up in one table after
 * the other, takes the value that follows if the option has one, and lets the matching Apply
 * function check and store it. A bad argument ends the parsing at once; rules between options are
 * checked after the last argument, so their order on the command line does not matter. Callers
 * must look at the error text before they use the options.
 */
#include "DevCloudOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace devcloud {

namespace {

// Takes the whole text as one decimal number with low <= v <= high; *out is set only on success.
// With limits 0 and 65535, "8080" passes, while "80x" leaves end at the "x" and "70000" is above
// high, so both are refused.
bool ParseInt(const std::string& text, long long low, long long high, long long* out) {
    if (text.empty()) {
        return false;
    }
    // strtoll reports overflow through errno and does not clear it on success, so an older error
    // would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || v < low || v > high) {
        return false;
    }
    *out = v;
    return true;
}

using Options = DevCloudOptions;

// "--name" alone: sets a switch.
struct FlagOption {
    const char* name;
    bool Options::*field;
};
// A new switch needs a row here and a line in OptionsUsage. Both --help and -h set the same
// member.
const FlagOption kFlags[] = {
    {"--demo", &Options::demo},   {"--verbose", &Options::verbose},
    {"--media", &Options::media}, {"--stop-when-input-ends", &Options::stopWhenInputEnds},
    {"--help", &Options::help},   {"-h", &Options::help},
};

// "--name TEXT"; emptyError: refuses an empty text with this message (null: any text).
// mediaDetail: an option of the media server, which needs --media.
struct TextOption {
    const char* name;
    std::string Options::*field;
    const char* emptyError;
    bool mediaDetail;
};
// A null emptyError lets an empty text through as a value, so "--host" followed by "" is accepted
// here; rows with a message refuse it.
const TextOption kTexts[] = {
    {"--host", &Options::host, nullptr, false},
    {"--control-token", &Options::controlToken, "the control token must not be empty", false},
    {"--fixture", &Options::fixtureFile, nullptr, false},
    {"--cert-dir", &Options::certDir, nullptr, false},
    {"--web-root", &Options::webRoot, "the web root folder must not be empty", false},
    {"--update-package", &Options::updatePackage, "the update package file must not be empty", false},
    {"--prelogin-identity", &Options::preLoginIdentity, nullptr, false},
    {"--prelogin-key", &Options::preLoginKey, nullptr, false},
    {"--push-user", &Options::pushUser, nullptr, false},
    {"--push-password-file", &Options::pushPasswordFile, nullptr, false},
    {"--push-app-file", &Options::pushAppFile, "the push app file must not be empty", false},
    {"--media-cache", &Options::mediaCache, "the media cache folder must not be empty", true},
};

// "--name N" with N a decimal integer in [low, high].
template <typename T>
struct NumberOption {
    const char* name;
    long long low;
    long long high;
    T Options::*field;
    bool mediaDetail;
};
// Both limits are inclusive and must fit an int, because ApplyNumber casts after checking them. In
// --https-port, -1 stands for no HTTPS server and 0 for a free port, which is why its lower limit
// differs from that of the other ports.
const NumberOption<int> kInts[] = {
    {"--http-port", 0, 65535, &Options::httpPort, false},
    {"--https-port", -1, 65535, &Options::httpsPort, false},
    {"--rtsp-port", 0, 65535, &Options::rtspPort, true},
    {"--media-http-port", 0, 65535, &Options::mediaHttpPort, true},
    {"--generate-channels", 0, 10000000, &Options::generateChannels, false},
    {"--generate-depts", 0, 1000000, &Options::generateDepts, false},
    {"--offline-every", 0, 10000000, &Options::generateOfflineEvery, false},
    {"--custom-key-every", 0, 10000000, &Options::generateCustomKeyEvery, false},
    {"--password-every", 0, 10000000, &Options::generatePasswordEvery, false},
    {"--timestamp-window", 1, 86400 * 365, &Options::timestampWindowSec, false},
    {"--max-connections", 1, 4096, &Options::maxConnections, false},
    {"--head-timeout-ms", 100, 600000, &Options::headTimeoutMs, false},
    {"--body-timeout-ms", 100, 600000, &Options::bodyTimeoutMs, false},
    {"--image-code-after", 0, 1000, &Options::imageCodeAfter, false},
    {"--session-idle-seconds", 1, 86400 * 365, &Options::sessionIdleSec, false},
};
// A table of its own because the member is a size_t and a member pointer has one exact type. The
// lower limit of 1 keeps negative numbers away from the unsigned cast.
const NumberOption<size_t> kSizes[] = {
    {"--max-body", 1, INT_MAX, &Options::maxBodyBytes, false},
};

// "--name HOST:PORT" with a port from 1 to 65535.
struct HostPortOption {
    const char* name;
    std::string Options::*host;
    int Options::*port;
};
// Here port 0 is refused, unlike for the listening ports: these name a server to connect to, so "a
// free port" would have no meaning.
const HostPortOption kHostPorts[] = {
    {"--push-broker", &Options::pushBrokerHost, &Options::pushBrokerPort},
    {"--media-server", &Options::mediaServerHost, &Options::mediaServerPort},
};

// Returns the row whose name equals the argument exactly, or null; "--host=x" therefore matches
// nothing. N is deduced from the table, so rows can be added without updating a count.
template <typename Entry, size_t N>
const Entry* FindOption(const Entry (&table)[N], const std::string& name) {
    for (const Entry& e : table) {
        if (name == e.name) {
            return &e;
        }
    }
    return nullptr;
}

// The value after args[*i]; *i steps over it.
bool TakeValue(const std::vector<std::string>& args, size_t* i, std::string* value, std::string* error) {
    // The next argument is taken whatever it looks like, which lets "--https-port -1" work; it
    // also means "--host --demo" sets the host to "--demo".
    if (*i + 1 >= args.size()) {
        *error = "missing value after " + args[*i];
        return false;
    }
    *value = args[++*i];
    return true;
}

// Stores the text before checking it, so after a refusal the member already holds the empty text;
// ParseOptions then returns with the error.
bool ApplyText(const TextOption& option, const std::string& text, Options* o, std::string* error) {
    o->*(option.field) = text;
    if (option.emptyError != nullptr && text.empty()) {
        *error = option.emptyError;
        return false;
    }
    return true;
}

// Leaves the member unchanged when the text is refused. The row's limits are what makes the cast
// to T lossless.
template <typename T>
bool ApplyNumber(const NumberOption<T>& option, const std::string& text, Options* o, std::string* error) {
    long long n = 0;
    if (!ParseInt(text, option.low, option.high, &n)) {
        *error = "bad value for " + std::string(option.name) + ": " + text;
        return false;
    }
    o->*(option.field) = static_cast<T>(n);
    return true;
}

bool ApplyHostPort(const HostPortOption& option, const std::string& text, Options* o, std::string* error) {
    // The last colon separates the port, so a host may contain colons itself: "[::1]:1883" gives
    // host "[::1]" and port 1883. A text without a colon, or with nothing before it, such as
    // ":1883", is refused.
    const size_t colon = text.rfind(':');
    long long port = 0;
    if (colon == std::string::npos || colon == 0 || !ParseInt(text.substr(colon + 1), 1, 65535, &port)) {
        *error = "bad value for " + std::string(option.name) + ": " + text + " (HOST:PORT)";
        return false;
    }
    // Both members are written only after the port has passed, so host and port change together.
    o->*(option.host) = text.substr(0, colon);
    o->*(option.port) = static_cast<int>(port);
    return true;
}

}  // namespace

// Written by hand and not derived from the tables: a changed name, limit or default has to be
// changed here as well.
std::string OptionsUsage() {
    return "usage: devcloud [options]\n"
           "  --host ADDR               listening address (default 127.0.0.1)\n"
           "  --http-port N             HTTP port, 0 for a free one (default 18080)\n"
           "  --https-port N            HTTPS port, 0 for a free one, -1 for none (default 18443)\n"
           "  --control-token TEXT      token of the control API (default: $DEVCLOUD_CONTROL_TOKEN, else "
           "random)\n"
           "  --fixture FILE            demo data (default: the installed demo fixture)\n"
           "  --cert-dir DIR            folder with server.pem and server.key\n"
           "  --web-root DIR            static web pages served on GET (default: the build's)\n"
           "  --update-package FILE     the update package offered (default: the build's test package;\n"
           "                            signed with the test signing key beside the certificates)\n"
           "  --prelogin-identity TEXT  identity of calls made before a login\n"
           "  --prelogin-key TEXT       its signing key\n"
           "  --generate-channels N     add a generated organisation with N channels\n"
           "  --generate-depts N        ... spread over N departments\n"
           "  --offline-every N         ... every N-th device offline, 0 for none (default 10)\n"
           "  --custom-key-every N      ... every N-th device with a custom stream key, 0 for none (default "
           "7)\n"
           "  --password-every N        ... every N-th device asks its device password (TCM), 0 for none\n"
           "                            (default 0)\n"
           "  --max-body BYTES          largest request body accepted (default 1048576)\n"
           "  --timestamp-window SEC    accepted clock difference (default 300)\n"
           "  --max-connections N       open connections per HTTP server (default 32)\n"
           "  --head-timeout-ms N       time a client has to send a request head (default 10000)\n"
           "  --body-timeout-ms N       time a body has for each 1 KiB (default 10000)\n"
           "  --image-code-after N      wrong passwords in a row (per account and client id) after\n"
           "                            which a sign-in needs an image code; 0: never (default 0)\n"
           "  --session-idle-seconds N  a session unused this long expires (default 86400)\n"
           "  --demo                    print the address and the demo account (and log requests)\n"
           "  --verbose                 one line per request on stderr\n"
           "  --push-broker HOST:PORT   MQTT broker that push messages go through\n"
           "  --push-user NAME          publisher user on that broker\n"
           "  --push-password-file FILE its password (else $DEVCLOUD_PUSH_PASSWORD)\n"
           "  --push-app-file FILE      app id and secret (two lines): each signed-in client gets\n"
           "                            its own broker user (needs a broker with devcloud's plugin\n"
           "                            vesk-broker-guard.so: scripts/make-broker-config.py --plugin)\n"
           "  --media-server HOST:PORT  media server the \"open\" server entry names\n"
           "  --media                   run the media server inside devcloud; the \"open\" entry names it\n"
           "  --media-cache DIR         ... its clip cache (default: the build's media-cache)\n"
           "  --rtsp-port N             ... its live RTSP port, 0 for a free one (default 18554)\n"
           "  --media-http-port N       ... its HTTP port, 0 for a free one (default 18081)\n"
           "  --stop-when-input-ends    stop once standard input ends (a starter holds its other end:\n"
           "                            devcloud stops with it, even when it was killed)\n"
           "  --help                    this text\n";
}

// On an error, r.options holds what was read up to then. An option given twice keeps its last
// value, since each one simply overwrites its member. --help only sets its switch; the arguments
// after it are still parsed and checked.
ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    ParsedOptions r;
    DevCloudOptions& o = r.options;
    std::string mediaDetail;  // a media server option given (it needs --media)
    for (size_t i = 0; i < args.size(); ++i) {
        // Refers to the option's name even after TakeValue has moved i on to the value, so it can
        // still be stored in mediaDetail below.
        const std::string& a = args[i];
        if (const FlagOption* flag = FindOption(kFlags, a)) {
            o.*(flag->field) = true;
            continue;
        }
        std::string text;
        bool ok = false;
        bool media = false;
        if (const TextOption* t = FindOption(kTexts, a)) {
            // ApplyText runs only if a value was there, so the "missing value" text is not
            // overwritten.
            ok = TakeValue(args, &i, &text, &r.error) && ApplyText(*t, text, &o, &r.error);
            media = t->mediaDetail;
        } else if (const NumberOption<int>* n = FindOption(kInts, a)) {
            ok = TakeValue(args, &i, &text, &r.error) && ApplyNumber(*n, text, &o, &r.error);
            media = n->mediaDetail;
        } else if (const NumberOption<size_t>* z = FindOption(kSizes, a)) {
            // No row of kSizes is a media detail, so media stays false here.
            ok = TakeValue(args, &i, &text, &r.error) && ApplyNumber(*z, text, &o, &r.error);
        } else if (const HostPortOption* hp = FindOption(kHostPorts, a)) {
            ok = TakeValue(args, &i, &text, &r.error) && ApplyHostPort(*hp, text, &o, &r.error);
        } else {
            r.error = "unknown option " + a;
        }
        if (!ok) {
            return r;
        }
        // Only the last media option is remembered, for the message: "--rtsp-port 0 --media-cache
        // d" without --media reports --media-cache.
        if (media) {
            mediaDetail = a;
        }
    }
    // From here on each failed rule overwrites the text of the one before, so only the last is
    // reported: "--generate-depts 5 --rtsp-port 0" ends with "--rtsp-port needs --media".
    if (!o.pushBrokerHost.empty() && o.pushUser.empty()) {
        r.error = "--push-broker needs --push-user";
    }
    // Together with the rule above, an app file needs both a broker and a publisher user.
    if (!o.pushAppFile.empty() && o.pushBrokerHost.empty()) {
        r.error = "--push-app-file needs --push-broker";
    }
    if (o.generateDepts > 0 && o.generateChannels == 0) {
        r.error = "--generate-depts needs --generate-channels";
    }
    // A negative value means the option was not given, as the table accepts none below 0. An
    // explicit 0 ("none") counts as given and needs --generate-channels too.
    if ((o.generateOfflineEvery >= 0 || o.generateCustomKeyEvery >= 0 || o.generatePasswordEvery >= 0) &&
        o.generateChannels == 0) {
        r.error = "--offline-every, --custom-key-every and --password-every need --generate-channels";
    }
    if (!mediaDetail.empty() && !o.media) {
        r.error = mediaDetail + " needs --media";
    }
    // Both options decide which media server the "open" entry names, so only one of them may be
    // given.
    if (o.media && !o.mediaServerHost.empty()) {
        r.error = "--media and --media-server exclude each other";
    }
    return r;
}

}  // namespace devcloud
