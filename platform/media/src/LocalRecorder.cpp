#include "LocalRecorder.h"

#include "CaptureFile.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace zrsdk {

LocalRecorder::LocalRecorder() = default;

LocalRecorder::~LocalRecorder() {
    Stop();
}

bool LocalRecorder::Recording() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pOutput != nullptr;
}

int LocalRecorder::Start(const std::string& path, const AVCodecParameters* video, AVRational timeBase,
                         std::string* why) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pOutput || path.empty() || !video)
        return -1;
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "mp4", nullptr) < 0 || !output)
        return -1;
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, video) < 0) {
        avformat_free_context(output);
        return -1;
    }
    stream->codecpar->codec_tag = 0;
    stream->time_base = timeBase;
    auto file = std::make_unique<CaptureFile>(path, CaptureFile::Naming::Final);
    const auto refuse = [&] {
        if (why)
            *why = file->Why();
        const int result = file->Result();
        output->pb = nullptr;  // the file's own, freed with it
        avformat_free_context(output);
        file->Discard();
        return result;
    };
    if (!file->Open())
        return refuse();
    output->pb = file->Output();
    if (!output->pb) {
        avformat_free_context(output);
        return -1;  // the file made goes with `file`
    }
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Fragmented: the header (an empty moov) goes out first, then a fragment (moof + mdat) at
    // each key frame and at least every second, each handed to the file as it is complete. A
    // file cut at any moment (a crash, a full disk) plays up to its last whole fragment.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    av_dict_set(&options, "frag_duration", "1000000", 0);
    av_dict_set(&options, "flush_packets", "1", 0);
    const int written = avformat_write_header(output, &options);
    av_dict_free(&options);
    if (written >= 0)
        avio_flush(output->pb);  // the header reaches the disk now: a full disk refuses it here
    if (written < 0 || output->pb->error < 0) {
        const bool fileFailed = !file->Why().empty();  // else the muxer refused the stream
        const int result = refuse();
        return fileFailed ? result : -1;
    }
    m_pOutput = output;
    m_pFile = std::move(file);
    m_iInNum = timeBase.num;
    m_iInDen = timeBase.den;
    m_bStarted = false;
    m_llLastDts = -1;
    return 0;
}

void LocalRecorder::Write(const AVPacket* packet) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pOutput || !packet)
        return;
    if (!m_bStarted) {
        if (!(packet->flags & AV_PKT_FLAG_KEY))
            return;
        m_bStarted = true;
        m_llFirstDts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    }
    AVPacket* copy = av_packet_clone(packet);
    if (!copy)
        return;
    AVRational in{m_iInNum, m_iInDen};
    AVRational out = m_pOutput->streams[0]->time_base;
    int64_t dts = (copy->dts != AV_NOPTS_VALUE ? copy->dts : copy->pts) - m_llFirstDts;
    int64_t pts = (copy->pts != AV_NOPTS_VALUE ? copy->pts : copy->dts) - m_llFirstDts;
    copy->dts = av_rescale_q(dts, in, out);
    copy->pts = av_rescale_q(pts, in, out);
    if (copy->dts <= m_llLastDts)
        copy->dts = m_llLastDts + 1;  // keep the muxer's order rule
    if (copy->pts < copy->dts)
        copy->pts = copy->dts;
    m_llLastDts = copy->dts;
    copy->duration = av_rescale_q(copy->duration, in, out);
    copy->stream_index = 0;
    copy->pos = -1;
    av_interleaved_write_frame(m_pOutput, copy);
    av_packet_free(&copy);
}

int LocalRecorder::Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pOutput)
        return -1;
    CloseLocked(true);
    return 0;
}

void LocalRecorder::CloseLocked(bool writeTrailer) {
    if (writeTrailer)
        av_write_trailer(m_pOutput);
    m_pOutput->pb = nullptr;  // m_pFile's, closed by it
    avformat_free_context(m_pOutput);
    m_pOutput = nullptr;
    m_pFile->Commit();
    m_pFile.reset();
}

}  // namespace zrsdk
