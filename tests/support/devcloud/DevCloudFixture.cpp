/*
 * Starts devcloud as a child process, learns its ports from a line on its output and then steers
 * it with HTTP requests that carry a token made for that start. The constructor starts it at once;
 * Start repeats StartOnce on new ports while another program holds the chosen ones, and Stop
 * remembers the ports so that StartAgain can use them again. Two pipes tie the processes together:
 * one brings the ready line, the other is held open as devcloud's input. The methods that read or
 * change devcloud's state go through Control. Before main, a static initialiser also settles the
 * time zone.
 */
#include "DevCloudFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <thread>

#include "DayEdgeWait.h"
#include "DeviceApis.h"
#include "Journal.h"
#include "LocalNoonZone.h"
#include "PreLoginDefaults.h"
#include "ZRSecurity.h"
#include "Random.h"

extern char** environ;

namespace devcloudtest {

namespace {

// A test with devcloud that names no zone runs, with every program it starts (devcloud, the
// program), in the zone set here before main and any thread: the day devcloud fills up to
// "now" is then half gone at any hour the test runs, and stays the same day for its whole run.
// A test that names its zone (TZ in its environment, even an empty one) keeps it, and so may
// meet that zone's midnight: one that starts near it first waits until kDayEdgeSeconds of the
// new day have passed (the whole-program tests in a zone of their own take well under that).
constexpr int kDayEdgeSeconds = 90;
[[maybe_unused]] const bool kAtLocalNoon = [] {
    if (std::getenv("TZ") == nullptr) {
        setenv("TZ", LocalNoonZone(std::time(nullptr)).c_str(), 1);
        tzset();
        return true;
    }
    tzset();
    // With an edge of 90 s, a start at 23:59:00 waits 60 + 90 = 150 s, and one at 00:00:30 waits
    // 90 - 30 = 60 s.
    int wait = DayEdgeWait(std::time(nullptr), kDayEdgeSeconds);
    if (wait > 0) {
        std::fprintf(stderr, "devcloud fixture: local midnight is near; waiting %d s for the new day\n", wait);
    }
    // Sleeps a second at most and asks the clock again, so the wait follows the real time even if
    // the clock is set meanwhile.
    while ((wait = DayEdgeWait(std::time(nullptr), kDayEdgeSeconds)) > 0) {
        std::this_thread::sleep_for(std::chrono::seconds(std::min(wait, 1)));
    }
    return true;
}();

// Up to the ready line: a large generated organisation under sanitizers on a loaded machine
// takes far longer than on a quiet one. A devcloud that ends before it is ready fails the start
// at once (ReadyPollMs), so the limit only bounds one that hangs.
constexpr int kStartLimitMs = 240000;
// The first start with media makes the clips of the cache (a minute or two under sanitizers).
constexpr int kMediaStartLimitMs = 360000;
// How often the wait for the ready line looks whether devcloud is still there.
constexpr int kReadyPollMs = 200;
// devcloud's exit status when a port it was given is taken by another program (its main).
constexpr int kPortTakenStatus = 4;
// First starts on ports another server held before moving on (each try picks new ones).
constexpr int kPortTries = 20;

// How a process ended, for messages.
std::string EndText(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("signal ") + std::to_string(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

// The number after " name=" in the line, or 0.
int ReadyValue(const std::string& line, const std::string& name) {
    // The leading space keeps "http" from matching inside "media-http". The 2 skips that space and
    // the "=": for "rtsp" the number begins 6 characters after the match, and atoi stops at the
    // space behind it.
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) {
        return 0;
    }
    return std::atoi(line.c_str() + at + name.size() + 2);
}

// Both numbers have to be there, but only the HTTP port must be above 0. On a false result the
// first number may already have been stored.
bool ParseReady(const std::string& line, int* http, int* https) {
    const std::string kPrefix = "devcloud ready ";
    if (line.compare(0, kPrefix.size(), kPrefix) != 0) {
        return false;
    }
    return std::sscanf(line.c_str() + kPrefix.size(), "http=%d https=%d", http, https) == 2 && *http > 0;
}

// Text that does not parse gives a null value, whose members read as empty strings, zeros and
// empty lists; callers can pick fields from it without a check.
vtl::Json::Value ParseJson(const std::string& text) {
    vtl::Json::CharReaderBuilder b;
    std::unique_ptr<vtl::Json::CharReader> reader(b.newCharReader());
    vtl::Json::Value v;
    std::string errs;
    if (!reader->parse(text.data(), text.data() + text.size(), &v, &errs)) {
        return vtl::Json::Value();
    }
    return v;
}

std::string Compact(const vtl::Json::Value& v) {
    vtl::Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return vtl::Json::writeString(w, v);
}

// Reads the fixture file at each call and finds the account that "demoAccount" names. Without a
// match the result is null, so DemoAccount and DemoPassword return empty strings.
vtl::Json::Value DemoAccountEntry() {
    std::ifstream in(DevCloudFixture::DemoFixtureFile());
    vtl::Json::CharReaderBuilder b;
    vtl::Json::Value root;
    std::string errs;
    if (!vtl::Json::parseFromStream(b, in, &root, &errs) || !root.isObject()) {
        return vtl::Json::Value();
    }
    const std::string name = root["demoAccount"].asString();
    for (const auto& a : root["accounts"]) {
        if (a["account"].asString() == name) {
            return a;
        }
    }
    return vtl::Json::Value();
}

}  // namespace

namespace {
// A static inside a function exists from its first use on, so it also works for a fixture built
// during static initialisation.
std::function<int()>& PortCandidates() {
    static std::function<int()> candidates;
    return candidates;
}
int NextPortCandidate() {
    return PortCandidates() ? PortCandidates()() : LoopbackPortCandidate();
}
}  // namespace

// Counts for every fixture of the process, from the next port picked on. It has to be called
// before a fixture is constructed to affect its first start; an empty function brings
// LoopbackPortCandidate back.
void DevCloudFixture::SetPortCandidates(std::function<int()> candidates) {
    PortCandidates() = std::move(candidates);
}

std::string DevCloudFixture::SessionFingerprint(const std::string& sessionId) {
    return devcloud::SessionFingerprint(sessionId);
}

std::string DevCloudFixture::DemoDevicePassword() {
    return devcloud::kDemoDevicePassword;
}
std::string DevCloudFixture::MediaCacheFolder() {
    return DEVCLOUD_MEDIA_CACHE;
}
std::string DevCloudFixture::DemoFixtureFile() {
    return DEVCLOUD_DEMO_FIXTURE;
}
std::string DevCloudFixture::BinaryPath() {
    return DEVCLOUD_BINARY;
}
std::string DevCloudFixture::CaFile() const {
    return DEVCLOUD_CA_FILE;
}
std::string DevCloudFixture::DemoAccount() const {
    return DemoAccountEntry()["account"].asString();
}
std::string DevCloudFixture::DemoPassword() const {
    return DemoAccountEntry()["password"].asString();
}

// A failed start does not throw: it leaves its reason in m_error. The arguments are kept because
// StartAgain passes the same ones.
DevCloudFixture::DevCloudFixture(std::vector<std::string> extraArgs, Media media)
    : m_extraArgs(extraArgs),
      m_media(media),
      m_preLoginIdentity(devcloud::kDefaultPreLoginIdentity),
      m_preLoginKey(devcloud::kDefaultPreLoginKey) {
    Start(extraArgs, media);
}

// Works only after a Stop that recorded a port; while devcloud runs, or after a start that never
// became ready, it returns false. Setting the ports asked for is what makes Start keep them and
// not choose.
bool DevCloudFixture::StartAgain() {
    if (m_pid > 0 || m_lastHttpPort <= 0) {
        return false;
    }
    m_askHttpPort = m_lastHttpPort;
    m_askHttpsPort = m_lastHttpsPort;
    m_askRtspPort = m_lastRtspPort;
    m_askMediaHttpPort = m_lastMediaHttpPort;
    m_error.clear();
    Start(m_extraArgs, m_media);
    return Started();
}

DevCloudFixture::~DevCloudFixture() {
    Stop();
}

void DevCloudFixture::Start(const std::vector<std::string>& extraArgs, Media media) {
    // A first start picks its ports (LoopbackPortCandidate: none a connection can take, so a
    // restart finds them free again) and moves to others when another server held one; a start
    // again keeps the ports the program under test knows.
    const bool choose = m_askHttpPort == 0;
    // Ends on success, on a failure other than a taken port, on a taken port that may not be
    // changed, or at the twentieth try. m_error then tells about the last try only.
    for (int attempt = 1;; ++attempt) {
        if (choose) {
            m_askHttpPort = NextPortCandidate();
            m_askHttpsPort = NextPortCandidate();
            m_askRtspPort = media == Media::kOn ? NextPortCandidate() : 0;
            m_askMediaHttpPort = media == Media::kOn ? NextPortCandidate() : 0;
        }
        m_error.clear();
        // StartOnce gives false for a taken port alone; true covers success and the other
        // failures, so Started() has to tell those apart.
        const bool portTaken = !StartOnce(extraArgs, media);
        if (Started() || !portTaken || !choose || attempt == kPortTries) {
            break;
        }
    }
    // Zero is the mark for "choose", so it is put back; the ports in use are those devcloud
    // reported.
    if (choose) {
        m_askHttpPort = m_askHttpsPort = m_askRtspPort = m_askMediaHttpPort = 0;
    }
}

bool DevCloudFixture::StartOnce(const std::vector<std::string>& extraArgs, Media media) {
    bool portTaken = false;
    m_token = devcloud::RandomHex(16);
    int out[2];
    int leash[2];
    // Without O_CLOEXEC devcloud would inherit the write end of its own input pipe and never see
    // that input end. The copies made by dup2 for its standard streams do not carry the flag.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        m_error = "pipe failed";
        return true;
    }
    if (::pipe2(leash, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        m_error = "pipe failed";
        return true;
    }
    std::vector<std::string> args = {BinaryPath(),   "--stop-when-input-ends",
                                     "--http-port",  std::to_string(m_askHttpPort),
                                     "--https-port", std::to_string(m_askHttpsPort)};
    const bool withMedia = media == Media::kOn;
    if (withMedia) {
        args.insert(args.end(), {"--media", "--media-cache", MediaCacheFolder(), "--rtsp-port",
                                 std::to_string(m_askRtspPort), "--media-http-port", std::to_string(m_askMediaHttpPort)});
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // The pointers lead into the strings of args, which must not change from here until the spawn;
    // the same holds for env and envp below.
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);

    // The token travels in the environment, not on the command line.
    std::vector<std::string> env;
    // An inherited token is left out (23 is the length of the name with its "="), because with two
    // entries of one name a lookup usually finds the first, the old one. The rest is copied at
    // each start, so a zone set before main goes along.
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "DEVCLOUD_CONTROL_TOKEN=", 23) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("DEVCLOUD_CONTROL_TOKEN=" + m_token);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(&e[0]);
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only output and input are replaced. Standard error stays the test's own, which is why the
    // error texts point to the messages above.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, leash[0], STDIN_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(leash[0]);
    // With the child's ends closed here, reading its output reaches an end when devcloud exits.
    // This write end stays open as long as devcloud should run; it closes in CloseLeash, or by
    // itself when the test process dies, and devcloud's input ends with it.
    m_leashFd = leash[1];
    if (rc != 0) {
        CloseLeash();
        ::close(out[0]);
        m_error = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
        return true;
    }
    m_pid = pid;
    m_stdoutFd = out[0];

