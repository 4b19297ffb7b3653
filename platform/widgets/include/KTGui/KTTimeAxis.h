#pragma once
// KTTimeAxis: a horizontal time axis over one range (a day, as the playback bar uses it). It draws
// a scale with time labels, the spans of each level as translucent bars in the level's colour
// (levels painted in ascending order, so a higher level lies over a lower one) and a play
// indicator: a vertical line with a handle and its time.
//
// The user:
//  - drags the indicator: it follows the pointer inside the range; on release, when it moved,
//    sgnPlayIndicatorValueChanged(ms) is emitted once with the new time;
//  - double clicks: sgnTimeDbClicked(ms) with the time under the pointer;
//  - turns the wheel: the view zooms around the pointer (down to 10 minutes across, up to the
//    whole range); dragging elsewhere than on the indicator pans a zoomed view.
// Programmatic moves (UpdatePlayIndicator) emit nothing, and are held back while the user drags.
//
// Times are milliseconds since 1970 (UTC); labels show local time. GUI thread only.
#include <QColor>
#include <QList>
#include <QMap>
#include <QWidget>

#include "KTGui/Interval.h"

class QPainter;

namespace KTGUI {

class KTTimeAxis : public QWidget {
    Q_OBJECT
public:
    explicit KTTimeAxis(QWidget* parent = nullptr);
    ~KTTimeAxis() override;

    // The axis spans [beginMs, endMs]; the indicator is brought inside it. With resetView the
    // view shows the whole range; otherwise the zoom is kept where the new range allows.
    // An end not after the begin leaves the axis unchanged.
    void Init(qint64 beginMs, qint64 endMs, bool resetView);
    // The colour of the bars of a level (its alpha makes them translucent).
    void InsertLevelColor(int level, const QColor& color);
    // Removes the bars of one level; -1 removes those of every level.
    void ClearTimeList(int level);
    // Adds spans to a level, after those it already has. Empty or reversed spans are skipped.
    void InsertTimeList(int level, const QList<Interval>& spans);
    // Moves the indicator (limited to the range) without a signal; ignored during a drag.
    void UpdatePlayIndicator(qint64 ms);
    qint64 GetPlayIndicatorTime() const { return m_indicator; }

    // What is shown, for the owner and for tests.
    Interval Range() const { return m_range; }
    Interval View() const { return m_view; }
    QList<Interval> TimeList(int level) const { return m_levels.value(level); }
    QColor LevelColor(int level) const;
    // The strip of the bars inside the widget (the scale stands above it).
    QRect BarRect() const;
    // The pixel column of a time and the time of a pixel column, in widget coordinates.
    double PixelOfTime(qint64 ms) const;
    qint64 TimeAtPixel(double x) const;
    bool IsDragging() const { return m_drag == Drag::Indicator; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void sgnTimeDbClicked(qint64 ms);
    void sgnPlayIndicatorValueChanged(qint64 ms);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Drag { None, Indicator, View };

    bool NearIndicator(const QPoint& pos) const;
    void PaintScale(QPainter& painter, const QRect& bars) const;
    void PaintBars(QPainter& painter, const QRect& bars) const;
    void PaintIndicator(QPainter& painter, const QRect& bars) const;

    Interval m_range;
    Interval m_view;
    qint64 m_indicator = 0;
    QMap<int, QList<Interval>> m_levels;
    QMap<int, QColor> m_colors;
    Drag m_drag = Drag::None;
    qint64 m_dragStartIndicator = 0;
    int m_dragStartX = 0;
    Interval m_dragStartView;
};

}  // namespace KTGUI
