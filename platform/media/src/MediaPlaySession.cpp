/*
 * Plays one live stream or record on two threads. The demux thread opens the input, reads packets,
 * checks them against the stream bounds, feeds the recorder and fills m_pQueue; the decode thread
 * empties it, paces a record's pictures by a clock, and hands them to the sink and the listener.
 * Pause, Seek, SetSpeed and SetAudio only leave values under m_controlMutex, which the two threads
 * pick up. A seek flushes the queue, and the changed generation tells the decode thread to forget
 * the old stream. Start must come before any packet can flow, and Stop wakes both threads wherever
 * they wait.
 */
#include "MediaPlaySession.h"

#include <cmath>
#include <cstring>

#include "SdkLog.h"
#include "ZROpenSdk_Utils.h"

#include "AudioOutput.h"
#include "FfmpegLog.h"
#include "MediaPaths.h"
#include "SnapshotWriter.h"
#include "StreamGuard.h"
#include "ThreadReaper.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSDK_VideoSink.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

namespace zrsdk {

namespace {

constexpr size_t kLiveQueuePackets = 64;
constexpr size_t kRecordQueuePackets = 128;
// At most about two onReceiveData calls a second, apart from the forced ones at the first packet
// and at an end.
constexpr int kBytesReportMs = 500;

}  // namespace

MediaPlaySession::MediaPlaySession(int playId, ZROpenSDK_VideoSink* sink,
                                   std::shared_ptr<PlayerEvents> events)
    : m_iPlayId(playId), m_pSink(sink), m_pEvents(std::move(events)) {
    // An empty frame has width 0, by which Snapshot knows that no picture has come yet.
    m_pLastFrame = av_frame_alloc();
}

// Each thread holds a shared_ptr to the session, so this runs after both have let go of it and
// nothing here is still being used by them.
MediaPlaySession::~MediaPlaySession() {
    Stop();
    av_parser_close(m_pParser);
    avcodec_free_context(&m_pParserContext);
    avcodec_free_context(&m_pVideoDecoder);
    avcodec_free_context(&m_pAudioDecoder);
    av_frame_free(&m_pLastFrame);
    avcodec_parameters_free(&m_pVideoPar);
}

// FFmpeg calls this while an open or a read waits; 1 makes that call fail. The first reason found
// stays in m_strBroken, so later calls on the input fail as well, and the demux loop reads the
// reason through BrokenWhy. The checks run in order and stop at the first one that gives a reason.
int MediaPlaySession::Interrupt(void* opaque) {
    auto* self = static_cast<MediaPlaySession*>(opaque);
    // A stop leaves no reason behind, since an ended play is not a broken stream.
    if (self->m_bStop.load())
        return 1;
    if (!self->m_strBroken.empty())
        return 1;
    // A cloud record's playlists and segments are bounded as they are read.
    if (self->m_pHls)
        self->m_strBroken = self->m_pHls->Why();
    // A live source that sends what FFmpeg must not be given (a reply declaring a body beyond its
    // bound), or sends without making packets (a reply that never ends, frames of no stream):
    // refused, or counted, as the relay carries it.
    if (self->m_strBroken.empty() && self->m_pRelay)
        self->m_strBroken = self->m_pRelay->Refused();
    if (self->m_strBroken.empty() && self->m_pRelay)
        self->m_strBroken = StreamGuard::BytesWithoutPacket(self->m_pRelay->SincePacket());
    // A live source that keeps a read going (a picture that never ends, a trickle) without a
    // picture for too long.
    if (self->m_strBroken.empty() && self->Live())
        self->m_strBroken = self->m_pGuard->Waited();
    return self->m_strBroken.empty() ? 0 : 1;
}

// Called once, on a session owned by a shared_ptr (shared_from_this needs one). The guard and the
// queue are made before the threads, which use them without a test. The captured `self` keeps the
// session alive if the owner lets go of it while a thread is still inside FFmpeg.
void MediaPlaySession::Start(const PlayRequest& request) {
    m_request = request;
    m_pGuard = std::make_unique<StreamGuard>(Live());
    m_pQueue = std::make_unique<PacketQueue>(Live() ? kLiveQueuePackets : kRecordQueuePackets, Live());
    std::shared_ptr<MediaPlaySession> self = shared_from_this();
    m_demuxThread = std::thread([self] { self->DemuxLoop(); });
    m_decodeThread = std::thread([self] { self->DecodeLoop(); });
}

// May be called again, and is by the destructor: the second time there are no threads left to hand
// over. The flag is set first, so that a thread woken by the steps after it finds it set; a read
// inside FFmpeg learns of it through Interrupt.
void MediaPlaySession::Stop() {
    m_bStop = true;
    if (m_pQueue)
        m_pQueue->Close();
    {
        // Taken although nothing is written under it: a thread that has tested m_bStop but not yet
        // begun to wait still holds this lock, so the notification cannot fall in between and be
        // lost.
        std::lock_guard<std::mutex> lock(m_controlMutex);
        m_controlCv.notify_all();
    }
    m_gate.Close();
    // (Not when the session ends after its threads, which may be at the end of the process.)
    if (m_demuxThread.joinable() || m_decodeThread.joinable()) {
        ThreadReaper::Instance().Take(std::move(m_demuxThread));
        ThreadReaper::Instance().Take(std::move(m_decodeThread));
    }
    // The demux thread may still be writing. The recorder's own lock lets that packet finish, and
    // later ones find no output and are ignored.
    m_recorder.Stop();
}

// No wake-up is needed: a picture waiting for its time tests the flag again before it is shown.
// Reading goes on behind it. A live play is also still decoded, only its pictures are kept from
// the sink, so Snapshot stays current.
int MediaPlaySession::Pause() {
    std::lock_guard<std::mutex> lock(m_controlMutex);
    m_bPaused = true;
    return 0;
}

int MediaPlaySession::Resume() {
    std::lock_guard<std::mutex> lock(m_controlMutex);
    m_bPaused = false;
    // Without a new anchor the time spent paused would count as played, and the pictures that came
    // due meanwhile would follow in a burst.
    m_bReanchor = true;
    m_controlCv.notify_all();
    return 0;
}

// Leaves the target for the demux thread, which does the seek; of two quick calls the later one
// wins. A negative target means "none", so negative seconds are refused. While a target is
// pending, WaitUntilDue gives up its picture. The notification also wakes a demux loop that waits
// at the end of a record.
int MediaPlaySession::Seek(long seconds) {
    if (Live() || seconds < 0)
        return -1;
    std::lock_guard<std::mutex> lock(m_controlMutex);
    m_dSeekTarget = static_cast<double>(seconds);
    m_bReanchor = true;
    m_controlCv.notify_all();
    return 0;
}

int MediaPlaySession::SetSpeed(float speed) {
    // Written as !(speed > 0) so that a NaN is refused too.
    if (Live() || !(speed > 0.0f) || speed > 64.0f)
        return -1;
    std::lock_guard<std::mutex> lock(m_controlMutex);
    m_fSpeed = speed;
    // The clock restarts at the next picture. With the old anchor 4 seconds back, a change from 1x
    // to 2x would make position 8 due now, and the pictures from 4 to 8 would come at once.
    m_bReanchor = true;
    m_controlCv.notify_all();
    return 0;
}

// Takes effect at the next audio packet: the decode thread opens and closes the audio output
// itself.
int MediaPlaySession::SetAudio(bool on) {
    std::lock_guard<std::mutex> lock(m_controlMutex);
    m_bAudioOn = on;
    return 0;
}

int MediaPlaySession::Snapshot(const std::string& path) {
    AVFrame* copy = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        // The clone shares the picture's buffers, so the lock is held only briefly, and
        // DeliverVideo can replace m_pLastFrame while the JPEG is being written.
        if (m_pLastFrame && m_pLastFrame->width > 0)
            copy = av_frame_clone(m_pLastFrame);
    }
    if (!copy)
        return -1;
    std::string why;
    const int result = SnapshotWriter::WriteJpeg(copy, path, &why);
    av_frame_free(&copy);
    if (!why.empty())
        ZRSDK_LOG("MediaPlaySession::Snapshot", 1, "the snapshot %s was not written: %s", path.c_str(),
                  why.c_str());
    return result;
}

