#pragma once
// LocalRecorder: writes a play's video packets into a fragmented MP4 file without
// re-encoding, so that a recording cut short by a crash still plays up to its last fragment
// (at most about a second is lost). The file starts at the first key frame after Start;
// timestamps start at 0.
// Threads: Start/Stop on the caller's thread, Write on the demux thread; one lock inside.
#include <cstdint>
#include <mutex>
#include <string>

struct AVFormatContext;
struct AVCodecParameters;
struct AVPacket;
struct AVRational;

namespace zrsdk {

class LocalRecorder {
public:
    LocalRecorder() = default;
    ~LocalRecorder();
    LocalRecorder(const LocalRecorder&) = delete;
    LocalRecorder& operator=(const LocalRecorder&) = delete;

    // 0, or -1 (already recording, bad path, muxer failure).
    int Start(const std::string& path, const AVCodecParameters* video, AVRational timeBase);
    // 0 with a complete file, -1 when not recording.
    int Stop();
    void Write(const AVPacket* packet);
    bool Recording() const;

private:
    void CloseLocked(bool writeTrailer);

    mutable std::mutex m_mutex;
    AVFormatContext* m_pOutput = nullptr;
    int m_iInNum = 1;
    int m_iInDen = 1;
    bool m_bStarted = false;  // a key frame has been written
    int64_t m_llFirstDts = 0;
    int64_t m_llLastDts = -1;
};

}  // namespace zrsdk
