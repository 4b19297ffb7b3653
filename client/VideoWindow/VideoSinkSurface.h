#pragma once
// VideoSinkSurface: the part of a render surface that the media SDK talks to. The "window
// handle" the program hands to the video player is this object (Handle()); the player's decode
// thread asks it for the picture size (GetFrameSize) and gives it each new picture (OnFrame).
//
// One newest-frame slot, two reused buffers: OnFrame copies the picture into the spare buffer,
// swaps it in as the newest under a short lock and asks the widget for one repaint, only when
// no repaint is pending (the flag is cleared by the widget's paint). Nothing queues frames or
// events: a slow GUI thread sees the newest picture and fewer paints, never a backlog. Surfaces
// that paint side by side (the grid's cells) share a RepaintPacer, which hands their requests
// over in batches; a surface without one posts its own request.
//
// The widget's own look ("updates enabled", the state after construction): paints show the
// widget's own look instead of video, and switching it on drops the kept picture, so the
// picture of an earlier stream never comes back. Pictures that arrive while the own look is on
// are kept and shown as soon as it is switched off.
//
// Digital zoom: SetSourceRegion names the part of the picture to show, as fractions of the
// picture's size; the player crops each picture to it before scaling it to the surface. The
// region belongs to the stream: switching the own look on (the stream ended) shows the whole
// picture again.
//
// Lifetime: a player must be destroyed (IVideoPlayer::DestoryPlayer, or its replacement by
// CreatePlayer) before the surface it draws into; the surface never outlives that rule's check.
//
// Threads: GetFrameSize and OnFrame on any player thread (several at once are serialised);
// every other operation on the GUI thread.
#include <QRect>
#include <QRectF>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "ZROpenSDK_VideoSink.h"

class QPainter;
class QWidget;
class RepaintPacer;

class VideoSinkSurface : public ZROpenSDK_VideoSink {
public:
    // Largest picture side accepted from a player; larger pictures are dropped.
    static constexpr int kMaxSide = 16384;

    // `pWidget` paints the surface; repaint requests are posted to it.
    explicit VideoSinkSurface(QWidget* pWidget);
    ~VideoSinkSurface() override;
    VideoSinkSurface(const VideoSinkSurface&) = delete;
    VideoSinkSurface& operator=(const VideoSinkSurface&) = delete;

    // ---- Player threads ----
    // The surface's size as last set by SetFrameSize (0 x 0 before).
    void GetFrameSize(int* piWidth, int* piHeight) override;
    // Copies the picture into the spare buffer and makes it the newest. A null picture, a size
    // outside 1..kMaxSide or a stride below width * 4 is dropped.
    void OnFrame(const uint8_t* rgb, int iWidth, int iHeight, int iStride) override;
    // The region set by SetSourceRegion; false while the whole picture is shown.
    bool GetSourceRegion(double* pdX, double* pdY, double* pdWidth, double* pdHeight) override;

    // ---- GUI thread ----
    // The pointer handed to the video player as its window handle.
    void* Handle() { return static_cast<ZROpenSDK_VideoSink*>(this); }
    // Repaint requests go through `pPacer` from now on (null: posted one by one, as after
    // construction). Set before a player draws into the surface; the pacer outlives it.
    void SetRepaintPacer(RepaintPacer* pPacer);
    // The widget's size, answered to the players from now on (call it from resizeEvent).
    void SetFrameSize(const QSize& size);
    // On: paint the own look and drop the kept picture. Off: paint the newest picture (a
    // repaint is requested at once).
    void SetOwnLook(bool bOwnLook);
    // The part of the picture to show, as fractions of its width and height (0,0 1x1 the whole
    // picture). A region that is empty, not finite or covers the whole picture shows all of it;
    // anything else is clipped to the picture. A repaint is requested.
    void SetSourceRegion(const QRectF& rcRegion);
    // The region shown (QRectF(0, 0, 1, 1) for the whole picture).
    QRectF SourceRegion() const;
    // A region in picture pixels as fractions of a picture of `picture` size; the whole picture
    // for an empty picture size.
    static QRectF NormalisedRegion(const QRect& rcPixels, const QSize& picture);
    bool IsOwnLook() const { return m_bOwnLook.load(std::memory_order_relaxed); }
    // From paintEvent: clears the pending-repaint flag, then draws the newest picture into
    // `target` (1:1 when it has the target's size, else a fast scale while a resize is in
    // flight). False when nothing was drawn (own look on, or no picture yet): the caller then
    // paints its own look.
    bool PaintFrame(QPainter& painter, const QRect& target);
    // A picture is kept.
    bool HasFrame();
    // Pictures accepted since construction (any thread) and paints that drew one (GUI thread).
    uint64_t ReceivedFrames() const { return m_iReceived.load(std::memory_order_relaxed); }
    int PaintedFrames() const { return m_iPainted; }

private:
    struct Buffer {
        std::vector<uint8_t> bytes;
        int iWidth = 0;
        int iHeight = 0;
        int iStride = 0;
    };

    void RequestRepaint();

    QWidget* m_pWidget;
    std::atomic<RepaintPacer*> m_pPacer{nullptr};
    std::atomic<int> m_iWidth{0};
    std::atomic<int> m_iHeight{0};
    std::atomic<bool> m_bRepaintPending{false};
    std::atomic<bool> m_bOwnLook{true};
    std::atomic<uint64_t> m_iReceived{0};
    // Guards the source region (read by the players, set by the GUI thread).
    mutable std::mutex m_regionLock;
    QRectF m_rcRegion{0, 0, 1, 1};
    bool m_bRegion = false;
    int m_iPainted = 0;
    // Serialises producers around the spare buffer.
    std::mutex m_writeLock;
    Buffer m_spare;
    // Guards the newest picture (swapped in by producers, read by the paint).
    std::mutex m_frameLock;
    Buffer m_newest;
    bool m_bHasFrame = false;
};