// Gives -1 until a first picture has been delivered, as DeliverVideo fills m_pVideoPar. The lock
// is held through Start so that a change of resolution cannot rewrite the parameters while they
// are copied. The time base is the video stream's, in which the packets given to PushVideo are
// stamped.
int MediaPlaySession::StartRecord(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_streamInfoMutex);
    if (!m_pVideoPar || m_iVideoTbDen <= 0)
        return -1;
    std::string why;
    const int result = m_recorder.Start(path, m_pVideoPar, AVRational{m_iVideoTbNum, m_iVideoTbDen}, &why);
    if (!why.empty())
        ZRSDK_LOG("MediaPlaySession::StartRecord", 1, "the recording %s was not started: %s", path.c_str(),
                  why.c_str());
    return result;
}

int MediaPlaySession::StopRecord() {
    return m_recorder.Stop();
}

void MediaPlaySession::ReportFailure(int averror) {
    if (m_bStop)
        return;  // the owner ended the play
    // The same FFmpeg error has a different code for each kind of play; a type other than 0 and 1
    // uses the device record table.
    const char* code = m_request.iType == 0   ? LiveErrorCode(averror)
                       : m_request.iType == 1 ? CloudErrorCode(averror)
                                              : DeviceRecordErrorCode(averror);
    char text[128];
    av_strerror(averror, text, sizeof(text));
    ZRSDK_LOG("MediaPlaySession::ReportFailure", OPENSDK_LOG_LEVEL_INFO, "play %d (%s) failed: %s, code %s",
              m_iPlayId, LogUrl(m_request.strUrl).c_str(), text, code);
    int type = m_request.iType;
    int id = m_iPlayId;
    Emit([&](ZROpenSDK_PlayerListener* l) { l->onPlayerResult(id, code, type); });
}

