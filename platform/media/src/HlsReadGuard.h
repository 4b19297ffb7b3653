#pragma once
// HlsReadGuard: bounds what a cloud record's HLS input reads, counted at the transport. Every
// stream the input opens (the first playlist, variant playlists and their reloads, keys,
// segments) is opened through it, and its reads are counted as they come: a playlist (its bytes
// start with "#EXTM3U") past StreamGuard::kMaxPlaylistBytes, or more than
// StreamGuard::kMaxBytesWithoutPicture read by all of them since the input last yielded a
// packet, fails the read, and Why() says why. The input keeps no HTTP connection between
// requests (each playlist and segment is a stream of its own, counted from its start).
//
// Threads: the demux thread only: FFmpeg opens and reads an HLS input's streams on the thread
// that reads its packets, and the guard is made, used and destroyed there.
#include <cstdint>
#include <string>
#include <vector>

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;

namespace zrsdk {

class HlsReadGuard {
public:
    // Installs the guard on `input` (before avformat_open_input); `input` must be closed before
    // the guard is destroyed.
    explicit HlsReadGuard(AVFormatContext* input);
    ~HlsReadGuard();
    HlsReadGuard(const HlsReadGuard&) = delete;
    HlsReadGuard& operator=(const HlsReadGuard&) = delete;

    // The options the input opens with.
    static void AddOptions(AVDictionary** options);

    // The input yielded a packet: the count of bytes without one starts again.
    void PacketYielded() { m_llSincePacket = 0; }
    // Why the input's reads were refused; empty while they were not.
    const std::string& Why() const { return m_strWhy; }

    // Pure: whether the first bytes of a stream are those of a playlist.
    static bool StartsPlaylist(const std::string& head);

private:
    struct Opened {
        void* opaque = nullptr;
        int (*read)(void*, uint8_t*, int) = nullptr;
        std::string head;  // its first bytes, until they tell whether it is a playlist
        bool playlist = false;
        int64_t bytes = 0;
    };

    static int Open(AVFormatContext* input, AVIOContext** pb, const char* url, int flags,
                    AVDictionary** options);
    static int Close(AVFormatContext* input, AVIOContext* pb);
    static int Read(void* opaque, uint8_t* buffer, int size);
    // Counts `size` bytes just read into `buffer` by `opened`; false when they are refused.
    bool Count(Opened& opened, const uint8_t* buffer, int size);
    Opened* Find(void* opaque);

    int (*m_defaultOpen)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
    int (*m_defaultClose)(AVFormatContext*, AVIOContext*) = nullptr;
    std::vector<Opened> m_opened;
    int64_t m_llSincePacket = 0;
    std::string m_strWhy;
};

}  // namespace zrsdk
