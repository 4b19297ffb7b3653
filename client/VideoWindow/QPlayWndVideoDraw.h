#pragma once
// QPlayWndVideoDraw: the render surface of one play cell. It is the media SDK's sink (the
// "window handle" of the cell is this object's VideoSinkSurface::Handle()) and paints the
// newest picture with QPainter; while its own look is on (SetOwnLook(true), the state after
// construction) it paints the cell background instead. A plain Qt widget: no native window,
// so it paints the same way offscreen, under any X server and in grab().
//
// A player must be destroyed before this surface.
// Threads: the sink operations on player threads (see VideoSinkSurface); the rest GUI thread.
#include <QColor>
#include <QWidget>

#include "VideoWindow/VideoSinkSurface.h"

class QPlayWndVideoDraw : public QWidget, public VideoSinkSurface {
    Q_OBJECT
public:
    // Painted while the own look is on or before the first picture.
    static QColor BackgroundColor() { return QColor(0, 0, 0); }

    explicit QPlayWndVideoDraw(QWidget* parent = nullptr);
    ~QPlayWndVideoDraw() override;

    // Paint events since construction (tests and benchmarks).
    int PaintEvents() const { return m_iPaintEvents; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_iPaintEvents = 0;
};
