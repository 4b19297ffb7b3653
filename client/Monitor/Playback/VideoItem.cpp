/*
 * Paints one record tile in layers and keeps the small state those layers depend on: hover, button
 * look, download state and byte counts. Setters store a value and mostly schedule a repaint, and
 * the paint method works out the whole picture anew from the members, the item's data roles and
 * the image loader. Presses arrive from outside as a point and either ask for playback or toggle
 * the selection. A failure's cause has to be set after the failed state, because setting a state
 * clears it.
 */
#include "Monitor/Playback/VideoItem.h"

#include <QFont>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QPixmap>

#include "Common/QCommon.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/Playback/CloudRecordImageLoader.h"

namespace {
const int kPlayButton = 30;

// A centred text in its place on the tile; one that does not fit there widens to the tile's
// width (less 5 pixels a side) and wraps onto two lines above the time strip, so that no word
// is cut off.
void DrawCentred(QPainter* painter, const QRectF& place, const QSizeF& tile, const QString& text)
{
    if (painter->fontMetrics().horizontalAdvance(text) <= place.width()) {
        painter->drawText(place, Qt::AlignCenter, text);
        return;
    }
    // Doubles the height around the same centre, then lifts the box if it would reach the strip.
    // On a tile 130 high, a place from 82 to 102 becomes 72 to 112; the strip starts at 107, so
    // the box moves to 67 to 107.
    QRectF wide(5, place.top() - place.height() / 2, tile.width() - 10, place.height() * 2);
    const qreal stripTop = tile.height() - 23;
    if (wide.bottom() > stripTop)
        wide.moveBottom(stripTop);
    painter->drawText(wide, Qt::AlignCenter | Qt::TextWordWrap, text);
}
const QColor kCover(0, 0, 0, 100);

// Saving and restoring matters: without it the missing pen would stay set and later texts would
// not show.
void PaintCover(QPainter* painter, const QRectF& rect)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(kCover);
    painter->drawRoundedRect(rect, 6, 6);
    painter->restore();
}
}  // namespace

VideoItem::VideoItem(int width, int height) : m_iWidth(width), m_iHeight(height)
{
    // Without this flag setSelected does nothing, so PressAt could not toggle the tile. The hover
    // handlers likewise depend on hover events being accepted below.
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    m_rcPlayBtn = QRectF((m_iWidth - kPlayButton) / 2, (m_iHeight - kPlayButton) / 2, kPlayButton, kPlayButton);
}

VideoItem::~VideoItem() = default;

QRectF VideoItem::boundingRect() const
{
    return QRectF(0, 0, m_iWidth, m_iHeight);
}

// Replaces the record's description only; download state and byte counts stay as they were. The
// key is also stored as item data, so it can be read through the plain QGraphicsItem interface.
void VideoItem::SetInfo(const RecordItemInfo_t& info)
{
    m_strKey = info.strKey;
    m_strStartTime = info.strStartTime;
    m_iDuration = info.iDuration;
    m_strDuration = QCommon::FormatDuration(m_iDuration);
    m_rcPlayBtn = QRectF((m_iWidth - kPlayButton) / 2, (m_iHeight - kPlayButton) / 2, kPlayButton, kPlayButton);
    setData(kKeyRole, m_strKey);
    update();
}

// The expected size is kept, so it may be set before or after the state.
void VideoItem::SetDownloadState(int state)
{
    m_iDownloadState = state;
    m_llReceived = 0;
    if (!m_strFailureCause.isEmpty()) {
        m_strFailureCause.clear();
        setToolTip(QString());
    }
    update();
}

void VideoItem::SetFailureCause(const QString& cause)
{
    m_strFailureCause = cause;
    setToolTip(cause);
    update();
}

void VideoItem::SetDownloadSize(int64_t bytes)
{
    m_llExpected = bytes;
}

// Takes the size of the newly arrived piece, not the running total.
void VideoItem::AddDownloadedBytes(int64_t bytes)
{
    m_llReceived += bytes;
    update();
}

void VideoItem::PressAt(const QPointF& point)
{
    // The button's area counts even while the button is not drawn. The pressed look is set before
    // the signal, so a slot already sees it, and it stays until ResetPlayButton or the next hover
    // event.
    if (m_rcPlayBtn.contains(point)) {
        m_iLook = kPressed;
        update();
        emit SignalBtnPlaybackClicked(m_strKey);
        return;
    }
    setSelected(!isSelected());
}

void VideoItem::ResetPlayButton()
{
    m_iLook = kNormal;
    update();
}

// The base handler would ignore the event and let it go on to items beneath; this empty one ends
// it at the tile.
void VideoItem::contextMenuEvent(QGraphicsSceneContextMenuEvent*) {}

void VideoItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverMoveEvent(event);
    m_bHovering = true;
    // Also replaces a pressed look, so moving over the button after a press shows it as hovered
    // again.
    m_iLook = m_rcPlayBtn.contains(event->pos()) ? kHovered : kNormal;
    update();
}

void VideoItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverLeaveEvent(event);
    m_bHovering = false;
    m_iLook = kNormal;
    update();
}

int VideoItem::StripWidth(int durationSeconds)
{
    if (durationSeconds < 60)
        return 117;
    if (durationSeconds < 3600)
        return 145;
    return 173;
}

