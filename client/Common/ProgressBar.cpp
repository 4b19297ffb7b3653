/*
 * Keeps begin, end and position in seconds and converts between them, pixels and texts. SetRange
 * makes the bar valid and Reset makes it show placeholders; in between, SetPosition follows the
 * player. Dragging moves the position locally, while the step methods only emit the wanted place
 * and leave the position to the owner.
 */
#include "Common/ProgressBar.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <cstdint>

#include "Common/QCommon.h"

namespace {

const QString kNoTime = QStringLiteral("--:--:--");

}  // namespace

QString ProgressBar::TimeText(int iValue, bool bAbsolute)
{
    if (bAbsolute)
        return QDateTime::fromTime_t(static_cast<uint>(iValue)).toString(QStringLiteral("HH:mm:ss"));
    return QCommon::FormatSeconds(iValue);
}

int ProgressBar::FillWidth(int iBegin, int iEnd, int iPosition, int iTrackWidth)
{
    if (iBegin >= iEnd)
        return 0;
    // Clamped, then computed in 64 bits so the product cannot overflow. For 1000 to 1100, position
    // 1025 and a track of 440 pixels, the fill is 25 * 440 / 100 = 110.
    const int64_t p = qBound(iBegin, iPosition, iEnd);
    return static_cast<int>((p - iBegin) * iTrackWidth / (int64_t(iEnd) - iBegin));
}

int ProgressBar::PositionFromX(int iX, int iWidth, int iBegin, int iEnd)
{
    // The inverse of FillWidth: on a bar 600 wide with range 0 to 3600, x 300 lies 220 pixels into
    // the 440 pixel track and gives 1800.
    return static_cast<int>(iBegin + int64_t(iX - kMargin) * (int64_t(iEnd) - iBegin) / (iWidth - 2 * kMargin));
}

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {}

void ProgressBar::SetRange(int iBegin, int iEnd, bool bAbsolute)
{
    m_iBegin = iBegin;
    m_iPosition = iBegin;
    m_iEnd = iEnd;
    m_bAbsolute = bAbsolute;
    m_bValid = true;
    update();
}

void ProgressBar::SetPosition(int iValue)
{
    // Player updates would pull the position away from under the pointer during a drag.
    if (m_bDragging)
        return;
    if (m_bAbsolute) {
        m_iPosition = iValue;
    } else {
        // Multiplied first: a hundred-thousandth of the range is rarely exact in a float.
        const float position = static_cast<float>(m_iEnd - m_iBegin) * static_cast<float>(iValue) / 100000.0f;
        // For a range of 0 to 3600, a value of 50000 gives 1800.
        m_iPosition = static_cast<int>(position);
    }
    update();
}

void ProgressBar::Reset()
{
    // Only validity is dropped; the old numbers stay readable through the getters until the next
    // SetRange.
    m_bValid = false;
    update();
}

void ProgressBar::StepBackward()
{
    int v = 0;
    if (m_bAbsolute) {
        // An offset from begin, as absolute seeks are: begin 1000 and position 1003 give -2, which
        // is raised to 0.
        v = m_iPosition - m_iBegin - kStepSeconds;
        if (v < 0)
            v = 0;
    } else {
        v = m_iPosition - kStepSeconds;
        if (v <= m_iBegin)
            v = m_iBegin;
    }
    Q_EMIT SignalSeek(v);
}

void ProgressBar::StepForward()
{
    int v = 0;
    if (m_bAbsolute) {
        v = m_iPosition - m_iBegin + kStepSeconds;
        // The target stays one second short of the end: in a range of 100 seconds, an offset of 98
        // plus 5 becomes 99.
        if (v >= m_iEnd - m_iBegin)
            v = m_iEnd - m_iBegin - 1;
    } else {
        v = m_iPosition + kStepSeconds;
        if (v >= m_iEnd)
            v = m_iEnd - 1;
    }
    Q_EMIT SignalSeek(v);
}

QString ProgressBar::LeftText() const
{
    return m_bValid ? TimeText(m_iPosition, m_bAbsolute) : kNoTime;
}

QString ProgressBar::RightText() const
{
    return m_bValid ? TimeText(m_iEnd, m_bAbsolute) : kNoTime;
}

void ProgressBar::mousePressEvent(QMouseEvent* event)
{
    // The band that accepts a press spans y 8 to 31, taller than the drawn track, which makes it
    // easier to hit. The press itself does not move the position.
    if (!m_bSeekEnabled || !QRect(kMargin, 8, width() - 2 * kMargin, 24).contains(event->pos()))
        return;
    m_bDragging = true;
    update();
}

void ProgressBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bSeekEnabled || !m_bDragging)
        return;
    const int x = event->pos().x();
    if (x < kMargin)
        m_iPosition = m_iBegin;
    else if (x > width() - kMargin - 1)
        m_iPosition = m_iEnd;
    else
        m_iPosition = PositionFromX(x, width(), m_iBegin, m_iEnd);
    // Relative mode seeks continuously during the drag; absolute mode waits for the release.
    if (!m_bAbsolute)
        Q_EMIT SignalSeek(m_iPosition);
    update();
}

void ProgressBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_bSeekEnabled)
        return;
    const int x = event->pos().x();
    // Past either end the position stays as the last move left it, at begin or end.
    if (InTrackX(x))
        m_iPosition = PositionFromX(x, width(), m_iBegin, m_iEnd);
    if (m_bAbsolute) {
        if (m_iPosition >= m_iBegin)
            Q_EMIT SignalSeek(m_iPosition - m_iBegin);
    } else {
        Q_EMIT SignalSeek(m_iPosition);
    }
    update();
    // Cleared after the signal, so a SetPosition call made directly from a connected slot is still
    // ignored.
    m_bDragging = false;
}

void ProgressBar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const QRect track = TrackRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(214, 214, 214));
    painter.drawRoundedRect(track, 3, 3, Qt::AbsoluteSize);
    painter.setPen(QColor(68, 68, 68));
    const QTextOption left(Qt::AlignLeft | Qt::AlignVCenter);
    const QTextOption right(Qt::AlignRight | Qt::AlignVCenter);
    const QRectF leftRect(10, 10, 60, 20);
    const QRectF rightRect(width() - 70, 10, 60, 20);
    painter.drawText(leftRect, LeftText(), left);
    painter.drawText(rightRect, RightText(), right);
    if (!m_bValid)
        return;
    const int fill = FillWidth(m_iBegin, m_iEnd, m_iPosition, track.width());
    if (m_iBegin < m_iEnd) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(37, 239, 170));
        painter.drawRoundedRect(QRect(kMargin, 18, fill, 6), 3, 3, Qt::AbsoluteSize);
    }
}
