#pragma once
// RtspTestConnection: one RTSP connection over TCP to the media server for tests that need to
// send exactly the requests they choose (session ids, credentials, connections). Answers are
// read with the interleaved media frames in between skipped and counted.
// Threads: one connection per thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <LoopbackSocket.h>

#include "ZRSecurity.h"

namespace devcloud {
namespace media {

struct RtspAnswer {
    int status = 0;  // 0: no answer (connection closed, or nothing within the time-out)
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::string Header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
    // The session id of a Session header ("id;timeout=60" -> "id").
    std::string SessionId() const {
        std::string value = Header("session");
        return value.substr(0, value.find(';'));
    }
};

class RtspTestConnection {
public:
    explicit RtspTestConnection(int port) : m_socket(port) {}

    bool Connected() const { return m_socket.Connected(); }

    // The port of this end of the connection (0 when unknown).
    int LocalPort() const {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        if (getsockname(m_socket.Fd(), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            address.sin_family != AF_INET)
            return 0;
        return ntohs(address.sin_port);
    }

    // Sends one request (with "key" and the secret as Basic credentials when secret is given,
    // and a Session header when session is not empty) and reads its answer.
    RtspAnswer Request(const std::string& method, const std::string& url, const std::string& session = "",
                       const std::string* secret = nullptr, const std::string& extra = "") {
        if (!Send(method, url, session, secret, extra))
            return RtspAnswer();
        return ReadAnswer();
    }

    // Sends one request like Request and reads nothing; false when it could not be sent.
    bool Send(const std::string& method, const std::string& url, const std::string& session = "",
              const std::string* secret = nullptr, const std::string& extra = "") {
        std::string text = method + " " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(++m_cseq) + "\r\n";
        if (!session.empty())
            text += "Session: " + session + "\r\n";
        if (secret)
            text += "Authorization: Basic " + Basic(*secret) + "\r\n";
        text += extra + "\r\n";
        return m_socket.SendAll(text);
    }

    // The connection ends with a reset when it closes, as that of a client that vanishes.
    void ResetOnClose() {
        const linger abrupt{1, 0};
        setsockopt(m_socket.Fd(), SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    }

    // DESCRIBE, SETUP of every stream over TCP (the server sends nothing while one is left
    // out) and PLAY; the session id, "" on failure.
    std::string Play(const std::string& url, const std::string* secret) {
        return PlaySteps(url, secret, -1);
    }

    // The requests of Play (DESCRIBE, one SETUP per stream, PLAY), of which only the first
    // `answered` wait for their answers (all of them when negative): the next one is sent and
    // its answer left unread, and nothing after it is sent. The session id reached, "" when a
    // request failed or none was set up; a request sent unanswered counts as failed only when
    // it could not be sent.
    std::string PlaySteps(const std::string& url, const std::string* secret, int answered) {
        int step = 0;
        // Sends one request, and reads its answer while steps to answer are left. False on
        // failure or once the unanswered request went out (nothing more to send).
        bool stopped = false;
        const auto go = [&](const std::string& method, const std::string& target, const std::string& session,
                            const std::string& extra, RtspAnswer* answer) {
            if (answered >= 0 && step++ >= answered) {
                stopped = true;
                Send(method, target, session, secret, extra);
                return false;
            }
            *answer = Request(method, target, session, secret, extra);
            return true;
        };
        RtspAnswer describe;
        if (!go("DESCRIBE", url, "", "Accept: application/sdp\r\n", &describe) || describe.status != 200)
            return std::string();
        std::string base = describe.Header("content-base");
        if (base.empty())
            base = url + "/";
        std::string session;
        int channel = 0;
        // The control address of each stream follows its media line.
        for (size_t media = describe.body.find("\nm="); media != std::string::npos;
             media = describe.body.find("\nm=", media + 1)) {
            const size_t at = describe.body.find("a=control:", media);
            if (at == std::string::npos)
                return std::string();
            const size_t end = describe.body.find_first_of("\r\n", at);
            const std::string control = describe.body.substr(at + 10, end - at - 10);
            const std::string track = control.rfind("rtsp://", 0) == 0 ? control : base + control;
            const std::string transport = "Transport: RTP/AVP/TCP;unicast;interleaved=" + std::to_string(channel) +
                                          "-" + std::to_string(channel + 1) + "\r\n";
            channel += 2;
            RtspAnswer setup;
            if (!go("SETUP", track, session, transport, &setup))
                return stopped ? session : std::string();
            if (setup.status != 200 || setup.SessionId().empty())
                return std::string();
            session = setup.SessionId();
        }
        if (session.empty())
            return std::string();
        RtspAnswer play;
        if (!go("PLAY", url, session, "", &play))
            return session;
        return play.status == 200 ? session : std::string();
    }

    // Media bytes (interleaved frames) received so far.
    long long MediaBytes() const { return m_mediaBytes; }

    // Reads media frames until `bytes` more have arrived; false when the stream stopped first.
    bool ReceiveMedia(long long bytes) {
        const long long goal = m_mediaBytes + bytes;
        while (m_mediaBytes < goal) {
            if (!Fill())
                return false;
            SkipFrames();
            if (!m_buffer.empty() && m_buffer[0] != '$')
                return false;  // an RTSP message nobody asked for
        }
        return true;
    }

    // Reads media frames until `pictures` more pictures have ended (RTP packets with the marker
    // bit) on the interleaved channel `channel`, within `limitMs`; false when the stream stopped
    // or the limit passed first. The H.264 NAL unit types each picture carried (fragments and
    // aggregates opened) are added to *nalTypes, one list per picture, when it is given.
    bool ReceivePictures(int channel, int pictures, int limitMs,
                         std::vector<std::vector<int>>* nalTypes = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        std::vector<int> current;
        int ended = 0;
        while (ended < pictures) {
            while (ended < pictures && m_buffer.size() >= 4 && m_buffer[0] == '$') {
                const size_t length = (static_cast<unsigned char>(m_buffer[2]) << 8) |
                                      static_cast<unsigned char>(m_buffer[3]);
                if (m_buffer.size() < 4 + length)
                    break;
                const std::string packet = m_buffer.substr(4, length);
                const bool ours = static_cast<unsigned char>(m_buffer[1]) == channel;
                m_mediaBytes += static_cast<long long>(length);
                m_buffer.erase(0, 4 + length);
                if (!ours || packet.size() < 13)
                    continue;
                // RTP: 12 bytes, the CSRCs, an extension; the marker ends a picture.
                const auto byte = [&packet](size_t i) { return static_cast<unsigned char>(packet[i]); };
                size_t at = 12 + 4 * (byte(0) & 0x0f);
                if ((byte(0) & 0x10) && packet.size() >= at + 4)
                    at += 4 + 4 * ((byte(at + 2) << 8) | byte(at + 3));
                if (at < packet.size())
                    AddNalTypes(packet, at, &current);
                if (byte(1) & 0x80) {
                    ++ended;
                    if (nalTypes)
                        nalTypes->push_back(current);
                    current.clear();
                }
            }
            if (ended >= pictures)
                break;
            if (!m_buffer.empty() && m_buffer[0] != '$')
                return false;  // an RTSP message nobody asked for
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  deadline - std::chrono::steady_clock::now())
                                                  .count());
            if (left <= 0 || m_socket.ReadSome(&m_buffer, left) != rawhttp::LoopbackSocket::Read::kData)
                return false;
        }
        return true;
    }

private:
    // The NAL unit types of one H.264 RTP payload starting at `at`: a single unit, the units
    // of an aggregate (STAP-A, 24) or the unit a fragment (FU-A, 28) starts.
    static void AddNalTypes(const std::string& packet, size_t at, std::vector<int>* types) {
        const auto byte = [&packet](size_t i) { return static_cast<unsigned char>(packet[i]); };
        const int type = byte(at) & 0x1f;
        if (type == 24) {
            for (size_t i = at + 1; i + 2 < packet.size();) {
                const size_t size = (byte(i) << 8) | byte(i + 1);
                types->push_back(byte(i + 2) & 0x1f);
                i += 2 + size;
            }
        } else if (type == 28) {
            if (at + 1 < packet.size() && (byte(at + 1) & 0x80))
                types->push_back(byte(at + 1) & 0x1f);
        } else {
            types->push_back(type);
        }
    }

