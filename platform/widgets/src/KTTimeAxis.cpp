/*
 * Draws a time axis and lets the mouse move its indicator and its view. m_range is the whole span,
 * m_view the part shown across the widget's width, and m_indicator a time limited to m_range. The
 * setters and input handlers change these fields and call update(); paintEvent only reads them,
 * turning times into pixels through TimeAxisScale. A left press saves the starting values and
 * picks the drag mode, moves act by that mode, and the release ends it.
 */
#include "KTGui/KTTimeAxis.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "KTGui/KTTimeAxisScale.h"

namespace KTGUI {

namespace {
const int kScaleHeight = 18;      // labels and ticks above the bars
const int kBottomMargin = 4;
const int kGrabPixels = 6;        // how near the indicator a press grabs it
const int kMinLabelSpacing = 64;  // pixels between two labelled ticks at least
const QColor kBackground(255, 255, 255);
const QColor kStrip(238, 241, 246);
const QColor kTick(192, 196, 204);
const QColor kLabel(136, 136, 136);
const QColor kIndicator(36, 84, 255);
}  // namespace

KTTimeAxis::KTTimeAxis(QWidget* parent) : QWidget(parent)
{
    // Until Init is called the axis covers the current local day, with the indicator at its
    // midnight.
    const Interval today = TimeAxisScale::LocalDay(QDate::currentDate());
    m_range = today;
    m_view = today;
    m_indicator = today.begin;
    // Moves must arrive without a pressed button too, for the cursor change over the indicator.
    setMouseTracking(true);
    setFocusPolicy(Qt::WheelFocus);
}

KTTimeAxis::~KTTimeAxis() = default;

void KTTimeAxis::Init(qint64 beginMs, qint64 endMs, bool resetView)
{
    if (endMs <= beginMs)
        return;
    const Interval range{beginMs, endMs};
    if (resetView) {
        m_view = range;
    } else {
        // A pan by 0 is called for its limiting: it fits the old view into the new range.
        m_view = TimeAxisScale::Pan(m_view, range, 0);
        if (m_view.end - m_view.begin <= 0)
            m_view = range;
    }
    m_range = range;
    // Must follow the new m_range: limited to the old one, the indicator could end up outside the
    // axis.
    m_indicator = TimeAxisScale::Clamp(m_indicator, m_range);
    update();
}

void KTTimeAxis::InsertLevelColor(int level, const QColor& color)
{
    m_colors.insert(level, color);
    update();
}

QColor KTTimeAxis::LevelColor(int level) const
{
    // A level without a colour of its own gets the indicator's blue at alpha 110, so its bars
    // still show.
    return m_colors.value(level, QColor(36, 84, 255, 110));
}

void KTTimeAxis::ClearTimeList(int level)
{
    if (level == -1)
        m_levels.clear();
    else
        m_levels.remove(level);
    update();
}

void KTTimeAxis::InsertTimeList(int level, const QList<Interval>& spans)
{
    QList<Interval>& list = m_levels[level];
    for (const Interval& span : spans) {
        // Spans are neither sorted nor merged: where two of a level overlap, the translucent
        // colour is painted twice and looks denser.
        if (span.end > span.begin)
            list.append(span);
    }
    update();
}

void KTTimeAxis::UpdatePlayIndicator(qint64 ms)
{
    // Updates during playback would otherwise pull the indicator away from the user's pointer.
    if (m_drag == Drag::Indicator)
        return;
    m_indicator = TimeAxisScale::Clamp(ms, m_range);
    update();
}

QRect KTTimeAxis::BarRect() const
{
    // At the hinted height of 50 the strip is 50 - 18 - 4 = 28 pixels high; a widget of 22 pixels
    // or less still gets 1.
    return QRect(0, kScaleHeight, width(), std::max(1, height() - kScaleHeight - kBottomMargin));
}

double KTTimeAxis::PixelOfTime(qint64 ms) const
{
    return TimeAxisScale::PixelOfTime(ms, width(), m_view);
}

qint64 KTTimeAxis::TimeAtPixel(double x) const
{
    return TimeAxisScale::TimeAtPixel(x, width(), m_view);
}

QSize KTTimeAxis::sizeHint() const
{
    return QSize(600, 50);
}

QSize KTTimeAxis::minimumSizeHint() const
{
    return QSize(100, 40);
}

bool KTTimeAxis::NearIndicator(const QPoint& pos) const
{
    // Measured in pixels, so the grab zone is equally wide at every zoom; only x counts, so the
    // line can be grabbed at any height.
    return std::abs(pos.x() - PixelOfTime(m_indicator)) <= kGrabPixels;
}

void KTTimeAxis::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    const QRect bars = BarRect();
    painter.fillRect(bars, kStrip);
    // The order decides what lies on top: ticks over the bars, the indicator over both.
    PaintBars(painter, bars);
    PaintScale(painter, bars);
    PaintIndicator(painter, bars);
}

