#pragma once
// StreamGuard: how much a play takes from its source before the source counts as broken. A real
// camera or media server shows a picture within a few megabytes (and, live, a few seconds), never
// sends one packet or one coded picture of more than kMaxUnitBytes, never a picture larger than
// 8K UHD (7680 x 4320, or as many pixels), and a cloud record's playlist is never more than
// kMaxPlaylistBytes. A source that does any of this ends the play with its failure result (the
// cell's usual failure and retry) and one log line saying why, so no stream makes a play hold
// more than about one unit's bytes however it is built.
//
// Threads: one guard per play. PictureShown is called by the decode thread; everything else by
// the demux thread (the interrupt callback runs on it too). The clock is injectable for tests.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace zrsdk {

class StreamGuard {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int64_t kMaxBytesWithoutPicture = int64_t{32} << 20;
    static constexpr std::chrono::seconds kMaxLiveWaitWithoutPicture{10};
    static constexpr int64_t kMaxUnitBytes = int64_t{8} << 20;
    static constexpr int64_t kMaxPixels = int64_t{7680} * 4320;
    static constexpr int64_t kMaxPlaylistBytes = int64_t{8} << 20;

    // live: whether the time without a picture counts too (a record may be paused).
    explicit StreamGuard(bool live, Clock clock = &std::chrono::steady_clock::now);

    // Why a picture of width x height is refused; empty when it is not.
    static std::string PictureSize(int width, int height);
    // Why a packet, or a unit being assembled, of `bytes` is refused; empty when it is not.
    static std::string UnitSize(int64_t bytes);
    // Why a playlist of which `bytes` were read so far is refused; empty when it is not.
    static std::string PlaylistSize(int64_t bytes);
    // Why a source that sent `bytes` since the play last took a packet from it is refused (counted
    // at the transport, before the demuxer makes packets of them); empty when it is not.
    static std::string BytesWithoutPacket(int64_t bytes);

    // The decode thread handed a picture on.
    void PictureShown();
    // The demux thread read `bytes` more of the stream. Empty while the stream may go on, else
    // why it counts as broken.
    std::string Read(int64_t bytes);
    // Live: why waiting has gone on too long without a picture; empty while it may go on.
    std::string Waited();

private:
    // Starts the count again when the decode thread handed a picture on since the last look.
    void TakePictures();

    const bool m_bLive;
    const Clock m_clock;
    std::atomic<int64_t> m_llPictures{0};
    int64_t m_llPicturesSeen = 0;                // demux thread
    int64_t m_llBytesSincePicture = 0;           // demux thread
    std::chrono::steady_clock::time_point m_since;  // demux thread: the last picture, or the start
};

}  // namespace zrsdk
