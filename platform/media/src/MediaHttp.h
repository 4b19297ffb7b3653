#pragma once
// MediaHttp: exchanges with the media server's HTTP side (libcurl), bounded in what they take and
// in time, and stoppable: the answer's head is cut at kMaxHeadBytes and its body at the caller's
// limit, the whole exchange at its deadline, a server that sends nothing for `idleSeconds` is
// given up, and the caller's stop flag is looked at at least every kStopLookMs whatever the
// server does (silence, one byte a second, a body without end). No proxy from the environment,
// no redirect, no compression. The connection is kept between exchanges when the server allows.
//
// Threads: an object belongs to one worker thread; the stop flag may be set from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zrsdk {

class MediaHttp {
public:
    static constexpr int kStopLookMs = 100;
    static constexpr int64_t kMaxHeadBytes = 64 * 1024;

    struct Limits {
        int connectMs = 3000;
        int totalMs = 5000;  // the whole exchange; 0: no deadline (a download: idleSeconds bounds it)
        int idleSeconds = 5;
        int64_t maxBodyBytes = 64 * 1024;
    };
    // Takes the body of a 200 answer as it comes; false ends the exchange (a failure).
    using BodySink = std::function<bool(const char* data, size_t length)>;

    struct Answer {
        int status = 0;    // the HTTP status; 0 when no whole answer came
        std::string body;  // the body, when no BodySink took it
        std::string why;   // why the exchange failed (for the log); empty when it did not
        bool bodyTooLarge = false;  // the body came, or was declared, past maxBodyBytes
    };

    MediaHttp(std::string host, int port, const std::atomic<bool>& stop);
    ~MediaHttp();
    MediaHttp(const MediaHttp&) = delete;
    MediaHttp& operator=(const MediaHttp&) = delete;

    // headers: "Name: value" lines.
    Answer Get(const std::string& path, const std::vector<std::string>& headers, const Limits& limits,
               const BodySink& sink = BodySink());
    Answer Post(const std::string& path, const std::vector<std::string>& headers, const std::string& body,
                const Limits& limits);

    // Pure: "http://host:port" + path (an IPv6 host in brackets).
    static std::string Url(const std::string& host, int port, const std::string& path);

private:
    Answer Exchange(const std::string& path, const std::vector<std::string>& headers,
                    const std::string* postBody, const Limits& limits, const BodySink& sink);

    const std::string m_strHost;
    const int m_iPort;
    const std::atomic<bool>& m_bStop;
    void* m_pEasy = nullptr;   // CURL*
    void* m_pMulti = nullptr;  // CURLM*: holds the connection between exchanges
};

}  // namespace zrsdk