void KTTimeAxis::PaintBars(QPainter& painter, const QRect& bars) const
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // QMap iterates by ascending key, which puts higher levels over lower ones.
    for (auto it = m_levels.constBegin(); it != m_levels.constEnd(); ++it) {
        painter.setBrush(LevelColor(it.key()));
        for (const Interval& span : it.value()) {
            if (span.end <= m_view.begin || span.begin >= m_view.end)
                continue;
            // Cuts the bar to the widget: a span from pixel -200 to 900 in a 600-pixel widget is
            // drawn from 0 to 600.
            const double left = std::max(0.0, PixelOfTime(span.begin));
            const double right = std::min<double>(width(), PixelOfTime(span.end));
            // At least one pixel, so that a short record stays visible when zoomed out.
            painter.drawRect(QRectF(left, bars.top(), std::max(1.0, right - left), bars.height()));
        }
    }
    painter.restore();
}

void KTTimeAxis::PaintScale(QPainter& painter, const QRect& bars) const
{
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const qint64 step = TimeAxisScale::TickStepMs(m_view, width(), kMinLabelSpacing);
    // A 10-minute step gives a minor tick every 2 minutes. The fallback keeps minor above 0,
    // without which the loop below would never advance.
    const qint64 minor = step / 5 > 0 ? step / 5 : step;
    // Minor ticks at the top of the bar strip, labelled ticks reach higher.
    painter.setPen(kTick);
    // Ticks are counted from the range's begin, not the view's, so they stay on the same times
    // while the view pans.
    for (qint64 t = TimeAxisScale::FirstTick(m_view, m_range.begin, minor); t <= m_view.end; t += minor) {
        const int x = static_cast<int>(std::lround(PixelOfTime(t)));
        painter.drawLine(x, bars.top(), x, bars.top() + 3);
    }
    for (qint64 t = TimeAxisScale::FirstTick(m_view, m_range.begin, step); t <= m_view.end; t += step) {
        const int x = static_cast<int>(std::lround(PixelOfTime(t)));
        painter.setPen(kTick);
        painter.drawLine(x, bars.top() - 4, x, bars.top() + 6);
        const QString text = QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm"));
        const int w = metrics.horizontalAdvance(text);
        // Centres the label on its tick but keeps it inside the widget: with a width of 600 and a
        // label of 26, a tick at 600 gives 574 instead of 587.
        const int left = std::max(0, std::min(width() - w, x - w / 2));
        painter.setPen(kLabel);
        painter.drawText(QRect(left, 0, w, kScaleHeight - 4), Qt::AlignCenter, text);
    }
    painter.restore();
}

