#include "RtspServerFraming.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

namespace zrsdk {

namespace {

// What FFmpeg keeps of a head's line (the rest of a longer line is dropped).
constexpr size_t kLineKeptBytes = 4095;
const char kContentLength[] = "Content-Length:";

// The number after "Content-Length:" as FFmpeg reads it (strtol: blanks, a sign, digits); at
// most one past `cap`, so that no count overflows. A negative one declares no body.
int64_t DeclaredLength(const std::string& line, int64_t cap) {
    size_t at = sizeof(kContentLength) - 1;
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])))
        ++at;
    if (at < line.size() && (line[at] == '+' || line[at] == '-')) {
        if (line[at] == '-')
            return 0;
        ++at;
    }
    int64_t value = 0;
    for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) && value <= cap; ++at)
        value = value * 10 + (line[at] - '0');
    return value;
}

}  // namespace

std::string RtspServerFraming::Take(const char* data, size_t size) {
    for (size_t i = 0; i < size && m_strWhy.empty();) {
        switch (m_state) {
            case State::kStart:
                if (data[i] == '$') {
                    m_state = State::kFrameHeader;
                    m_iFrameHeaderBytes = 0;
                    m_llFrameLength = 0;
                    ++i;
                } else {
                    m_state = State::kHead;
                    m_headBytes = 0;
                    m_strLine.clear();
                    m_bLineStarted = false;
                    m_bHeadBegun = false;
                    m_llContentLength = 0;
                }
                break;
            case State::kFrameHeader:
                // The channel, then the length's two bytes.
                if (m_iFrameHeaderBytes > 0)
                    m_llFrameLength = (m_llFrameLength << 8) | static_cast<unsigned char>(data[i]);
                ++i;
                if (++m_iFrameHeaderBytes == 3) {
                    // No packet is that short (an RTCP one is 8 bytes), and FFmpeg reads the bytes
                    // of one as a message when playing and skips them before: refused, so both
                    // readings never part.
                    if (m_llFrameLength < kMinFrameBytes) {
                        m_strWhy = "an interleaved frame of " + std::to_string(m_llFrameLength) + " bytes";
                        break;
                    }
                    m_llSkip = m_llFrameLength;
                    m_state = State::kSkip;
                }
                break;
            case State::kHead:
                // A "$" where a line starts is a frame. Where the head has kept nothing yet (only
                // '\r's came, which FFmpeg drops), both of FFmpeg's readings agree: it is a frame
                // between messages, and the play goes on. After a line of the head it is a frame
                // inside the head, which FFmpeg reads in two ways: before the play streams it
                // skips the frame and goes on with the head; while it streams it drops the head
                // and reads what follows the frame as a new message. A server that cuts a head so
                // could show each reading a different head (one declaring a huge body hidden in
                // what the other skips as a body), and no server writes a head in pieces around
                // its frames: refused.
                if (data[i] == '$' && !m_bLineStarted) {
                    if (!m_bHeadBegun) {
                        m_state = State::kStart;
                        break;
                    }
                    m_strWhy = "an interleaved frame inside a message head";
                    break;
                }
                TakeHeadByte(data[i]);
                ++i;
                break;
            case State::kSkip: {
                const int64_t n = std::min<int64_t>(m_llSkip, static_cast<int64_t>(size - i));
                m_llSkip -= n;
                i += static_cast<size_t>(n);
                if (m_llSkip == 0)
                    m_state = State::kStart;
                break;
            }
        }
    }
    return m_strWhy;
}

bool RtspServerFraming::TakeHeadByte(char byte) {
    if (++m_headBytes > kMaxHeadBytes) {
        m_strWhy = "a message head of more than " + std::to_string(kMaxHeadBytes) + " bytes";
        return false;
    }
    // FFmpeg drops every '\r' of a head.
    if (byte == '\r')
        return true;
    if (byte != '\n') {
        if (m_strLine.size() < kLineKeptBytes)
            m_strLine += byte;
        m_bLineStarted = true;
        m_bHeadBegun = true;
        return true;
    }
    // A line ends; an empty one ends the head.
    if (m_bLineStarted) {
        m_bLineStarted = false;
        if (::strncasecmp(m_strLine.c_str(), kContentLength, sizeof(kContentLength) - 1) == 0)
            m_llContentLength = DeclaredLength(m_strLine, kMaxBodyBytes);
        m_strLine.clear();
        return true;
    }
    if (m_llContentLength > kMaxBodyBytes) {
        m_strWhy = "a message declaring a body of more than " + std::to_string(kMaxBodyBytes) + " bytes";
        return false;
    }
    m_llSkip = m_llContentLength;
    m_state = m_llSkip > 0 ? State::kSkip : State::kStart;
    return true;
}

}  // namespace zrsdk
