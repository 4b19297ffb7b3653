#pragma once
// SnapshotWriter: encodes one decoded picture as a JPEG file, made new under its name through
// CaptureFile (its folder held once, written under "<name>.part", named without replacing).
// Threads: any.
#include <string>

struct AVFrame;

namespace zrsdk {

class SnapshotWriter {
public:
    // 0 on success; kCaptureNoSpace when the disk refused the picture, kCaptureFileFailed when
    // its file could not be made, written or named (a link or a file already under its name,
    // say), -1 for no picture or an encoder failure. *why (when given) says why a file failed.
    static int WriteJpeg(const AVFrame* frame, const std::string& path, std::string* why = nullptr);
};

}  // namespace zrsdk