void KTTimeAxis::PaintIndicator(QPainter& painter, const QRect& bars) const
{
    // A zoomed view may not contain the indicator, although the range does.
    if (m_indicator < m_view.begin || m_indicator > m_view.end)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The middle of a pixel column, for example 120.3 to 120.5, so the antialiased line fills one
    // column instead of blurring over two.
    const double x = std::floor(PixelOfTime(m_indicator)) + 0.5;
    painter.setPen(QPen(kIndicator, 1));
    painter.drawLine(QPointF(x, bars.top() - 2), QPointF(x, bars.bottom() + 1));
    // The handle: a small downward triangle above the strip.
    QPainterPath handle;
    handle.moveTo(x - 5, bars.top() - 8);
    handle.lineTo(x + 5, bars.top() - 8);
    handle.lineTo(x, bars.top() - 2);
    handle.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kIndicator);
    painter.drawPath(handle);
    // The indicator's time in a small label beside the line, inside the strip.
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const QString text = QDateTime::fromMSecsSinceEpoch(m_indicator).toString(QStringLiteral("HH:mm:ss"));
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(text) + 8;
    const int h = std::min(bars.height() - 2, metrics.height() + 2);
    double left = x + 4;
    // Without room on the right the label moves to the left: in a 600-pixel widget, x = 580.5 and
    // w = 50 would end at 634.5, so it starts at 526.5.
    if (left + w > width())
        left = x - 4 - w;
    const QRectF box(left, bars.top() + (bars.height() - h) / 2.0, w, h);
    painter.setBrush(QColor(36, 84, 255, 220));
    painter.drawRoundedRect(box, 2, 2);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

void KTTimeAxis::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragStartX = event->pos().x();
    m_dragStartIndicator = m_indicator;
    m_dragStartView = m_view;
    m_drag = NearIndicator(event->pos()) ? Drag::Indicator : Drag::View;
    event->accept();
}

void KTTimeAxis::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag == Drag::Indicator) {
        // The pointer can leave the widget during a drag, and the time there may lie outside the
        // range.
        m_indicator = TimeAxisScale::Clamp(TimeAtPixel(event->pos().x()), m_range);
        update();
    } else if (m_drag == Drag::View) {
        // Both pixels are read in the view saved at the press, so rounding does not add up from
        // move to move. Dragging right gives a negative delta and shows earlier times: 100 pixels
        // in a 600-pixel view of 6 hours is -1 hour.
        const qint64 delta = TimeAxisScale::TimeAtPixel(m_dragStartX, width(), m_dragStartView) -
                             TimeAxisScale::TimeAtPixel(event->pos().x(), width(), m_dragStartView);
        m_view = TimeAxisScale::Pan(m_dragStartView, m_range, delta);
        update();
    } else {
        setCursor(NearIndicator(event->pos()) ? Qt::SizeHorCursor : Qt::PointingHandCursor);
    }
    event->accept();
}

void KTTimeAxis::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Drag drag = m_drag;
    // Ended before the signal below, so that a slot calling UpdatePlayIndicator is not ignored.
    m_drag = Drag::None;
    if (drag == Drag::Indicator) {
        // A press and release on one spot leaves the indicator where it stood.
        if (event->pos().x() != m_dragStartX)
            m_indicator = TimeAxisScale::Clamp(TimeAtPixel(event->pos().x()), m_range);
        update();
        // Compared with the time at the press: dragging away and back to it emits nothing.
        if (m_indicator != m_dragStartIndicator)
            emit sgnPlayIndicatorValueChanged(m_indicator);
    }
    event->accept();
}

void KTTimeAxis::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // A double click is no drag: the press it started is over.
    m_drag = Drag::None;
    // The release that follows finds Drag::None, so it neither moves the indicator nor emits.
    emit sgnTimeDbClicked(TimeAxisScale::Clamp(TimeAtPixel(event->pos().x()), m_range));
    event->accept();
}

void KTTimeAxis::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal turn is left to the parent widget.
    if (delta == 0) {
        event->ignore();
        return;
    }
    // One notch (120) narrows or widens the view by a quarter.
    const double factor = std::pow(0.8, delta / 120.0);
    // Read from the old view before the zoom replaces it, since this time is to stay under the
    // pointer. A delta of 240 gives a factor of 0.64, one of -120 gives 1.25.
    const qint64 anchor = TimeAtPixel(event->position().x());
    m_view = TimeAxisScale::Zoom(m_view, m_range, anchor, factor);
    update();
    event->accept();
}

}  // namespace KTGUI
