#pragma once
// SnapshotWriter: encodes one decoded picture as a JPEG file. Threads: any.
#include <string>

struct AVFrame;

namespace zrsdk {

class SnapshotWriter {
public:
    // 0 on success, -1 otherwise (no picture, encoder or file failure).
    static int WriteJpeg(const AVFrame* frame, const std::string& path);
};

}  // namespace zrsdk
