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
// close. The relay itself never reads more than StreamGuard::kMaxBytesWithoutPicture + 1 bytes
// since the play last took a packet (PacketTaken): a server that sends without making packets
// has been read exactly that far when the play refuses it, however the machine's pace and its
// socket buffers go. What the server sends is followed as FFmpeg reads it (RtspServerFraming):
// a message declaring a body beyond its bound is never passed on, and the relay reads no more
// (Refused says why). A stopped play's FFmpeg still says goodbye (TEARDOWN) through it: the
// play destroys the relay after closing its input.
//
// Threads: made, started and destroyed on the play's demux thread, which also calls PacketTaken;
// FromServer, SincePacket and Refused from any thread; the copying runs on the relay's own thread.
#include <atomic>
#include <cstdint>
#include <mutex>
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
    // Bytes read from the server so far.
    int64_t FromServer() const { return m_llFromServer.load(); }
    // The play took a packet: the bytes read from the server count from here.
    void PacketTaken() { m_llAtPacket.store(FromServer()); }
    // Bytes read from the server since the play last took a packet.
    int64_t SincePacket() const { return FromServer() - m_llAtPacket.load(); }
    // Why the server's stream was refused as it came (then nothing more was read); empty when it
    // was not.
    std::string Refused() const;

private:
    void Run(std::string host, int port);
    bool Stopping() const { return m_bEnd.load(); }
    int AcceptClient();
    int ConnectServer(const std::string& host, int port);
    void Copy(int client, int server);
    // How many bytes the relay may read from the server now.
    size_t ServerAllowance(size_t room) const;

    std::atomic<bool> m_bEnd{false};
    std::atomic<int64_t> m_llFromServer{0};
    std::atomic<int64_t> m_llAtPacket{0};
    mutable std::mutex m_refusedMutex;
    std::string m_strRefused;  // guarded by m_refusedMutex; set once, by the relay's thread
    int m_iListen = -1;
    std::thread m_thread;
};

}  // namespace zrsdk