// The listener gets only a general code, as none of the tables has a case for AVERROR_INVALIDDATA:
// "1", "4" or "-1" by the type of play. The reason itself goes to the log alone.
void MediaPlaySession::ReportBroken(const std::string& why) {
    ZRSDK_LOG("MediaPlaySession::ReportBroken", OPENSDK_LOG_LEVEL_INFO, "play %d (%s): the stream is refused: %s",
              m_iPlayId, LogUrl(m_request.strUrl).c_str(), why.c_str());
    ReportFailure(AVERROR_INVALIDDATA);
}

// The HLS guard can fail a read without Interrupt having run since, so its reason may not be in
// m_strBroken yet and is asked for here.
std::string MediaPlaySession::BrokenWhy() const {
    if (!m_strBroken.empty() || !m_pHls)
        return m_strBroken;
    return m_pHls->Why();
}

// Gathers packet sizes into one report for each interval. `force` skips the interval but not the
// first test: with nothing pending the listener is not called.
void MediaPlaySession::FlushBytes(bool force) {
    auto now = std::chrono::steady_clock::now();
    if (m_llPendingBytes <= 0)
        return;
    if (!force && now - m_lastBytesReport < std::chrono::milliseconds(kBytesReportMs))
        return;
    // The callback takes an int, so a larger sum is reported as INT32_MAX.
    int bytes = static_cast<int>(std::min<int64_t>(m_llPendingBytes, INT32_MAX));
    m_llPendingBytes = 0;
    m_lastBytesReport = now;
    int id = m_iPlayId;
    Emit([&](ZROpenSDK_PlayerListener* l) { l->onReceiveData(id, bytes); });
}

// On true the caller owns *inputOut and closes it. m_pRelay and m_pHls are left in place on both
// outcomes, because BrokenWhy and the input's further reads need them.
bool MediaPlaySession::OpenInput(AVFormatContext** inputOut) {
    std::string openUrl = m_request.strUrl;
    if (Live() && m_request.strUrl.empty()) {
        // The RTSP port is asked from the media server once (then kept), here rather than on
        // the caller's thread.
        std::string host;
        int httpPort = 0;
        int rtspPort = -1;
        if (ZROpenSDK_Api::GetInstance()->GetHttpEndpoint(&host, &httpPort)) {
            rtspPort = ZROpenSDK_Api::GetInstance()->GetRtspPort(m_bStop);
        }
        // The request keeps the server's own address, for the log, while openUrl below points to
        // the relay. With no known port rtspPort is still -1, LiveUrl gives an empty string, no
        // relay is made, and the play fails as a refused connection.
        m_request.strUrl = LiveUrl(host, rtspPort, m_request.strSerial, m_request.iChannel,
                                   m_request.iStreamType, m_request.strKey);
        // FFmpeg connects to the server through the relay, which counts what the server sends.
        int relayPort = -1;
        if (!m_request.strUrl.empty()) {
            m_pRelay = std::make_unique<RtspRelay>();
            relayPort = m_pRelay->Start(host, rtspPort);
        }
        openUrl = relayPort > 0 ? LiveUrl("127.0.0.1", relayPort, m_request.strSerial, m_request.iChannel,
                                          m_request.iStreamType, m_request.strKey)
                                : std::string();
        if (openUrl.empty()) {
            ReportFailure(AVERROR(ECONNREFUSED));
            return false;
        }
    }
    AVFormatContext* input = avformat_alloc_context();
    if (!input)
        return false;
    // Set before the open, so that a stop or a broken bound also ends a connect or a first read
    // that hangs.
    input->interrupt_callback.callback = &MediaPlaySession::Interrupt;
    input->interrupt_callback.opaque = this;
    AVDictionary* options = nullptr;
    if (Live()) {
        av_dict_set(&options, "rtsp_transport", "tcp", 0);
        // In microseconds: 5 seconds for a live source. Records get 10 seconds through rw_timeout
        // below.
        av_dict_set(&options, "timeout", "5000000", 0);
        // Fragments as they come: the play's own parser makes pictures of them (PushAssembled).
        input->flags |= AVFMT_FLAG_NOPARSE;
    } else {
        if (!m_request.strHeaders.empty())
            av_dict_set(&options, "headers", m_request.strHeaders.c_str(), 0);
        av_dict_set(&options, "rw_timeout", "10000000", 0);
        if (m_request.iType == 1) {
            // Has to be installed before avformat_open_input, which already opens the first
            // playlist.
            m_pHls = std::make_unique<HlsReadGuard>(input);
            HlsReadGuard::AddOptions(&options);
        }
    }
    // Fast open: the stream parameters come from the SDP / container header; a tiny probe
    // covers the rest and the packets it reads stay queued inside the demuxer.
    input->probesize = 32768;
    input->max_analyze_duration = 200000;
    int result = avformat_open_input(&input, openUrl.c_str(), nullptr, &options);
    av_dict_free(&options);
    // avformat_open_input has freed the context when it fails, so there is nothing to close. A
    // guard's reason goes before the error code, which after an interrupt says only that the call
    // was given up.
    if (result < 0) {
        if (!BrokenWhy().empty())
            ReportBroken(BrokenWhy());
        else
            ReportFailure(result);
        return false;
    }
    bool needProbe = true;
    if (Live()) {
        // When the session description gives each video stream a codec and its parameter sets,
        // probing would only delay the first picture. One video stream lacking either brings the
        // probe back.
        needProbe = false;
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVCodecParameters* par = input->streams[i]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO &&
                (par->codec_id == AV_CODEC_ID_NONE || !par->extradata)) {
                needProbe = true;
            }
        }
    } else if (m_request.iType == 1) {
        // Raised after the open, for the probe alone: 1 MiB and 1 second in place of 32 KiB and
        // 0.2 seconds.
        input->probesize = 1 << 20;
        input->max_analyze_duration = 1000000;
    }
    if (needProbe) {
        result = avformat_find_stream_info(input, nullptr);
        if (result < 0) {
            // Unlike a failed open, a failed probe leaves the input open.
            avformat_close_input(&input);
            if (!BrokenWhy().empty())
                ReportBroken(BrokenWhy());
            else
                ReportFailure(result);
            return false;
        }
    }
    *inputOut = input;
    return true;
}

