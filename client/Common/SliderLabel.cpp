/*
 * Keeps the zoom as an integer position, m_iPos, whose minimum is at the top of the track, and
 * converts it to a level that runs the other way. The mouse handlers change the position or the
 * hovered part and ask for a repaint; paintEvent draws both from that state. The stretched
 * background is composed once per resize, so painting only copies it. Hit tests and drawing share
 * the same rectangles, which keeps what is clicked and what is seen in step.
 */
#include "Common/SliderLabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "Common/TranslucentWindow.h"

SliderLabel::SliderLabel(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
    , m_pixBackground(QString::fromLatin1(kBackground))
    , m_pixHandle(QString::fromLatin1(kHandle))
    , m_pixZoomIn(QString::fromLatin1(kZoomUp))
    , m_pixZoomOut(QString::fromLatin1(kZoomDown))
{
    setFixedWidth(40);
    // Without tracking, moves arrive only while a button is held, and hovering would not show.
    setMouseTracking(true);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    TranslucentWindow::Apply(this);
    // Each picture holds four 24-pixel frames side by side: 0 is normal, 1 hovered, and 3 marks a
    // zoom button whose end of the range is reached.
    m_frames = {QRect(0, 0, 24, 24), QRect(24, 0, 24, 24), QRect(48, 0, 24, 24), QRect(72, 0, 24, 24)};
}

bool SliderLabel::SetRange(int minimum, int maximum)
{
    // An empty or reversed range would divide by zero in every level and handle position.
    if (minimum >= maximum)
        return false;
    // The position is left alone here; SetValue places it within the new range.
    m_iMin = minimum;
    m_iMax = maximum;
    return true;
}

float SliderLabel::Level() const
{
    // The top of the track is m_iMin, so the level falls as the position grows: in 0..100,
    // position 25 is level 0.75.
    return static_cast<float>(m_iMax - m_iPos) / static_cast<float>(m_iMax - m_iMin);
}

void SliderLabel::SetValue(float level)
{
    if (level > 1.0f)
        level = 1.0f;
    if (level < 0.0f)
        level = 0.0f;
    // Inverse of Level. Adding 0.5 before the cast rounds to the nearest step: in 0..100, level
    // 0.75 gives 25.5, cut to 25.
    m_iPos = m_iMin + static_cast<int>(static_cast<float>(m_iMax - m_iMin) * (1.0f - level) + 0.5f);
    update();
}

int SliderLabel::HandleCentreY() const
{
    // The track leaves 40 pixels free at each end for the buttons. Multiplying before dividing
    // keeps the integer precision: at height 280, position 25 of 0..100 gives 40 + 25 * 200 / 100
    // = 90.
    return 40 + (m_iPos - m_iMin) * (height() - 80) / (m_iMax - m_iMin);
}

QRect SliderLabel::HandleRect() const
{
    return QRect(8, HandleCentreY() - 12, 24, 24);
}

int SliderLabel::PositionAt(int y) const
{
    // Inverse of HandleCentreY: at height 280, y 90 gives 50 * 100 / 200 = 25. Callers pass only a
    // y inside the track, as nothing is clamped here.
    return m_iMin + (y - 40) * (m_iMax - m_iMin) / (height() - 80);
}

void SliderLabel::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    const int h = height();
    if (HandleRect().contains(pos)) {
        m_bPressed = true;
        // The handle reaches 12 pixels past the track's ends, so it can be pressed where no
        // position exists; such a press starts the drag without moving it.
        if (pos.y() >= 40 && pos.y() <= h - 41)
            m_iPos = PositionAt(pos.y());
        update();
    } else if (ZoomInRect().contains(pos)) {
        float level = Level() + 0.1f;
        // Repeated float steps of 0.1 may stop just short of the end; snapping makes the top
        // exactly 1.
        if (level > 0.99999f)
            level = 1.0f;
        // The signal goes out before the position changes: a slot that reads Level() still sees
        // the old value, and one that calls SetValue is overridden by the next line.
        Q_EMIT SignalPosChanged(level);
        SetValue(level);
    } else if (ZoomOutRect(h).contains(pos)) {
        float level = Level() - 0.1f;
        if (level < 0.00001f)
            level = 0.0f;
        Q_EMIT SignalPosChanged(level);
        SetValue(level);
    }
}