    // Read the ready line.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(withMedia ? kMediaStartLimitMs : kStartLimitMs);
    // Whether devcloud has ended (then it is reaped and the start has failed).
    auto ended = [&] {
        // Looks without waiting. Once it has returned true it must not be called again: m_pid is
        // then -1, and waitpid would take that as any child.
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
            return false;
        }
        m_error = "devcloud ended before it reported ready (" + EndText(status) + "; see its messages above)";
        m_pid = -1;
        CloseLeash();
        portTaken = WIFEXITED(status) && WEXITSTATUS(status) == kPortTakenStatus;
        return true;
    };
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_stdoutFd, POLLIN, 0};
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
        // Sleeps at most 200 ms before looking at the process again: with 5000 ms left it waits
        // 200, with 50 left it waits 50. The lower bound matters, since the deadline may just have
        // passed and a negative time would make poll wait forever.
        const int ready = ::poll(&p, 1, std::max(0, std::min(left, kReadyPollMs)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Nothing to read in this slice: go on while devcloud lives, and give up when it has ended
        // or poll itself failed.
        if (ready <= 0) {
            if (ready < 0 || ended()) {
                break;
            }
            continue;
        }
        // One byte for each successful poll, so read does not block and the loop's deadline holds
        // even when a line arrives in pieces.
        char c = 0;
        const ssize_t n = ::read(m_stdoutFd, &c, 1);
        // An exiting process closes its output shortly before it can be reaped. Up to 50 looks 10
        // ms apart, about half a second, give it time to show its exit status, the only sign of a
        // taken port.
        if (n <= 0) {
            // Its output closed: it is ending (or has closed it, and is stopped below).
            for (int i = 0; i < 50 && !ended(); ++i) {
                ::poll(nullptr, 0, 10);
            }
            break;
        }
        if (c == '\n') {
            // Other lines are dropped, so devcloud may print before it is ready.
            if (ParseReady(line, &m_httpPort, &m_httpsPort)) {
                m_rtspPort = ReadyValue(line, "rtsp");
                m_mediaHttpPort = ReadyValue(line, "media-http");
                // With media on, a ready line without both media ports is a failed start, although
                // devcloud runs on until Stop ends it.
                if (withMedia && (m_rtspPort <= 0 || m_mediaHttpPort <= 0)) {
                    m_error = "devcloud reported no media ports: " + line;
                    m_httpPort = 0;
                    return true;
                }
                // Nothing else on stdout is needed; a closed pipe cannot fill up and block it.
                ::close(m_stdoutFd);
                m_stdoutFd = -1;
                return true;
            }
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    // A reason that ended() has stored is more exact and is kept.
    if (m_error.empty()) {
        m_error = "devcloud did not report ready within " +
                  std::to_string((withMedia ? kMediaStartLimitMs : kStartLimitMs) / 1000) +
                  " s (see its messages above)";
    }
    // A ready line cut short may have set the port. At 0 it also keeps a later Stop from recording
    // a port StartAgain would accept.
    m_httpPort = 0;
    return !portTaken;
}

// True only when devcloud ended by itself with status 0 after SIGTERM; false when it had to be
// killed, failed, or was not running. A second call finds nothing to stop and gives false as well.
bool DevCloudFixture::Stop() {
    bool clean = false;
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        bool ended = false;
        // 1000 looks 10 ms apart give devcloud about 10 s to finish before SIGKILL.
        for (int i = 0; i < 1000 && !ended; ++i) {
            ended = ::waitpid(m_pid, &status, WNOHANG) == m_pid;
            if (!ended) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (!ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        clean = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_pid = -1;
        // Copied before they are cleared, as StartAgain needs them. This happens only when a
        // process was running, so a second Stop does not overwrite them with zeros.
        m_lastHttpPort = m_httpPort;
        m_lastHttpsPort = m_httpsPort;
        m_lastRtspPort = m_rtspPort;
        m_lastMediaHttpPort = m_mediaHttpPort;
        m_httpPort = 0;
        m_httpsPort = 0;
        m_rtspPort = 0;
        m_mediaHttpPort = 0;
    }
    // Also done when no process is left, since a start that failed midway may have left the pipe
    // open.
    if (m_stdoutFd >= 0) {
        ::close(m_stdoutFd);
        m_stdoutFd = -1;
    }
    CloseLeash();
    return clean;
}

void DevCloudFixture::CloseLeash() {
    if (m_leashFd >= 0) {
        ::close(m_leashFd);
        m_leashFd = -1;
    }
}

// Gives the HTTP status, or 0 when devcloud is not running or no answer came; answer is then left
// as it was. A method other than "GET" is sent as a POST, and body is used only there.
int DevCloudFixture::Control(const std::string& method, const std::string& path, const std::string& body,
                             std::string* answer) {
    if (!Started()) {
        return 0;
    }
    httplib::Client client(Host(), m_httpPort);
    // In seconds, so that a devcloud that stops answering fails the call and does not hang the
    // test.
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    httplib::Headers headers = {{"X-Control-Token", m_token}};
    httplib::Result r =
        method == "GET" ? client.Get(path, headers) : client.Post(path, headers, body, "application/json");
    if (!r) {
        return 0;
    }
    if (answer != nullptr) {
        *answer = r->body;
    }
    return r->status;
}

std::vector<DevCloudCall> DevCloudFixture::Journal() {
    std::vector<DevCloudCall> calls;
    std::string text;
    // A failed request gives an empty list too, so a caller cannot tell it from a journal without
    // calls.
    if (Control("GET", "/_control/journal", "", &text) != 200) {
        return calls;
    }
    const vtl::Json::Value answer = ParseJson(text);
    for (const auto& c : answer["calls"]) {
        DevCloudCall call;
        call.group = c["group"].asString();
        call.operation = c["operation"].asString();
        call.body = c["body"];
        call.session = c["session"].asString();
        call.sessionFingerprint = c["sessionFingerprint"].asString();
        // Milliseconds since the epoch do not fit in 32 bits.
        call.timeMs = c["time"].asInt64();
        call.code = c["code"].asInt();
        calls.push_back(call);
    }
    return calls;
}

bool DevCloudFixture::ClearJournal() {
    return Control("POST", "/_control/journal/clear", "{}") == 200;
}
bool DevCloudFixture::ClearFaults() {
    return Control("POST", "/_control/faults/clear", "{}") == 200;
}

// Sends a member only when it differs from 0 or false, so devcloud sees just what the test asked
// for. A fault with code 5 and times 2 becomes group, operation, code 5 and times 2. "times" is
// sent even when it is 0.
bool DevCloudFixture::InjectFault(const DevCloudFault& f) {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["group"] = f.group;
    v["operation"] = f.operation;
    if (f.code != 0) {
        v["code"] = f.code;
    }
    if (f.httpStatus != 0) {
        v["httpStatus"] = f.httpStatus;
    }
    if (f.delayMs != 0) {
        v["delayMs"] = f.delayMs;
    }
    if (f.hang) {
        v["hang"] = true;
    }
    if (f.drop) {
        v["drop"] = true;
    }
    if (f.repeatCursor) {
        v["repeatCursor"] = true;
    }
    if (f.malformed) {
        v["malformed"] = true;
    }
    if (f.oversize) {
        v["oversize"] = true;
    }
    if (f.notUtf8) {
        v["notUtf8"] = true;
    }
    if (f.listEntries != 0) {
        v["listEntries"] = f.listEntries;
    }
    // The member names go along only with a length; without longText, longTextMembers is ignored.
    if (f.longText != 0) {
        v["longText"] = f.longText;
        vtl::Json::Value members(vtl::Json::arrayValue);
        for (const std::string& name : f.longTextMembers) {
            members.append(name);
        }
        v["members"] = members;
    }
    v["times"] = f.times;
    if (f.after != 0) {
        v["after"] = f.after;
    }
    return Control("POST", "/_control/faults", Compact(v)) == 200;
}

bool DevCloudFixture::SetContent(const std::string& path, const std::string& contentType, const std::string& bytes) {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["path"] = path;
    v["contentType"] = contentType;
    // The bytes may be an image or other binary data, which a JSON string cannot hold as it is.
    v["base64"] = ZRSecurity::Base64Encode(bytes.data(), static_cast<int>(bytes.size()));
    return Control("POST", "/_control/content", Compact(v)) == 200;
}

bool DevCloudFixture::ClearContent() {
    return Control("POST", "/_control/content/clear", "{}") == 200;
}

bool DevCloudFixture::EndSession(const std::string& sessionId, int code) {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["sessionId"] = sessionId;
    v["code"] = code;
    return Control("POST", "/_control/sessions/end", Compact(v)) == 200;
}

DevCloudImageCode DevCloudFixture::LatestImageCode() {
    DevCloudImageCode latest;
    std::string text;
    // On a failure both fields keep the values of a new DevCloudImageCode.
    if (Control("GET", "/_control/image-codes/latest", "", &text) != 200) {
        return latest;
    }
    const vtl::Json::Value answer = ParseJson(text);
    latest.imageId = answer["imageId"].asString();
    latest.code = answer["code"].asString();
    return latest;
}

std::vector<DevCloudLiveSession> DevCloudFixture::LiveSessions(long long* talkBytes) {
    std::vector<DevCloudLiveSession> sessions;
    // Set before the request, so -1 means that no answer came, while 0 is a real count. The
    // pointer may be null when the caller wants the sessions only.
    if (talkBytes)
        *talkBytes = -1;
    std::string text;
    if (Control("GET", "/_control/media/sessions", "", &text) != 200) {
        return sessions;
    }
    const vtl::Json::Value answer = ParseJson(text);
    for (const vtl::Json::Value& item : answer["sessions"]) {
        DevCloudLiveSession session;
        session.serial = item["serial"].asString();
        session.channel = item["channel"].asInt();
        session.stream = item["stream"].asString();
        sessions.push_back(session);
    }
    if (talkBytes)
        *talkBytes = answer["talkBytes"].asInt64();
    return sessions;
}

// Returns how many streams devcloud says it dropped. 0 is a valid answer when none matched, so a
// failed request gives -1.
int DevCloudFixture::DropLive(const std::string& serial, int channel, int refuse) {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["serial"] = serial;
    v["channel"] = channel;
    v["refuse"] = refuse;
    std::string text;
    if (Control("POST", "/_control/media/drop", Compact(v), &text) != 200) {
        return -1;
    }
    return ParseJson(text)["dropped"].asInt();
}

// Returns the port devcloud reports after the restart, or -1 when the request failed.
int DevCloudFixture::RestartLive(int downMs) {
    vtl::Json::Value v(vtl::Json::objectValue);
    v["downMs"] = downMs;
    std::string text;
    if (Control("POST", "/_control/media/restart", Compact(v), &text) != 200) {
        return -1;
    }
    return ParseJson(text)["port"].asInt();
}

}  // namespace devcloudtest