// False means that there is no video to play. What was made by then stays in the members for the
// destructor. The decode thread reads the decoders and time bases without a lock, which holds
// because they are set here before the first packet is queued.
bool MediaPlaySession::OpenDecoders(AVFormatContext* input) {
    m_iVideoStream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_iVideoStream < 0)
        return false;
    AVStream* video = input->streams[m_iVideoStream];
    const AVCodec* codec = avcodec_find_decoder(video->codecpar->codec_id);
    if (!codec)
        return false;
    m_pVideoDecoder = avcodec_alloc_context3(codec);
    if (!m_pVideoDecoder || avcodec_parameters_to_context(m_pVideoDecoder, video->codecpar) < 0)
        return false;
    // No picture beyond what cameras make gets its buffers.
    m_pVideoDecoder->max_pixels = StreamGuard::kMaxPixels;
    // Slice threading adds no frame delay, so the first picture comes as soon as it can.
    m_pVideoDecoder->thread_type = FF_THREAD_SLICE;
    m_pVideoDecoder->thread_count = 2;
    if (Live())
        m_pVideoDecoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(m_pVideoDecoder, codec, nullptr) < 0)
        return false;
    if (Live() && (input->flags & AVFMT_FLAG_NOPARSE)) {
        // Parsing runs on the demux thread while the decoder runs on the other, so the parser gets
        // a context of its own. A codec without a parser leaves m_pParser null, and its packets
        // are then queued as they come.
        m_pParser = av_parser_init(video->codecpar->codec_id);
        m_pParserContext = m_pParser ? avcodec_alloc_context3(nullptr) : nullptr;
        if (m_pParser && (!m_pParserContext || avcodec_parameters_to_context(m_pParserContext, video->codecpar) < 0))
            return false;
    }
    m_dVideoTimeBase = av_q2d(video->time_base);
    {
        // StartRecord reads these two on the caller's thread.
        std::lock_guard<std::mutex> lock(m_streamInfoMutex);
        m_iVideoTbNum = video->time_base.num;
        m_iVideoTbDen = video->time_base.den;
    }
    // In seconds; each position is counted from here. With a start_time of 10000000 (10 s), a
    // picture stamped 12.5 s is at position 2.5.
    m_dStartTime =
        input->start_time != AV_NOPTS_VALUE ? input->start_time / static_cast<double>(AV_TIME_BASE) : 0;

    m_iAudioStream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_iAudioStream >= 0) {
        AVStream* audio = input->streams[m_iAudioStream];
        const AVCodec* audioCodec = avcodec_find_decoder(audio->codecpar->codec_id);
        m_pAudioDecoder = audioCodec ? avcodec_alloc_context3(audioCodec) : nullptr;
        if (!m_pAudioDecoder || avcodec_parameters_to_context(m_pAudioDecoder, audio->codecpar) < 0 ||
            avcodec_open2(m_pAudioDecoder, audioCodec, nullptr) < 0) {
            // Audio is optional: if its decoder fails, the play goes on without it. The index -1
            // makes the demux loop drop the audio packets.
            avcodec_free_context(&m_pAudioDecoder);
            m_iAudioStream = -1;
        } else {
            m_dAudioTimeBase = av_q2d(audio->time_base);
        }
    }
    return true;
}

