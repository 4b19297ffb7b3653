#pragma once
// LocalRecorder: writes a play's video packets into a fragmented MP4 file without
// re-encoding, so that a recording cut short by a crash still plays up to its last fragment
// (at most about a second is lost). The file starts at the first key frame after Start;
// timestamps start at 0. The file is made new under its name through CaptureFile (its folder
// held once, a link or a file already under the name refused) and FFmpeg writes to the file
// opened there, never to a path.
// Threads: Start/Stop on the caller's thread, Write on the demux thread; one lock inside.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct AVFormatContext;
struct AVCodecParameters;
struct AVPacket;
struct AVRational;

namespace zrsdk {

class CaptureFile;

class LocalRecorder {
public:
    LocalRecorder();
    ~LocalRecorder();
    LocalRecorder(const LocalRecorder&) = delete;
    LocalRecorder& operator=(const LocalRecorder&) = delete;

    // 0; kCaptureNoSpace when the disk refused the file's start, kCaptureFileFailed when the
    // file could not be made or written (*why, when given, says why; nothing is left), or -1
    // (already recording, bad path, muxer failure).
    int Start(const std::string& path, const AVCodecParameters* video, AVRational timeBase,
              std::string* why = nullptr);
    // 0 with a complete file, -1 when not recording.
    int Stop();
    void Write(const AVPacket* packet);
    bool Recording() const;

private:
    void CloseLocked(bool writeTrailer);

    mutable std::mutex m_mutex;
    AVFormatContext* m_pOutput = nullptr;
    std::unique_ptr<CaptureFile> m_pFile;  // what m_pOutput writes to
    int m_iInNum = 1;
    int m_iInDen = 1;
    bool m_bStarted = false;  // a key frame has been written
    int64_t m_llFirstDts = 0;
    int64_t m_llLastDts = -1;
};

}  // namespace zrsdk
