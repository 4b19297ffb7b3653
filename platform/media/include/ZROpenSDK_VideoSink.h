#pragma once
// ZROpenSDK_VideoSink: where a player puts its pictures. The "window handle" passed to
// ZROpenSDK_VideoPlay::initVideoPlay is a pointer to one of these (no toolkit needed here).
// Threads: every operation is called on the player's decode thread, one at a time.
#include <cstdint>

class ZROpenSDK_VideoSink {
public:
    virtual ~ZROpenSDK_VideoSink() = default;
    // The size the sink shows pictures in; values <= 0 mean the picture's own size.
    virtual void GetFrameSize(int* piWidth, int* piHeight) {
        *piWidth = 0;
        *piHeight = 0;
    }
    // The part of the picture to show (digital zoom), as fractions of the picture's width and
    // height: x, y of its top-left corner and its width, height. False (the default) shows the
    // whole picture. The SDK crops each picture to this region before scaling it to the frame
    // size: it clamps the region to the picture, widens it to whole pixels (at least 2 x 2) and
    // moves odd offsets one pixel up or left where the picture's colour planes are subsampled,
    // so that colour stays aligned. A region that is not finite or has no area shows the whole
    // picture.
    virtual bool GetSourceRegion(double* pdX, double* pdY, double* pdWidth, double* pdHeight) {
        (void)pdX;
        (void)pdY;
        (void)pdWidth;
        (void)pdHeight;
        return false;
    }
    // The newest picture, 32 bits per pixel in the byte order B, G, R, 255 (a 0xffRRGGBB word
    // on little-endian machines). Valid only during the call: copy it ("latest frame wins";
    // the sink keeps only the newest one and repaints on its own thread).
    virtual void OnFrame(const uint8_t* rgb, int iWidth, int iHeight, int iStride) = 0;
};