// The demux thread's whole life. Each round serves a pending seek or reads one packet, checks it
// and passes it on; a packet is either handed over or freed within its round. A failure is
// reported first and then followed by an end marker in the queue. The end of a record does not end
// the thread, as a seek may start it again.
void MediaPlaySession::DemuxLoop() {
    FfmpegLog::Install();
    AVFormatContext* input = nullptr;
    if (!OpenInput(&input)) {
        // No video decoder exists yet, so the decode loop passes over this marker without
        // onPlayFinished.
        m_pQueue->Push(nullptr, PacketQueue::kEnd);
        return;
    }
    if (!OpenDecoders(input)) {
        avformat_close_input(&input);
        ReportFailure(AVERROR_DECODER_NOT_FOUND);
        m_pQueue->Push(nullptr, PacketQueue::kEnd);
        return;
    }
    const AVCodecParameters* videoPar = input->streams[m_iVideoStream]->codecpar;
    // Tests the size the stream declares before a packet is decoded; PushAssembled tests again
    // with what the parser finds later.
    const std::string tooLarge = StreamGuard::PictureSize(videoPar->width, videoPar->height);
    if (!tooLarge.empty()) {
        avformat_close_input(&input);
        ReportBroken(tooLarge);
        m_pQueue->Push(nullptr, PacketQueue::kEnd);
        return;
    }
    int id = m_iPlayId;
    // A cloud record (type 1) gets no result on success: its first sign is onPlayBegan.
    if (m_request.iType == 0) {
        Emit([&](ZROpenSDK_PlayerListener* l) { l->onPlayerResult(id, "4", 0); });
    } else if (m_request.iType == 5) {
        Emit([&](ZROpenSDK_PlayerListener* l) { l->onPlayerResult(id, "1000", 5); });
    }
    if (!Live() && m_request.dStartSeconds > 0) {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        // A seek asked for while the input was being opened goes before the request's own start.
        if (m_dSeekTarget < 0)
            m_dSeekTarget = m_request.dStartSeconds;
    }
    m_lastBytesReport = std::chrono::steady_clock::now();
    bool first = true;
    while (!m_bStop) {
        double seekTarget = -1;
        {
            std::lock_guard<std::mutex> lock(m_controlMutex);
            // Taken and cleared in one lock, so a target is served once and one set after this
            // waits for the next round.
            seekTarget = m_dSeekTarget;
            m_dSeekTarget = -1;
        }
        if (seekTarget >= 0) {
            int64_t ts = static_cast<int64_t>((m_dStartTime + seekTarget) * AV_TIME_BASE);
            // The target is also the upper bound, so the seek lands at or before it: start 10 and
            // target 30 give 40000000, and reading goes on from a point not past that.
            if (avformat_seek_file(input, -1, INT64_MIN, ts, ts, 0) < 0) {
                av_seek_frame(input, -1, ts, AVSEEK_FLAG_BACKWARD);
            }
            // What was queued before the seek is out of date. The continue looks for a newer
            // target before anything is read.
            m_pQueue->Flush();
            continue;
        }
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            break;
        int result = av_read_frame(input, packet);
        if (result < 0) {
            av_packet_free(&packet);
            if (m_bStop)
                break;
            // When a bound ended the read, its reason is the real cause and goes before FFmpeg's
            // error.
            if (!BrokenWhy().empty()) {
                ReportBroken(BrokenWhy());
                m_pQueue->Push(nullptr, PacketQueue::kEnd);
                break;
            }
            if (result == AVERROR_EOF && !Live()) {
                FlushBytes(true);
                m_pQueue->Push(nullptr, PacketQueue::kEnd);
                // The record is over; a seek may start it again.
                std::unique_lock<std::mutex> lock(m_controlMutex);
                m_controlCv.wait(lock, [this] { return m_bStop.load() || m_dSeekTarget >= 0; });
                continue;
            }
            // A live stream has no proper end, so an end of file is reported as a lost connection.
            ReportFailure(result == AVERROR_EOF ? AVERROR(ECONNRESET) : result);
            m_pQueue->Push(nullptr, PacketQueue::kEnd);
            break;
        }
        // Both guards count the bytes received without a packet; this starts their counts again.
        if (m_pHls)
            m_pHls->PacketYielded();
        if (m_pRelay)
            m_pRelay->PacketTaken();
        m_llPendingBytes += packet->size;
        // The first packet is reported at once, later ones by the interval.
        FlushBytes(first);
        first = false;
        std::string broken = StreamGuard::UnitSize(packet->size);
        if (broken.empty())
            broken = m_pGuard->Read(packet->size);
        if (!broken.empty()) {
            av_packet_free(&packet);
            ReportBroken(broken);
            m_pQueue->Push(nullptr, PacketQueue::kEnd);
            break;
        }
        if (PastEnd(input, packet)) {
            av_packet_free(&packet);
            FlushBytes(true);
            m_pQueue->Push(nullptr, PacketQueue::kEnd);
            // The play by time is over; a seek may start it again.
            std::unique_lock<std::mutex> lock(m_controlMutex);
            m_controlCv.wait(lock, [this] { return m_bStop.load() || m_dSeekTarget >= 0; });
            continue;
        }
        // From here the packet belongs to the function called: PushAssembled frees the fragment it
        // was given, and the queue takes over the others.
        if (packet->stream_index == m_iVideoStream && m_pParser) {
            if (!PushAssembled(packet)) {
                m_pQueue->Push(nullptr, PacketQueue::kEnd);
                break;
            }
        } else if (packet->stream_index == m_iVideoStream) {
            PushVideo(packet);
        } else if (packet->stream_index == m_iAudioStream) {
            m_pQueue->Push(packet, PacketQueue::kAudio);
        } else {
            av_packet_free(&packet);
        }
    }
    FlushBytes(true);
    // The input goes first: the HLS guard must outlive it, and closing a live input still talks to
    // the server through the relay.
    avformat_close_input(&input);
    m_pHls.reset();
    m_pRelay.reset();
}