VideoItem::Progress VideoItem::DownloadProgress(int64_t received, int64_t expected, int barWidth)
{
    Progress progress;
    if (expected <= 0) {
        // No size to divide by: how much has arrived.
        progress.text = QStringLiteral("%1 MB").arg(static_cast<double>(received) / (1024.0 * 1024.0), 0, 'f', 1);
        return progress;
    }
    // With 50 of 200 bytes and a bar of 115, the ratio is 0.25: fill 28 and "25%". If more arrives
    // than expected, such as 210 of 200, the bar is full and the text stays at "99%"; exactly 200
    // gives "100%".
    const double ratio = static_cast<double>(received) / static_cast<double>(expected);
    const int64_t percent = static_cast<int64_t>(ratio * 100);
    progress.fillWidth = percent > 100 ? barWidth : static_cast<int>(barWidth * ratio);
    progress.text = QStringLiteral("%1%").arg(percent > 100 ? 99 : percent);
    return progress;
}

// The steps run from back to front, so their order decides what covers what. Text relies on the
// font and pen set in step 2, which is why steps that change the pen save and restore the painter.
void VideoItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF tile(0, 0, m_iWidth, m_iHeight);
    CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();

    // 1. Thumbnail.
    // The loader keeps the full picture and one at the tile's size, made off the GUI thread.
    const QPixmap thumb = QPixmap::fromImage(loader->GetTileImage(data(kUrlRole).toString()))
                              .scaled(m_iWidth, m_iHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QPixmap rounded = QCommon::Instance()->GetRoundedPixmap(thumb, 7, 7);
    // Without a picture the other layers are still painted.
    if (!rounded.isNull())
        painter->drawPixmap(tile.toRect(), rounded);

    // 2. Time strip; its font and white pen serve every later text.
    const int stripY = m_iHeight - 23;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 100));
    painter->drawRoundedRect(QRectF(3, stripY, StripWidth(m_iDuration), 20), 6, 6);
    painter->restore();
    QFont font(theClientApp.m_strFontFamily);
    font.setPointSize(10);
    painter->setFont(font);
    painter->setPen(QColor(QStringLiteral("#ffffffff")));
    painter->drawText(QRectF(10, stripY, 170, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("%1 | %2").arg(m_strStartTime, m_strDuration));

    // 3. Lock, or the play button on hover.
    const bool locked = data(kLockedRole).toBool();
    // A locked tile is covered even without hover, and its lock takes the play button's rectangle,
    // so a press on it is handled by PressAt as a play press.
    if (locked) {
        PaintCover(painter, tile);
        painter->drawImage(m_rcPlayBtn, loader->GetLockImage(m_iLook));
    } else if (m_bHovering) {
        PaintCover(painter, tile);
        painter->drawImage(m_rcPlayBtn, loader->GetReplayImage(m_iLook));
    }

    // 4. Download progress.
    if (m_iDownloadState == kDownloading || m_iDownloadState == kQueued)
        PaintCover(painter, tile);
    const int middle = (m_iHeight - 20) / 2;
    if (m_iDownloadState == kDownloading) {
        // The 85 pixels left over are 30 before the bar, 5 after it and 50 for the progress text.
        const int barWidth = m_iWidth - 85;
        const QRectF bar(30, middle, barWidth, 5);
        const QPointF textAt(bar.right() + 5, bar.top() + 6);
        const Progress progress = DownloadProgress(m_llReceived, m_llExpected, barWidth);
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 76));
        painter->drawRoundedRect(bar, 2, 2);
        // Zero both at the very start and when the expected size is unknown; then only the pale
        // track and the text appear.
        if (progress.fillWidth > 0) {
            painter->setBrush(QColor(37, 239, 170, 255));
            painter->drawRoundedRect(QRectF(bar.left(), bar.top(), progress.fillWidth, bar.height()), 2, 2);
        }
        painter->restore();
        painter->drawText(textAt, progress.text);
    } else if (m_iDownloadState == kQueued) {
        DrawCentred(painter, QRectF(30, middle, m_iWidth - 60, 20), tile.size(), tr("Waiting to download......"));
    }

    // 5. Failures.
    if (m_iDownloadState == kFailed) {
        // With a cause the heading moves up (its two lines, when it wraps, included) for the
        // cause's one line under it, cut to the tile (the whole cause is the tile's tool tip).
        const bool cause = !m_strFailureCause.isEmpty();
        // On a tile 130 high, middle is 55. With a cause the heading's place starts at 41 and,
        // when wrapped, spans 31 to 71, exactly where the cause's line begins.
        DrawCentred(painter, QRectF(30, cause ? middle - 14 : middle, m_iWidth - 60, 20), tile.size(),
                    tr("Failed to download cloud record"));
        if (cause) {
            const QRectF line(5, middle + 16, m_iWidth - 10, 20);
            painter->drawText(line, Qt::AlignCenter,
                              painter->fontMetrics().elidedText(m_strFailureCause, Qt::ElideRight,
                                                                static_cast<int>(line.width())));
        }
    } else if (m_iDownloadState == kKeyRefused || (m_iDownloadState == kLockedNotStarted && locked)) {
        // Placed under the lock so both remain visible. For a download that was not started, the
        // text disappears once the locked role is cleared; a refused key shows it either way.
        DrawCentred(painter, QRectF(5, static_cast<int>(m_rcPlayBtn.bottom() + 2), m_iWidth - 10, 20), tile.size(),
                    tr("Failed to download,please first click to unlock"));
    }

    // 6. Selection, above everything.
    if (isSelected()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(QColor(QStringLiteral("#1146ff")), 2));
        painter->setBrush(Qt::NoBrush);
        // The inset of 1 leaves room for the outer half of the 2-pixel pen, so the frame stays
        // inside boundingRect.
        painter->drawRoundedRect(QRectF(1, 1, m_iWidth - 2, m_iHeight - 2), 6, 6);
        painter->drawImage(QRectF(8, 8, 16, 16), loader->GetSelectImage());
        painter->restore();
    }
}
