#pragma once
// DevCloudFixture: starts the devcloud program on loopback ports of its own for one test (or
// one suite): candidates no connection can take (LoopbackPortCandidate), others when another
// server held one; reads its ready line, offers its ports, the test CA and the control API, and stops
// the process in its destructor.
//
// Threads: construct, call and destroy on one thread (the test's). The control calls are
// plain blocking HTTP calls on the loopback interface.
#include <functional>
#include <string>
#include <vector>

#include <vtl/Json.h>

#include "HeldLoopbackPort.h"
#include "LoopbackPortCandidate.h"

namespace devcloudtest {

// One fault for the next calls of one operation. Fill exactly one kind: a business code, an
// HTTP status, a hang, a dropped connection, a repeated cursor, a malformed or an oversize
// body, an answer that is not UTF-8, long lists, long texts (long lists may go with a repeated
// cursor); a delay may go with any of them, or alone. times < 0:
// until cleared.
struct DevCloudFault {
    std::string group;          // "smbAccount"
    std::string operation;      // "LoginAccount"
    int code = 0;               // business code answered with HTTP 200 (0: none)
    int httpStatus = 0;         // HTTP status answered instead of 200 (0: none)
    int delayMs = 0;            // wait before the (normal or faulted) answer; ClearFaults ends it
    bool hang = false;          // no answer until the client gives up
    bool drop = false;          // close the connection without an answer
    bool repeatCursor = false;  // list APIs ignore their paging cursor (answer from the start)
    bool malformed = false;     // answer HTTP 200 with a body that is not JSON
    bool oversize = false;      // answer HTTP 200 with a body larger than the REST client takes
    bool notUtf8 = false;       // the real answer, with bytes that are not UTF-8 in every text of its data
    int listEntries = 0;        // the real answer with every list of its data at this many entries (new ids)
    int longText = 0;           // the real answer with the texts named in longTextMembers this long
    std::vector<std::string> longTextMembers;
    int times = -1;             // how many calls it applies to
    int after = 0;              // calls that pass untouched before it applies
};

// One journal entry as devcloud records it (secret fields masked).
struct DevCloudCall {
    std::string group;
    std::string operation;
    vtl::Json::Value body;
    std::string session;             // "***" when a session id was sent, "" when none
    std::string sessionFingerprint;  // SessionFingerprint of the session id sent, "" when none
    long long timeMs = 0;  // wall clock, milliseconds since the epoch
    int code = 0;          // business code of the answer
};

// The image code devcloud issued last (both empty when none was, or the call failed).
struct DevCloudImageCode {
    std::string imageId;
    std::string code;
};

// One live session of the media server.
struct DevCloudLiveSession {
    std::string serial;
    int channel = 0;
    std::string stream;  // "main" or "sub"
};

class DevCloudFixture {
public:
    // Whether devcloud runs its media server (live RTSP, records, pictures, talk) too.
    enum class Media { kOff, kOn };

    // What the program's sign-in tests start devcloud with: an image code is demanded after
    // three wrong passwords in a row, as run.sh does.
    static std::vector<std::string> SignInArgs() { return {"--image-code-after", "3"}; }

    // extraArgs are passed on to devcloud (e.g. "--generate-channels", "1000"). With
    // Media::kOn devcloud serves its fixture's channels on media ports of its own, with the build's
    // clip cache (MediaCacheFolder), and its "open" server entry names that server.
    explicit DevCloudFixture(std::vector<std::string> extraArgs = {}, Media media = Media::kOff);
    ~DevCloudFixture();
    DevCloudFixture(const DevCloudFixture&) = delete;
    DevCloudFixture& operator=(const DevCloudFixture&) = delete;

    // True when devcloud printed its ready line; else StartError() says why.
    bool Started() const { return m_pid > 0 && m_httpPort > 0; }
    const std::string& StartError() const { return m_error; }
    // The devcloud process (for tests that look at it from outside: its open files, its limits).
    int Pid() const { return m_pid; }

    std::string Host() const { return "127.0.0.1"; }
    int HttpPort() const { return m_httpPort; }
    int HttpsPort() const { return m_httpsPort; }
    // The media server's ports (0 without Media::kOn). The media SDK is pointed at the HTTP
    // port (initOpenApi) and finds the RTSP port there.
    int RtspPort() const { return m_rtspPort; }
    int MediaHttpPort() const { return m_mediaHttpPort; }
    std::string CaFile() const;  // PEM file of the test CA that signed devcloud's certificate
    const std::string& ControlToken() const { return m_token; }