void MediaPlaySession::PushVideo(AVPacket* packet) {
    // Before the Push: the recorder clones the packet, and once it is queued the decode thread may
    // free it at any time.
    m_recorder.Write(packet);
    m_pQueue->Push(packet, PacketQueue::kVideo);
}

// Joins fragments into whole pictures: a fragment may hold part of one, or the end of one and the
// start of the next, so the loop feeds the parser until the fragment is used up. It frees `packet`
// on every path. False means that the stream was refused and already reported; the caller then
// ends the play.
bool MediaPlaySession::PushAssembled(AVPacket* packet) {
    const uint8_t* data = packet->data;
    int size = packet->size;
    bool ok = true;
    while (ok && size > 0) {
        uint8_t* unit = nullptr;
        int unitSize = 0;
        const int used = av_parser_parse2(m_pParser, m_pParserContext, &unit, &unitSize, data, size, packet->pts,
                                          packet->dts, packet->pos);
        if (used < 0)
            break;
        data += used;
        size -= used;
        // Counts what the parser has taken since the last whole picture. Three fragments of 100000
        // bytes without one make 300000, and that sum is what UnitSize tests below.
        m_llUnitBytes += used;
        if (unitSize > 0) {
            m_llUnitBytes = 0;
            std::string why = StreamGuard::PictureSize(m_pParser->width, m_pParser->height);
            if (!why.empty()) {
                ReportBroken(why);
                ok = false;
                break;
            }
            AVPacket* whole = av_packet_alloc();
            // The unit points into memory of the parser or of the fragment, which the next call or
            // the free below takes away, so the queue needs a copy. av_new_packet also adds the
            // padding that decoders read past the end.
            if (!whole || av_new_packet(whole, unitSize) < 0) {
                av_packet_free(&whole);
                break;
            }
            std::memcpy(whole->data, unit, static_cast<size_t>(unitSize));
            whole->pts = m_pParser->pts;
            whole->dts = m_pParser->dts;
            whole->pos = m_pParser->pos;
            whole->stream_index = packet->stream_index;
            whole->time_base = packet->time_base;
            // The parser may also say that it does not know. Only a sure key frame gets the flag,
            // since LocalRecorder begins a file at the first flagged packet.
            if (m_pParser->key_frame == 1)
                whole->flags |= AV_PKT_FLAG_KEY;
            PushVideo(whole);
        }
        // A picture that never ends is dropped with its stream before it grows further.
        const std::string why = StreamGuard::UnitSize(m_llUnitBytes);
        if (!why.empty()) {
            ReportBroken(why);
            ok = false;
        }
    }
    av_packet_free(&packet);
    return ok;
}

