/*
 * Carries pictures from the player threads to the widget's paint, and the surface size and source
 * region the other way. OnFrame fills the spare buffer under the write lock, swaps it in under the
 * frame lock and asks for a repaint; PaintFrame draws the newest buffer under that same frame
 * lock. The frame lock may be taken inside the write lock, not the reverse, and the region lock is
 * held on its own. Size and flags are atomics and need no lock.
 */
#include "VideoWindow/VideoSinkSurface.h"

#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <utility>

#include "VideoWindow/RepaintPacer.h"

VideoSinkSurface::VideoSinkSurface(QWidget* pWidget) : m_pWidget(pWidget) {}

VideoSinkSurface::~VideoSinkSurface()
{
    // Request hands the pacer a bare widget pointer, so the pacer is told to forget it before the
    // surface goes.
    if (RepaintPacer* pacer = m_pPacer.load())
        pacer->Forget(m_pWidget);
}

void VideoSinkSurface::SetRepaintPacer(RepaintPacer* pPacer)
{
    if (RepaintPacer* old = m_pPacer.exchange(pPacer))
        old->Forget(m_pWidget);
}

void VideoSinkSurface::GetFrameSize(int* piWidth, int* piHeight)
{
    if (piWidth)
        *piWidth = m_iWidth.load(std::memory_order_relaxed);
    if (piHeight)
        *piHeight = m_iHeight.load(std::memory_order_relaxed);
}

bool VideoSinkSurface::GetSourceRegion(double* pdX, double* pdY, double* pdWidth, double* pdHeight)
{
    std::lock_guard<std::mutex> lock(m_regionLock);
    // On false the outputs stay untouched, so the caller must not read them.
    if (!m_bRegion)
        return false;
    if (pdX)
        *pdX = m_rcRegion.x();
    if (pdY)
        *pdY = m_rcRegion.y();
    if (pdWidth)
        *pdWidth = m_rcRegion.width();
    if (pdHeight)
        *pdHeight = m_rcRegion.height();
    return true;
}

void VideoSinkSurface::SetSourceRegion(const QRectF& rcRegion)
{
    const QRectF whole(0, 0, 1, 1);
    const bool finite = std::isfinite(rcRegion.x()) && std::isfinite(rcRegion.y()) &&
                        std::isfinite(rcRegion.width()) && std::isfinite(rcRegion.height());
    // normalized() turns a negative width or height into the same area with positive sides. A
    // region from x = 0.5 with width 1.0 is cut to 0.5..1.0; one that covers everything clips to
    // the whole and counts as no region.
    const QRectF clipped = finite ? rcRegion.normalized().intersected(whole) : QRectF();
    const bool partial = !clipped.isEmpty() && clipped != whole;
    {
        std::lock_guard<std::mutex> lock(m_regionLock);
        m_bRegion = partial;
        m_rcRegion = partial ? clipped : whole;
    }
    m_pWidget->update();
}

QRectF VideoSinkSurface::SourceRegion() const
{
    std::lock_guard<std::mutex> lock(m_regionLock);
    return m_rcRegion;
}

QRectF VideoSinkSurface::NormalisedRegion(const QRect& rcPixels, const QSize& picture)
{
    // Keeps the divisions below from dividing by zero. In a 1920 x 1080 picture, 480 x 270 pixels
    // at (960, 540) become 0.25 x 0.25 at (0.5, 0.5).
    if (picture.width() <= 0 || picture.height() <= 0)
        return QRectF(0, 0, 1, 1);
    const double w = picture.width();
    const double h = picture.height();
    return QRectF(rcPixels.x() / w, rcPixels.y() / h, rcPixels.width() / w, rcPixels.height() / h);
}