    // The demo account of the fixture file (a public demo value, not a secret).
    std::string DemoAccount() const;
    std::string DemoPassword() const;
    // The pre-login identity and key devcloud was started with (its defaults).
    std::string PreLoginIdentity() const { return m_preLoginIdentity; }
    std::string PreLoginKey() const { return m_preLoginKey; }

    // Control API. Each returns false (or an empty list) when the call failed.
    std::vector<DevCloudCall> Journal();
    bool ClearJournal();
    bool InjectFault(const DevCloudFault& fault);
    bool ClearFaults();
    // GET on a web path answers these bytes (a hostile picture, say) until ClearContent.
    bool SetContent(const std::string& path, const std::string& contentType, const std::string& bytes);
    bool ClearContent();
    // Ends a session: later calls on it get code (10003 or 10005).
    bool EndSession(const std::string& sessionId, int code);
    // The image code issued last (what its picture shows), for tests that type it in.
    DevCloudImageCode LatestImageCode();
    // The live RTSP sessions of the media server inside devcloud (Media::kOn), and the talk
    // bytes it has received (when talkBytes is given). Empty and -1 bytes on failure.
    std::vector<DevCloudLiveSession> LiveSessions(long long* talkBytes = nullptr);
    // Ends the live sessions of a device's channel and answers its next `refuse` opens 503.
    // The number of sessions ended, -1 when the call failed.
    int DropLive(const std::string& serial, int channel, int refuse);
    // Takes the live RTSP server down (every session and its socket closed) for downMs and
    // back on its port. The port, -1 when the call failed.
    int RestartLive(int downMs);

    // Sends one raw control request; returns the HTTP status (0 on transport failure).
    int Control(const std::string& method, const std::string& path, const std::string& body,
                std::string* answer = nullptr);

    // What the journal shows of a session id (DevCloudCall::sessionFingerprint).
    static std::string SessionFingerprint(const std::string& sessionId);

    // The device password every fixture device has (a public demo value, not a secret): the
    // media server asks for it on protected channels; the stream key of a "custom" device is
    // its MD5 digest text.
    static std::string DemoDevicePassword();
    // The clip cache folder the tests share.
    static std::string MediaCacheFolder();
    // Path of the fixture file devcloud loads by default.
    static std::string DemoFixtureFile();
    static std::string BinaryPath();

    // Where first starts take their port candidates (nullptr: LoopbackPortCandidate). For tests
    // of the fixture itself, which hand in a port another program holds first.
    static void SetPortCandidates(std::function<int()> candidates);

    // After Stop: starts devcloud again on the ports it had, with the same options, as a cloud
    // service that restarts does: what it held in memory (sessions, journal, faults) is gone.
    // True when it is ready again; else StartError() says why. False while it runs.
    bool StartAgain();

    // Stops devcloud (SIGTERM, then SIGKILL after 10 s). True when it ended by itself with
    // status 0. The destructor calls it; later calls return false.
    bool Stop();

private:
    void Start(const std::vector<std::string>& extraArgs, Media media);
    // One start on the ports asked for; false when it failed because one of them was taken.
    bool StartOnce(const std::vector<std::string>& extraArgs, Media media);
    void CloseLeash();

    int m_pid = -1;
    int m_stdoutFd = -1;
    // The write end of devcloud's standard input, held while it runs: when this program ends,
    // however it ends, devcloud sees its input end and stops (--stop-when-input-ends). A killed
    // test leaves no devcloud behind, nor one holding the test's output open.
    int m_leashFd = -1;
    std::vector<std::string> m_extraArgs;  // for Restart
    Media m_media = Media::kOff;
    // The ports Start asks for (0: candidates of its own), and the ones the last run had.
    int m_askHttpPort = 0;
    int m_askHttpsPort = 0;
    int m_askRtspPort = 0;
    int m_askMediaHttpPort = 0;
    int m_lastHttpPort = 0;
    int m_lastHttpsPort = 0;
    int m_lastRtspPort = 0;
    int m_lastMediaHttpPort = 0;
    int m_httpPort = 0;
    int m_httpsPort = 0;
    int m_rtspPort = 0;
    int m_mediaHttpPort = 0;
    std::string m_token;
    std::string m_error;
    std::string m_preLoginIdentity;
    std::string m_preLoginKey;
};

// Loopback ports for tests (tests/support/http).
using ::ClosedLoopbackPort;
using ::LoopbackPortCandidate;

}  // namespace devcloudtest