// An end of 0 or less means play to the record's own end. Only video packets with a timestamp can
// end the play. With the record starting at 100 s and an end of 10, pts 9900000 in 1/90000 units
// is 110 s, position 10, and so past the end; the 1e-6 absorbs rounding.
bool MediaPlaySession::PastEnd(AVFormatContext* input, const AVPacket* packet) const {
    if (m_request.dEndSeconds <= 0 || packet->stream_index != m_iVideoStream)
        return false;
    const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (pts == AV_NOPTS_VALUE)
        return false;
    const double position = pts * av_q2d(input->streams[m_iVideoStream]->time_base) - m_dStartTime;
    return position >= m_request.dEndSeconds - 1e-6;
}

// Holds a record's picture until its time. True: show it now; false: drop it, because the play
// stopped or a seek made it old. The clock is a pair, a moment and the position shown at it. With
// the anchor at position 10 and speed 2, position 11 is 0.5 ahead and due half a second after
// m_anchorTime.
bool MediaPlaySession::WaitUntilDue(double position, int generation) {
    std::unique_lock<std::mutex> lock(m_controlMutex);
    while (true) {
        // Tested again after each wake-up, because all of these can change while the lock is
        // released in a wait.
        if (m_bStop || m_pQueue->Generation() != generation || m_dSeekTarget >= 0)
            return false;
        if (m_bPaused) {
            m_controlCv.wait_for(lock, std::chrono::milliseconds(100));
            continue;
        }
        auto now = std::chrono::steady_clock::now();
        // The first picture after a resume, a seek or a speed change is shown at once and sets the
        // clock for those after it.
        if (m_bReanchor) {
            m_bReanchor = false;
            m_anchorTime = now;
            m_dAnchorPosition = position;
            return true;
        }
        double ahead = (position - m_dAnchorPosition) / m_fSpeed;
        auto due = m_anchorTime + std::chrono::microseconds(static_cast<int64_t>(ahead * 1e6));
        if (ahead < -1.0 || ahead > 5.0) {  // a jump in the timestamps: start a new clock
            m_bReanchor = true;
            continue;
        }
        if (now >= due)
            return true;
        // Pause, Seek and SetSpeed can take the lock during this wait. Waking proves nothing by
        // itself, so the loop works out everything anew.
        m_controlCv.wait_until(lock, due);
    }
}

// Runs on the decode thread for each picture shown. The order matters to the listener: a new
// resolution is told before the picture goes to the sink, and the beginning of the play after it.
void MediaPlaySession::DeliverVideo(AVFrame* frame) {
    m_pGuard->PictureShown();
    int id = m_iPlayId;
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        // av_frame_ref needs an empty target, so the old picture is let go first; the lock keeps
        // Snapshot from seeing the moment between.
        av_frame_unref(m_pLastFrame);
        av_frame_ref(m_pLastFrame, frame);
    }
    if (frame->width != m_iLastWidth || frame->height != m_iLastHeight) {
        m_iLastWidth = frame->width;
        m_iLastHeight = frame->height;
        {
            std::lock_guard<std::mutex> lock(m_streamInfoMutex);
            if (!m_pVideoPar)
                m_pVideoPar = avcodec_parameters_alloc();
            // Read from the decoder, which by now knows the stream's real size. A recording
            // already running keeps the copy it was started with.
            if (m_pVideoPar)
                avcodec_parameters_from_context(m_pVideoPar, m_pVideoDecoder);
        }
        int w = frame->width;
        int h = frame->height;
        // Called with m_streamInfoMutex released, as a listener that starts a recording from here
        // would need it.
        Emit([&](ZROpenSDK_PlayerListener* l) { l->onResolutionChanged(id, w, h); });
    }
    bool paused = false;
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        paused = m_bPaused;
    }
    // A paused play still shows its very first picture, so that the view is not left empty.
    if (m_pSink && !(paused && m_bBegan))
        m_gate.Pass([&] { m_scaler.Deliver(frame, m_pSink); });
    if (!m_bBegan) {
        m_bBegan = true;
        Emit([&](ZROpenSDK_PlayerListener* l) { l->onPlayBegan(id); });
    }
}

