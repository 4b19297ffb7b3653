#pragma once
// RtspRelay: carries a live play's RTSP connection between FFmpeg and the media server, counting
// what the server sends as it arrives. FFmpeg's RTSP client reads its connection itself (a reply
// of any declared length is read whole into one buffer), so the play bounds what it takes from
// the server here, at the transport: the interrupt callback compares FromServer() with the count
// at the last packet and ends the read when the server sent too much without one. The relay
// listens on a free loopback port for the one connection FFmpeg makes, connects to the server,
// and copies both ways with at most kBufferBytes held in each direction (the server is read only
// as fast as FFmpeg takes), until either side closes or the relay is destroyed (looked at at
// least every kStopLookMs). The connection to the server keeps at most kServerReceiveBytes (twice
// that, as the kernel counts) waiting unread, so what the server sent and the relay's count stay
// close. A stopped play's FFmpeg still says goodbye (TEARDOWN) through it: the
// play destroys the relay after closing its input.
//
// Threads: made, started and destroyed on the play's demux thread; FromServer from any thread;
// the copying runs on the relay's own thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace zrsdk {

class RtspRelay {
public:
    static constexpr int kStopLookMs = 100;
    static constexpr int kConnectMs = 5000;
    static constexpr size_t kBufferBytes = 64 * 1024;
    // The receive buffer of the connection to the server (the kernel doubles it): a few
    // seconds of a main stream, far more than a wide-area round trip needs.
    static constexpr size_t kServerReceiveBytes = 1024 * 1024;

    RtspRelay() = default;
    ~RtspRelay();  // closes both sides and joins the relay's thread
    RtspRelay(const RtspRelay&) = delete;
    RtspRelay& operator=(const RtspRelay&) = delete;

    // Starts relaying to host:port; the loopback port FFmpeg connects to, or -1.
    int Start(const std::string& host, int port);
    // Bytes the server sent so far.
    int64_t FromServer() const { return m_llFromServer.load(std::memory_order_relaxed); }

private:
    void Run(std::string host, int port);
    bool Stopping() const { return m_bEnd.load(); }
    int AcceptClient();
    int ConnectServer(const std::string& host, int port);
    void Copy(int client, int server);

    std::atomic<bool> m_bEnd{false};
    std::atomic<int64_t> m_llFromServer{0};
    int m_iListen = -1;
    std::thread m_thread;
};

}  // namespace zrsdk
