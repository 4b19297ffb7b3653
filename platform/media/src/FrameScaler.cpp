/*
 * Crops a decoded picture to the region its sink asks for, scales it to BGRA and hands it over
 * within the same call. Deliver asks the sink for a region, has RegionPixels turn the fractions
 * into pixels one axis at a time, and crops a second reference to the frame, so the caller's frame
 * stays as it was. The scaler context and pixel buffer live on between calls and are replaced or
 * resized when the sizes change.
 */
#include "FrameScaler.h"

#include <algorithm>
#include <cmath>

#include "ZROpenSDK_VideoSink.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace zrsdk {

namespace {

// Fractions times sizes are rarely exact: a hair's breadth is not a pixel.
constexpr double kSlack = 1e-6;

// [first, last) of one axis: `start` and `length` in fractions of `size` pixels.
void AxisPixels(double start, double length, int size, int log2Sub, int* first, int* last) {
    double a = std::floor(start * size + kSlack);
    // Without the slack, (0.1 + 0.2) * 10 comes out a little over 3 and would round up to 4
    // pixels.
    double b = std::ceil((start + length) * size - kSlack);
    // Clamped while still doubles: converting a double outside the range of int is undefined.
    a = std::clamp(a, 0.0, static_cast<double>(size));
    b = std::clamp(b, 0.0, static_cast<double>(size));
    int lo = static_cast<int>(a);
    int hi = static_cast<int>(b);
    const int step = 1 << std::clamp(log2Sub, 0, 4);
    // With size 100, start 0.155, length 0.1 and log2Sub 1, the edges 15.5 and 25.5 widen to 15
    // and 26, and the start then moves down to 14: [14, 26).
    lo -= lo % step;
    const int least = std::min(2, size);
    if (hi - lo < least) {
        hi = std::min(size, lo + least);
        // A region at the far edge grows backwards. With size 101 and step 2, a start of 1.0 gives
        // [100, 101), then lo 99, which is aligned again to 98: [98, 101).
        lo = std::max(0, hi - least);
        lo -= lo % step;
    }
    *first = lo;
    *last = hi;
}

}  // namespace

// If this allocation fails, Deliver returns false for every picture.
FrameScaler::FrameScaler() : m_pCropped(av_frame_alloc()) {}

FrameScaler::~FrameScaler() {
    av_frame_free(&m_pCropped);
    sws_freeContext(m_pSws);
}

PixelRegion FrameScaler::RegionPixels(double dX, double dY, double dWidth, double dHeight, int iWidth,
                                      int iHeight, int iLog2ChromaW, int iLog2ChromaH) {
    PixelRegion whole{0, 0, std::max(0, iWidth), std::max(0, iHeight)};
    if (iWidth <= 0 || iHeight <= 0 || !std::isfinite(dX) || !std::isfinite(dY) || !std::isfinite(dWidth) ||
        !std::isfinite(dHeight) || dWidth <= 0 || dHeight <= 0)
        return whole;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    AxisPixels(dX, dWidth, iWidth, iLog2ChromaW, &x0, &x1);
    AxisPixels(dY, dHeight, iHeight, iLog2ChromaH, &y0, &y1);
    return PixelRegion{x0, y0, x1 - x0, y1 - y0};
}

bool FrameScaler::Deliver(const AVFrame* frame, ZROpenSDK_VideoSink* sink) {
    if (!sink || !frame || frame->width <= 0 || frame->height <= 0 || !m_pCropped)
        return false;
    const AVFrame* source = frame;
    double x = 0, y = 0, w = 0, h = 0;
    if (sink->GetSourceRegion(&x, &y, &w, &h)) {
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        // Pictures in device memory or packed bit streams are shown whole.
        if (desc && !(desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM))) {
            const PixelRegion r =
                RegionPixels(x, y, w, h, frame->width, frame->height, desc->log2_chroma_w, desc->log2_chroma_h);
            if (!(r == PixelRegion{0, 0, frame->width, frame->height})) {
                av_frame_unref(m_pCropped);
                // Takes a reference to the same pixel buffers; cropping then only moves this
                // frame's plane pointers and size, and no pixels are copied.
                if (av_frame_ref(m_pCropped, frame) < 0)
                    return false;
                m_pCropped->crop_left = static_cast<size_t>(r.iX);
                m_pCropped->crop_top = static_cast<size_t>(r.iY);
                m_pCropped->crop_right = static_cast<size_t>(frame->width - r.iX - r.iWidth);
                m_pCropped->crop_bottom = static_cast<size_t>(frame->height - r.iY - r.iHeight);
                // The flag lets the left edge fall on an unaligned address; without it FFmpeg may
                // crop less on the left than was asked.
                if (av_frame_apply_cropping(m_pCropped, AV_FRAME_CROP_UNALIGNED) < 0) {
                    av_frame_unref(m_pCropped);
                    return false;
                }
                source = m_pCropped;
            }
        }
    }
    int width = 0;
    int height = 0;
    sink->GetFrameSize(&width, &height);
    if (width <= 0 || height <= 0) {
        width = source->width;
        height = source->height;
    }
    // Returns the kept context when nothing changed, otherwise frees it and makes another. Null on
    // failure is stored too, so the next picture starts afresh.
    m_pSws = sws_getCachedContext(m_pSws, source->width, source->height, static_cast<AVPixelFormat>(source->format),
                                  width, height, AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    bool delivered = false;
    if (m_pSws) {
        const int stride = width * 4;
        m_rgb.resize(static_cast<size_t>(stride) * static_cast<size_t>(height));
        uint8_t* planes[4] = {m_rgb.data(), nullptr, nullptr, nullptr};
        int strides[4] = {stride, 0, 0, 0};
        sws_scale(m_pSws, source->data, source->linesize, 0, source->height, planes, strides);
        // The pixels are overwritten by the next picture, so a sink that needs them after OnFrame
        // has to copy them.
        sink->OnFrame(m_rgb.data(), width, height, stride);
        delivered = true;
    }
    if (source == m_pCropped)
        av_frame_unref(m_pCropped);  // the decoder's buffer goes back at once
    return delivered;
}

}  // namespace zrsdk