void SliderLabel::mouseMoveEvent(QMouseEvent* event)
{
    // A move with no button held while the handle is pressed: its release went elsewhere (a
    // dialog ran in between), so the press ends here as the release ends it.
    if (m_bPressed && event->buttons() == Qt::NoButton) {
        Q_EMIT SignalPosChanged(Level());
        // Cleared before the hover test below, so this same move is already handled as a plain
        // hover.
        m_bPressed = false;
    }
    const QPoint pos = event->pos();
    const int h = height();
    const int hoveredBefore = m_iHovered;
    const int posBefore = m_iPos;
    if (m_bPressed) {
        // During a drag the handle stays highlighted even when the pointer leaves it.
        m_iHovered = kHandlePart;
    } else {
        m_iHovered = kNone;
        if (HandleRect().contains(pos))
            m_iHovered = kHandlePart;
        if (ZoomInRect().contains(pos))
            m_iHovered = kZoomInButton;
        if (ZoomOutRect(h).contains(pos))
            m_iHovered = kZoomOutButton;
    }
    if (m_bPressed) {
        // Past either end of the track the handle is pinned to the limit, so a fast drag still
        // reaches it.
        if (pos.y() < 40)
            m_iPos = m_iMin;
        else if (pos.y() > h - 41)
            m_iPos = m_iMax;
        else
            m_iPos = PositionAt(pos.y());
    }
    // Most moves change neither the hovered part nor the handle: nothing to paint again.
    if (m_iHovered != hoveredBefore || m_iPos != posBefore)
        update();
}

void SliderLabel::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    Q_EMIT SignalPosChanged(Level());
    m_bPressed = false;
}

void SliderLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const int h = height();
    painter.drawPixmap(rect(), m_pixRendered);
    // Frame 1 when some part is hovered, otherwise frame 0; each part below uses it only if it is
    // the hovered one.
    const QRect& hoverFrame = (m_iHovered >= kZoomInButton && m_iHovered <= kZoomOutButton) ? m_frames[1] : m_frames[0];
    // At 100 pixels or less the track would be at most 20 long, shorter than the handle, so only
    // the buttons are drawn.
    if (h > 100) {
        const int yh = HandleCentreY();
        painter.setPen(QColor(188, 188, 188, 255));
        // Grey runs from the top to the handle and orange from there down, so the orange length
        // shows the level.
        painter.drawLine(19, 40, 19, yh);
        painter.setPen(QColor(249, 142, 10, 255));
        painter.drawLine(19, yh, 19, h - 40);
        painter.drawPixmap(HandleRect(), m_pixHandle, m_iHovered == kHandlePart ? hoverFrame : m_frames[0]);
    }
    const float level = Level();
    // The end-of-range frame wins over hovering, since a further click could not raise the level.
    const QRect& inFrame = level > 0.99999f ? m_frames[3] : (m_iHovered == kZoomInButton ? hoverFrame : m_frames[0]);
    painter.drawPixmap(ZoomInRect(), m_pixZoomIn, inFrame);
    const QRect& outFrame = level < 0.00001f ? m_frames[3] : (m_iHovered == kZoomOutButton ? hoverFrame : m_frames[0]);
    painter.drawPixmap(ZoomOutRect(h), m_pixZoomOut, outFrame);
}

void SliderLabel::resizeEvent(QResizeEvent* /*event*/)
{
    const int w = width();
    const int h = height();
    m_pixRendered = QPixmap(w, h);
    // A new QPixmap has undefined contents; clearing it keeps the corners see-through, and the
    // whole strip if the background did not load.
    m_pixRendered.fill(Qt::transparent);
    if (m_pixBackground.isNull())
        return;
    const int bw = m_pixBackground.width();
    const int bh = m_pixBackground.height();
    QPainter painter(&m_pixRendered);
    // The 10-pixel top and bottom slices keep their height and only the middle is stretched
    // vertically, so the rounded ends keep their shape at each height.
    painter.drawPixmap(QRect(0, 0, w, 10), m_pixBackground, QRect(0, 0, bw, 10));
    painter.drawPixmap(QRect(0, 10, w, h - 20), m_pixBackground, QRect(0, 10, bw, bh - 20));
    painter.drawPixmap(QRect(0, h - 10, w, 10), m_pixBackground, QRect(0, bh - 10, bw, 10));
}