void VideoSinkSurface::OnFrame(const uint8_t* rgb, int iWidth, int iHeight, int iStride)
{
    // A negative stride is dropped here too, before the casts to size_t below. A picture 1920
    // pixels wide needs a stride of at least 7680 bytes.
    if (!rgb || iWidth <= 0 || iHeight <= 0 || iWidth > kMaxSide || iHeight > kMaxSide || iStride / 4 < iWidth)
        return;
    std::lock_guard<std::mutex> writer(m_writeLock);
    const size_t rowBytes = static_cast<size_t>(iWidth) * 4;
    // Only the spare is resized, so a paint can go on reading the newest picture. At a steady
    // picture size the vectors keep their memory.
    m_spare.bytes.resize(rowBytes * static_cast<size_t>(iHeight));
    // Row padding is not kept: 100 pixels with a stride of 512 are stored as 400 bytes a row, and
    // the new stride is noted below.
    if (static_cast<size_t>(iStride) == rowBytes) {
        std::memcpy(m_spare.bytes.data(), rgb, m_spare.bytes.size());
    } else {
        for (int y = 0; y < iHeight; ++y)
            std::memcpy(m_spare.bytes.data() + rowBytes * static_cast<size_t>(y),
                        rgb + static_cast<size_t>(iStride) * static_cast<size_t>(y), rowBytes);
    }
    m_spare.iWidth = iWidth;
    m_spare.iHeight = iHeight;
    m_spare.iStride = static_cast<int>(rowBytes);
    {
        std::lock_guard<std::mutex> lock(m_frameLock);
        // Exchanges the vectors' storage, not the pixels, and leaves the former newest buffer as
        // the next spare.
        std::swap(m_newest, m_spare);
        m_bHasFrame = true;
    }
    m_iReceived.fetch_add(1, std::memory_order_relaxed);
    // With the own look on PaintFrame would draw nothing; SetOwnLook asks for the repaint itself
    // when it switches.
    if (!m_bOwnLook.load(std::memory_order_relaxed))
        RequestRepaint();
}

void VideoSinkSurface::RequestRepaint()
{
    // Of several threads only the one that finds false goes on, so three pictures before a paint
    // make one request. The flag is cleared only in PaintFrame, so the widget's paint must call it
    // or requests stop.
    if (m_bRepaintPending.exchange(true, std::memory_order_acq_rel))
        return;
    QWidget* widget = m_pWidget;
    if (RepaintPacer* pacer = m_pPacer.load()) {
        pacer->Request(widget);
        return;
    }
    // Posted to the widget: a widget deleted before the call takes its posted calls with it.
    QMetaObject::invokeMethod(
        widget, [widget] { widget->update(); }, Qt::QueuedConnection);
}

void VideoSinkSurface::SetFrameSize(const QSize& size)
{
    // A default QSize is -1 x -1 and is stored as 0 x 0.
    m_iWidth.store(qMax(0, size.width()), std::memory_order_relaxed);
    m_iHeight.store(qMax(0, size.height()), std::memory_order_relaxed);
}

void VideoSinkSurface::SetOwnLook(bool bOwnLook)
{
    if (bOwnLook) {
        {
            // Dropped before the switch is seen, so no paint can pick up the old picture.
            std::lock_guard<std::mutex> lock(m_frameLock);
            m_bHasFrame = false;
        }
        // The next stream starts with its whole picture.
        std::lock_guard<std::mutex> lock(m_regionLock);
        m_bRegion = false;
        m_rcRegion = QRectF(0, 0, 1, 1);
    }
    m_bOwnLook.store(bOwnLook, std::memory_order_relaxed);
    m_pWidget->update();
}

bool VideoSinkSurface::HasFrame()
{
    std::lock_guard<std::mutex> lock(m_frameLock);
    return m_bHasFrame;
}

bool VideoSinkSurface::PaintFrame(QPainter& painter, const QRect& target)
{
    // Cleared before the picture is read, so one that arrives during this paint can ask for
    // another; cleared at the end, that request would be lost.
    m_bRepaintPending.store(false, std::memory_order_release);
    if (m_bOwnLook.load(std::memory_order_relaxed))
        return false;
    // Held through the drawing, so a producer's swap waits and cannot recycle the buffer being
    // drawn.
    std::lock_guard<std::mutex> lock(m_frameLock);
    if (!m_bHasFrame)
        return false;
    // Wraps the buffer without copying; it stays untouched while the lock is held.
    const QImage image(m_newest.bytes.data(), m_newest.iWidth, m_newest.iHeight, m_newest.iStride,
                       QImage::Format_RGB32);
    if (image.size() == target.size()) {
        painter.drawImage(target.topLeft(), image);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, image);
    }
    ++m_iPainted;
    return true;
}
