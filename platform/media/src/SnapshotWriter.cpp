/*
 * Converts the picture to full-range YUV 4:2:0 at its own size, encodes it with the MJPEG encoder
 * and hands the packet to CaptureFile. The do/while(false) runs once: a failing step breaks out to
 * the shared cleanup, with result still -1 unless the file step set it.
 */
#include "SnapshotWriter.h"

#include "CaptureFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace zrsdk {

int SnapshotWriter::WriteJpeg(const AVFrame* frame, const std::string& path, std::string* why) {
    if (!frame || frame->width <= 0 || frame->height <= 0 || path.empty())
        return -1;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return -1;
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVFrame* yuv = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* sws = nullptr;
    int result = -1;
    do {
        // One test serves all three allocations, because the cleanup calls accept null.
        if (!encoder || !yuv || !packet)
            break;
        encoder->width = frame->width;
        encoder->height = frame->height;
        encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
        encoder->time_base = AVRational{1, 25};
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        // Quality is given in lambda units: quantiser 3 times FF_QP2LAMBDA (118) is 354, and the
        // flag above makes it fixed.
        encoder->global_quality = FF_QP2LAMBDA * 3;
        if (avcodec_open2(encoder, codec, nullptr) < 0)
            break;
        yuv->format = AV_PIX_FMT_YUVJ420P;
        yuv->width = frame->width;
        yuv->height = frame->height;
        // Format and size must be set first, since the buffer is sized from them; 0 lets the
        // library choose the alignment.
        if (av_frame_get_buffer(yuv, 0) < 0)
            break;
        sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                             frame->width, frame->height, AV_PIX_FMT_YUVJ420P, SWS_BICUBIC, nullptr, nullptr,
                             nullptr);
        if (!sws)
            break;
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, yuv->data, yuv->linesize);
        yuv->quality = encoder->global_quality;
        if (avcodec_send_frame(encoder, yuv) < 0)
            break;
        // MJPEG codes each picture by itself, so one frame yields its packet without a flush.
        if (avcodec_receive_packet(encoder, packet) < 0)
            break;
        CaptureFile file(path, CaptureFile::Naming::ThroughPart);
        if (!file.Open() || !file.Write(packet->data, static_cast<size_t>(packet->size)) || !file.Commit()) {
            // Replaces the -1, so the caller can tell a file failure from an encoder failure.
            result = file.Result();
            if (why)
                *why = file.Why();
            break;
        }
        result = 0;
    } while (false);
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&yuv);
    avcodec_free_context(&encoder);
    return result;
}

}  // namespace zrsdk
