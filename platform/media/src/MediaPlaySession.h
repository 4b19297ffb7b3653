#pragma once
// MediaPlaySession: one play of a player (live RTSP, cloud HLS or device record over HTTP).
// Two threads per play: the demux thread opens the input (tiny probe; the probed packets are
// kept), reads packets, feeds the local recorder and the bounded PacketQueue; the decode
// thread decodes (slice threading), paces record plays (speed, pause), scales to the sink's
// size and hands the newest picture to the sink. Events go out through PlayerEvents.
// Threads: the public operations are called from the owner's thread (any single thread);
// Stop may also be called from an event callback on the session's own threads. Stop never waits
// for the network: it tells the threads to end, closes the gate every event and picture passes
// (waiting only for a call in progress), and hands the threads to the ThreadReaper; the session
// lives until its threads are done. After Stop returns, the listener and the sink are never
// called by this session again.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeliveryGate.h"
#include "FrameScaler.h"
#include "HlsReadGuard.h"
#include "LocalRecorder.h"
#include "PacketQueue.h"
#include "PlayerEvents.h"
#include "RtspRelay.h"
#include "StreamGuard.h"

struct AVFormatContext;
struct AVPacket;
struct AVCodecContext;
struct AVCodecParserContext;
struct AVCodecParameters;
struct AVFrame;
class ZROpenSDK_VideoSink;

namespace zrsdk {

struct PlayRequest {
    int iType = 0;       // 0 live RTSP, 1 cloud HLS, 5 device record over HTTP
    std::string strUrl;  // may carry credentials: never logged as it is
    // Live plays: the URL is made on the play's thread once the RTSP port is known.
    std::string strSerial;
    int iChannel = 0;
    int iStreamType = 0;
    std::string strKey;
    std::string strHeaders;    // HTTP request headers ("Name: value\r\n"...)
    double dStartSeconds = 0;  // record plays: where to start
    // Plays by time: where the record ends, seconds from its start (0: at the end of the file).
    // Nothing after it is shown; the end is reported as the last position.
    double dEndSeconds = 0;
};

class MediaPlaySession : public std::enable_shared_from_this<MediaPlaySession> {
public:
    MediaPlaySession(int playId, ZROpenSDK_VideoSink* sink, std::shared_ptr<PlayerEvents> events);
    ~MediaPlaySession();
    MediaPlaySession(const MediaPlaySession&) = delete;
    MediaPlaySession& operator=(const MediaPlaySession&) = delete;

    void Start(const PlayRequest& request);
    // Ends the play: the threads are told to stop and finish in the background, recording ends.
    void Stop();

    int Pause();
    int Resume();
    int Seek(long seconds);  // record plays: seconds from the record's start
    int SetSpeed(float speed);
    int SetAudio(bool on);
    // 0, -1 (no picture or stream yet, already recording), or the file's failure
    // (kCaptureNoSpace, kCaptureFileFailed), logged once with its reason.
    int Snapshot(const std::string& path);
    int StartRecord(const std::string& path);
    int StopRecord();

private:
    void DemuxLoop();
    void DecodeLoop();
    bool OpenInput(AVFormatContext** input);
    bool OpenDecoders(AVFormatContext* input);
    void DeliverVideo(AVFrame* frame);
    bool WaitUntilDue(double positionSeconds, int generation);
    // A video packet at or after the end of a play by time.
    bool PastEnd(AVFormatContext* input, const AVPacket* packet) const;
    void ReportFailure(int averror);
    // Ends the play as a broken stream: logs why, reports the failure.
    void ReportBroken(const std::string& why);
    // Why the input's reads were refused (the interrupt's reason, else the HLS guard's).
    std::string BrokenWhy() const;
    // Live video: the parser's whole pictures out of the packet's fragments, each handed to the
    // recorder and the queue; false (nothing more to do) when the stream proved broken.
    bool PushAssembled(AVPacket* packet);
    // Hands a video packet to the recorder and the queue (takes it).
    void PushVideo(AVPacket* packet);
    void FlushBytes(bool force);
    bool Live() const { return m_request.iType == 0; }
    static int Interrupt(void* opaque);
    // Calls the listener through the gate.
    template <typename F>
    void Emit(F&& call) {
        m_gate.Pass([&] { m_pEvents->Deliver(m_bStop, call); });
    }

    const int m_iPlayId;
    ZROpenSDK_VideoSink* const m_pSink;
    const std::shared_ptr<PlayerEvents> m_pEvents;
    PlayRequest m_request;

    std::atomic<bool> m_bStop{false};
    DeliveryGate m_gate;  // every listener call and picture of the play passes it
    std::thread m_demuxThread;
    std::thread m_decodeThread;
    std::unique_ptr<PacketQueue> m_pQueue;

    // Set by the demux thread before its first push; read by the decode thread after a pop.
    AVCodecContext* m_pVideoDecoder = nullptr;
    AVCodecContext* m_pAudioDecoder = nullptr;
    int m_iVideoStream = -1;
    int m_iAudioStream = -1;
    double m_dVideoTimeBase = 0;
    double m_dAudioTimeBase = 0;
    double m_dStartTime = 0;  // the input's start, in seconds

    // Control (pause, speed, seek), guarded by m_controlMutex.
    std::mutex m_controlMutex;
    std::condition_variable m_controlCv;
    bool m_bPaused = false;
    float m_fSpeed = 1.0f;
    double m_dSeekTarget = -1;  // pending seek, seconds from the record's start
    bool m_bReanchor = true;
    std::chrono::steady_clock::time_point m_anchorTime;
    double m_dAnchorPosition = 0;
    bool m_bAudioOn = false;

    // The current picture for snapshots.
    std::mutex m_frameMutex;
    AVFrame* m_pLastFrame = nullptr;

    // Local recording (fed by the demux thread).
    LocalRecorder m_recorder;
    std::mutex m_streamInfoMutex;
    AVCodecParameters* m_pVideoPar = nullptr;
    int m_iVideoTbNum = 0;
    int m_iVideoTbDen = 0;

    // Decode thread state.
    FrameScaler m_scaler;  // the decode thread's
    int m_iLastWidth = 0;
    int m_iLastHeight = 0;
    bool m_bBegan = false;
    int m_iLastReportedSecond = -1;

    // Demux thread state.
    std::unique_ptr<StreamGuard> m_pGuard;  // made by Start; PictureShown from the decode thread
    // A cloud record's HLS input: what its streams read, counted as they read it.
    std::unique_ptr<HlsReadGuard> m_pHls;
    // A live input: its RTSP connection (which counts what was read since the last packet).
    std::unique_ptr<RtspRelay> m_pRelay;
    // Live video: the demuxer hands fragments and this parser makes whole pictures of them, so
    // that a picture being assembled is bounded (StreamGuard::kMaxUnitBytes); it parses with a
    // codec context of its own (the decoder's belongs to the decode thread).
    AVCodecParserContext* m_pParser = nullptr;
    AVCodecContext* m_pParserContext = nullptr;
    int64_t m_llUnitBytes = 0;  // fed to the parser since its last whole picture
    std::string m_strBroken;     // why the interrupt ended the read, when it did
    int64_t m_llPendingBytes = 0;
    std::chrono::steady_clock::time_point m_lastBytesReport;
};

}  // namespace zrsdk
