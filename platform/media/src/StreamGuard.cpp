/*
 * Fixed limits are checked by static functions; the per-play part measures bytes and time since
 * the last picture. The decode thread touches only an atomic counter, and the demux thread
 * restarts its own count and clock when it next sees that counter changed, so those need no lock.
 */
#include "StreamGuard.h"

namespace zrsdk {

// m_since calls m_clock, so m_clock must stay declared before it.
StreamGuard::StreamGuard(bool live, Clock clock) : m_bLive(live), m_clock(std::move(clock)), m_since(m_clock()) {}

std::string StreamGuard::PictureSize(int width, int height) {
    // Widened before multiplying, as 65536 x 65536 overflows an int. Sizes of zero or less pass
    // here.
    if (width <= 0 || height <= 0 || int64_t{width} * height <= kMaxPixels)
        return std::string();
    return "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " is larger than any camera makes";
}

std::string StreamGuard::UnitSize(int64_t bytes) {
    if (bytes <= kMaxUnitBytes)
        return std::string();
    return "a unit of more than " + std::to_string(kMaxUnitBytes) + " bytes";
}

std::string StreamGuard::PlaylistSize(int64_t bytes) {
    if (bytes <= kMaxPlaylistBytes)
        return std::string();
    return "a playlist of more than " + std::to_string(kMaxPlaylistBytes) + " bytes";
}

std::string StreamGuard::BytesWithoutPacket(int64_t bytes) {
    if (bytes <= kMaxBytesWithoutPicture)
        return std::string();
    return std::to_string(bytes) + " bytes without a packet";
}

void StreamGuard::PictureShown() {
    // Relaxed order is enough: the count publishes no other data.
    m_llPictures.fetch_add(1, std::memory_order_relaxed);
}

void StreamGuard::TakePictures() {
    const int64_t pictures = m_llPictures.load(std::memory_order_relaxed);
    if (pictures != m_llPicturesSeen) {
        m_llPicturesSeen = pictures;
        m_llBytesSincePicture = 0;
        m_since = m_clock();
    }
}

std::string StreamGuard::Read(int64_t bytes) {
    // Looked at before adding: after 30 MiB, a picture and 3 MiB more, the count is 3 MiB, not 33.
    TakePictures();
    m_llBytesSincePicture += bytes;
    if (m_llBytesSincePicture > kMaxBytesWithoutPicture)
        return std::to_string(m_llBytesSincePicture) + " bytes without a picture";
    return Waited();
}

std::string StreamGuard::Waited() {
    TakePictures();
    if (!m_bLive || m_clock() - m_since <= kMaxLiveWaitWithoutPicture)
        return std::string();
    return "more than " + std::to_string(kMaxLiveWaitWithoutPicture.count()) + " s without a picture";
}

}  // namespace zrsdk
