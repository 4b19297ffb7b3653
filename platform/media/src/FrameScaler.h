#pragma once
// FrameScaler: turns a decoded picture into what a sink shows. It crops the sink's source
// region out of the picture (digital zoom; the whole picture when the sink names none), scales
// that to the sink's frame size (the region's own size when the sink names none) as 32-bit
// BGRA and hands it to ZROpenSDK_VideoSink::OnFrame. The scaler and the pixel buffer are kept
// from one picture to the next.
//
// Threads: one thread at a time (a play's decode thread). RegionPixels: any thread.
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;
class ZROpenSDK_VideoSink;

namespace zrsdk {

struct PixelRegion {
    int iX = 0;
    int iY = 0;
    int iWidth = 0;
    int iHeight = 0;
    bool operator==(const PixelRegion& o) const {
        return iX == o.iX && iY == o.iY && iWidth == o.iWidth && iHeight == o.iHeight;
    }
};

class FrameScaler {
public:
    FrameScaler();
    ~FrameScaler();
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;

    // Crops, scales and delivers `frame` to `sink`. False when nothing was delivered (no sink,
    // no picture, a pixel format the scaler cannot read).
    bool Deliver(const AVFrame* frame, ZROpenSDK_VideoSink* sink);

    // The pixels of a picture of `iWidth` x `iHeight` that a region given as fractions of the
    // picture covers: clamped to the picture, widened to whole pixels (at least 2 x 2 where
    // the picture has them), its left and top moved down to a multiple of the colour planes'
    // subsampling (1 << log2 chroma width / height), so that colour stays aligned. A region
    // that is not finite or has no area gives the whole picture.
    static PixelRegion RegionPixels(double dX, double dY, double dWidth, double dHeight, int iWidth,
                                    int iHeight, int iLog2ChromaW, int iLog2ChromaH);

private:
    SwsContext* m_pSws = nullptr;
    AVFrame* m_pCropped = nullptr;
    std::vector<uint8_t> m_rgb;
};

}  // namespace zrsdk