    static std::string Basic(const std::string& secret) {
        const std::string pair = "key:" + secret;
        return ZRSecurity::Base64Encode(pair.data(), static_cast<int>(pair.size()));
    }

    // Reads more into the buffer; false on close, error or 10 s of silence.
    bool Fill() { return m_socket.ReadSome(&m_buffer, 10000) == rawhttp::LoopbackSocket::Read::kData; }

    // Drops the complete interleaved frames at the front of the buffer.
    void SkipFrames() {
        while (m_buffer.size() >= 4 && m_buffer[0] == '$') {
            const size_t length = (static_cast<unsigned char>(m_buffer[2]) << 8) |
                                  static_cast<unsigned char>(m_buffer[3]);
            if (m_buffer.size() < 4 + length)
                return;
            m_mediaBytes += static_cast<long long>(length);
            m_buffer.erase(0, 4 + length);
        }
    }

    RtspAnswer ReadAnswer() {
        RtspAnswer answer;
        size_t headerEnd = std::string::npos;
        for (;;) {
            SkipFrames();
            if (!m_buffer.empty() && m_buffer[0] != '$') {
                headerEnd = m_buffer.find("\r\n\r\n");
                if (headerEnd != std::string::npos)
                    break;
            }
            if (!Fill())
                return answer;
        }
        const std::string head = m_buffer.substr(0, headerEnd);
        size_t lineEnd = head.find("\r\n");
        const std::string statusLine = head.substr(0, lineEnd);
        if (statusLine.rfind("RTSP/1.0 ", 0) != 0)
            return answer;
        while (lineEnd != std::string::npos) {
            const size_t next = head.find("\r\n", lineEnd + 2);
            const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos
                                                                                          : next - lineEnd - 2);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                answer.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            }
            lineEnd = next;
        }
        const size_t length = static_cast<size_t>(std::atoi(answer.Header("content-length").c_str()));
        while (m_buffer.size() < headerEnd + 4 + length) {
            if (!Fill())
                return RtspAnswer();
        }
        answer.body = m_buffer.substr(headerEnd + 4, length);
        m_buffer.erase(0, headerEnd + 4 + length);
        answer.status = std::atoi(statusLine.c_str() + 9);
        return answer;
    }

    rawhttp::LoopbackSocket m_socket;
    int m_cseq = 0;
    std::string m_buffer;
    long long m_mediaBytes = 0;
};

}  // namespace media
}  // namespace devcloud