// The decode thread's body. It owns the audio output and is the only user of both decoders once
// packets flow. An end marker does not end the loop, since a seek may bring more packets; only
// m_bStop does, or a frame that could not be allocated.
void MediaPlaySession::DecodeLoop() {
    AudioOutput audio;
    AVFrame* frame = av_frame_alloc();
    int generation = 0;
    int id = m_iPlayId;
    while (!m_bStop && frame) {
        PacketQueue::Item item;
        if (!m_pQueue->Pop(&item, 100))
            continue;
        // The first item after a flush. The decoders still hold reference pictures and samples
        // from before the seek, which must not mix with the new ones. Setting the second to -1
        // lets the same second be reported again after a seek.
        if (item.iGeneration != generation) {
            generation = item.iGeneration;
            m_iLastReportedSecond = -1;
            if (m_pVideoDecoder)
                avcodec_flush_buffers(m_pVideoDecoder);
            if (m_pAudioDecoder)
                avcodec_flush_buffers(m_pAudioDecoder);
        }
        if (item.eKind == PacketQueue::kEnd) {
            av_packet_free(&item.pPacket);
            if (!Live() && m_pVideoDecoder) {
                // Drain the decoder, then report the end of the record.
                avcodec_send_packet(m_pVideoDecoder, nullptr);
                // The null packet makes the decoder give out the pictures it held back for
                // reordering; without it the last ones of a record would be lost.
                while (avcodec_receive_frame(m_pVideoDecoder, frame) == 0) {
                    double position = frame->best_effort_timestamp * m_dVideoTimeBase - m_dStartTime;
                    if (WaitUntilDue(position, generation))
                        DeliverVideo(frame);
                    av_frame_unref(frame);
                }
                // A drained decoder takes no more packets until it is flushed, and a seek may
                // still restart the record.
                avcodec_flush_buffers(m_pVideoDecoder);
                if (m_request.dEndSeconds > 0) {
                    // The last picture can fall just short of the end: with an end of 30 and a
                    // last picture at 29.96, second 29 was the last one reported, so 30 is added
                    // here.
                    int end = static_cast<int>(std::floor(m_request.dEndSeconds + 1e-6));
                    if (end != m_iLastReportedSecond) {
                        m_iLastReportedSecond = end;
                        Emit([&](ZROpenSDK_PlayerListener* l) { l->onPlayerTime(id, end); });
                    }
                }
                Emit([&](ZROpenSDK_PlayerListener* l) { l->onPlayFinished(id); });
            }
            continue;
        }
        if (item.eKind == PacketQueue::kVideo && m_pVideoDecoder) {
            // A packet the decoder refuses is skipped, and the play goes on with the next.
            if (avcodec_send_packet(m_pVideoDecoder, item.pPacket) >= 0) {
                while (avcodec_receive_frame(m_pVideoDecoder, frame) == 0) {
                    // Live pictures are shown as soon as they are decoded. Only records are paced,
                    // and report their time.
                    if (!Live()) {
                        double position = frame->best_effort_timestamp * m_dVideoTimeBase - m_dStartTime;
                        if (!WaitUntilDue(position, generation)) {
                            av_frame_unref(frame);
                            continue;
                        }
                        DeliverVideo(frame);
                        // The 1e-6 keeps a position such as 2.9999999, a rounded 3, from counting
                        // as second 2. The listener hears of a second only when it changes.
                        int second = static_cast<int>(std::floor(position + 1e-6));
                        if (second != m_iLastReportedSecond && second >= 0) {
                            m_iLastReportedSecond = second;
                            int reported = second;
                            Emit([&](ZROpenSDK_PlayerListener* l) { l->onPlayerTime(id, reported); });
                        }
                    } else {
                        DeliverVideo(frame);
                    }
                    av_frame_unref(frame);
                }
            }
        } else if (item.eKind == PacketQueue::kAudio && m_pAudioDecoder) {
            bool on = false;
            float speed = 1.0f;
            {
                std::lock_guard<std::mutex> lock(m_controlMutex);
                on = m_bAudioOn && !m_bPaused;
                speed = m_fSpeed;
            }
            // Sound plays at normal speed only. Muted, paused or at another speed, packets are
            // dropped undecoded and the output is closed until it is needed again.
            if (on && speed == 1.0f) {
                if (!audio.IsOpen())
                    audio.Open();
                if (avcodec_send_packet(m_pAudioDecoder, item.pPacket) >= 0) {
                    while (avcodec_receive_frame(m_pAudioDecoder, frame) == 0) {
                        // The samples are written without conversion, so frames in another format
                        // or rate are passed over.
                        if (frame->format == AV_SAMPLE_FMT_S16 && frame->sample_rate == 8000) {
                            audio.Write(reinterpret_cast<const int16_t*>(frame->data[0]),
                                        static_cast<size_t>(frame->nb_samples));
                        }
                        av_frame_unref(frame);
                    }
                }
            } else if (audio.IsOpen()) {
                audio.Close();
            }
        }
        // The decoder keeps its own reference to what it was sent, so the packet is freed here
        // whether or not it was used.
        av_packet_free(&item.pPacket);
    }
    av_frame_free(&frame);
}

}  // namespace zrsdk
