#pragma once
// RtspServerFraming: follows what a media server sends on a live play's RTSP connection as FFmpeg
// will read it (interleaved frames, "$", a channel and a 16-bit length; and messages, a head of
// lines up to an empty one and a body of its Content-Length), so that a message declaring a body
// beyond kMaxBodyBytes is refused at its head. FFmpeg's RTSP client takes a block of the declared
// size before reading the body, so such a head must never reach it: a reply declaring two
// gigabytes would hold the play in the allocation (seconds under the sanitizers), deaf to its
// stop, before a single byte of the body was counted. A head longer than kMaxHeadBytes is refused
// too, and so is a frame inside a head (FFmpeg reads such a head one way before the play streams
// and another while it streams); a frame after '\r's alone, before a head kept anything, is a frame
// between messages, as FFmpeg reads it either way. A media description is a few kilobytes; one of
// hundreds of streams, tens.
//
// Threads: one per relay, used only on the relay's thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zrsdk {

class RtspServerFraming {
public:
    static constexpr int64_t kMaxBodyBytes = int64_t{1} << 20;
    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    static constexpr int64_t kMinFrameBytes = 8;

    // Takes the next `size` bytes the server sent. Empty while they may reach FFmpeg, else why the
    // server's stream is refused (then and from then on: the refused head must not be passed).
    std::string Take(const char* data, size_t size);

private:
    enum class State { kStart, kFrameHeader, kHead, kSkip };
    // One byte of a message's head; false when the head is refused (m_strWhy says why).
    bool TakeHeadByte(char byte);

    State m_state = State::kStart;
    int m_iFrameHeaderBytes = 0;  // of the frame header's three after "$"
    int64_t m_llFrameLength = 0;
    int64_t m_llSkip = 0;  // of a frame's or a body's bytes still to come
    size_t m_headBytes = 0;
    std::string m_strLine;    // the head's current line, as much of it as FFmpeg keeps
    bool m_bLineStarted = false;
    bool m_bHeadBegun = false;  // the head kept a byte (anything but '\r')
    int64_t m_llContentLength = 0;
    std::string m_strWhy;
};

}  // namespace zrsdk
