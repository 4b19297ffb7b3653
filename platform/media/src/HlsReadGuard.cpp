/*
 * Counts the bytes an HLS input reads and fails its reads once StreamGuard gives a reason to stop.
 * The constructor puts Open and Close in place of the input's callbacks; Open lets the original
 * open the stream, then puts Read in place of its read callback, and Read passes what arrived to
 * Count. The reason is kept in m_strWhy, and while it stands further opens and reads are refused.
 * The input must be read on the thread that made the guard, since Read finds it through t_guard.
 */
#include "HlsReadGuard.h"

#include <cstring>

#include "StreamGuard.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace zrsdk {

namespace {

constexpr char kPlaylistStart[] = "#EXTM3U";
constexpr size_t kPlaylistStartLength = sizeof(kPlaylistStart) - 1;

// The guard of the demux thread's HLS input: a stream's read callback knows only its own opaque.
thread_local HlsReadGuard* t_guard = nullptr;

}  // namespace

HlsReadGuard::HlsReadGuard(AVFormatContext* input) {
    m_defaultOpen = input->io_open;
    m_defaultClose = input->io_close2;
    // Open and Close reach the guard through this pointer, and the destructor does not put the
    // original callbacks back, so the guard has to outlive the input's last open or close.
    input->opaque = this;
    input->io_open = &HlsReadGuard::Open;
    input->io_close2 = &HlsReadGuard::Close;
    t_guard = this;
}

HlsReadGuard::~HlsReadGuard() {
    if (t_guard == this)
        t_guard = nullptr;
}

void HlsReadGuard::AddOptions(AVDictionary** options) {
    // Every playlist and segment on a stream of its own: a reload is counted from its start.
    av_dict_set(options, "http_persistent", "0", 0);
}

bool HlsReadGuard::StartsPlaylist(const std::string& head) {
    return head.compare(0, kPlaylistStartLength, kPlaylistStart) == 0;
}

int HlsReadGuard::Open(AVFormatContext* input, AVIOContext** pb, const char* url, int flags,
                       AVDictionary** options) {
    auto* self = static_cast<HlsReadGuard*>(input->opaque);
    if (!self->m_strWhy.empty())
        return AVERROR_INVALIDDATA;
    const int result = self->m_defaultOpen(input, pb, url, flags, options);
    if (result < 0 || !*pb || !(*pb)->read_packet)
        return result;
    Opened opened;
    opened.opaque = (*pb)->opaque;
    opened.read = (*pb)->read_packet;
    if (Opened* earlier = self->Find(opened.opaque))
        *earlier = opened;  // a stream closed without Close left its place
    else
        self->m_opened.push_back(opened);
    (*pb)->read_packet = &HlsReadGuard::Read;
    return result;
}

int HlsReadGuard::Close(AVFormatContext* input, AVIOContext* pb) {
    auto* self = static_cast<HlsReadGuard*>(input->opaque);
    if (pb) {
        for (auto it = self->m_opened.begin(); it != self->m_opened.end(); ++it) {
            if (it->opaque == pb->opaque) {
                // The stream's own callback goes back before the default close gets the context.
                // The entry is dropped so that a later stream with the same opaque is not taken
                // for this one.
                pb->read_packet = it->read;
                self->m_opened.erase(it);
                break;
            }
        }
    }
    return self->m_defaultClose ? self->m_defaultClose(input, pb) : 0;
}

int HlsReadGuard::Read(void* opaque, uint8_t* buffer, int size) {
    HlsReadGuard* self = t_guard;
    Opened* opened = self ? self->Find(opaque) : nullptr;
    if (!opened)
        return AVERROR(EIO);
    if (!self->m_strWhy.empty())
        return AVERROR_INVALIDDATA;
    const auto read = opened->read;
    const int result = read(opaque, buffer, size);
    opened = self->Find(opaque);  // found again: the list may have grown meanwhile
    // End of file and errors pass through uncounted. When Count refuses, the error replaces the
    // byte count although the buffer is already filled.
    if (result > 0 && opened && !self->Count(*opened, buffer, result))
        return AVERROR_INVALIDDATA;
    return result;
}

bool HlsReadGuard::Count(Opened& opened, const uint8_t* buffer, int size) {
    // The head is gathered across reads: reads of 4 and 10 bytes add 4 and then 3, and only with
    // all 7 can it match.
    if (opened.head.size() < kPlaylistStartLength) {
        const size_t take = std::min(kPlaylistStartLength - opened.head.size(), static_cast<size_t>(size));
        opened.head.append(reinterpret_cast<const char*>(buffer), take);
        opened.playlist = StartsPlaylist(opened.head);
    }
    // This total belongs to one stream, while m_llSincePacket adds up over the input's streams, so
    // many short ones can reach its limit too.
    opened.bytes += size;
    m_llSincePacket += size;
    if (opened.playlist)
        m_strWhy = StreamGuard::PlaylistSize(opened.bytes);
    if (m_strWhy.empty())
        m_strWhy = StreamGuard::BytesWithoutPacket(m_llSincePacket);
    return m_strWhy.empty();
}

HlsReadGuard::Opened* HlsReadGuard::Find(void* opaque) {
    for (Opened& opened : m_opened) {
        if (opened.opaque == opaque)
            return &opened;
    }
    return nullptr;
}

}  // namespace zrsdk
