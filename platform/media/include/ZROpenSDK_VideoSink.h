#pragma once
// ZROpenSDK_VideoSink: where a player puts its pictures. The "window handle" passed to
// ZROpenSDK_VideoPlay::initVideoPlay is a pointer to one of these (no toolkit needed here).
// Threads: both operations are called on the player's decode thread, one at a time.
#include <cstdint>

class ZROpenSDK_VideoSink {
public:
    virtual ~ZROpenSDK_VideoSink() = default;
    // The size the sink shows pictures in; values <= 0 mean the picture's own size.
    virtual void GetFrameSize(int* piWidth, int* piHeight) {
        *piWidth = 0;
        *piHeight = 0;
    }
    // The newest picture, 32 bits per pixel in the byte order B, G, R, 255 (a 0xffRRGGBB word
    // on little-endian machines). Valid only during the call: copy it ("latest frame wins";
    // the sink keeps only the newest one and repaints on its own thread).
    virtual void OnFrame(const uint8_t* rgb, int iWidth, int iHeight, int iStride) = 0;
};
