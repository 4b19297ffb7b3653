#pragma once
// PaintedOpacityWidget: a transparent overlay whose opacity is its own painted property
// ("opacity", 0..1), so that it fades over video without a compositing window manager (a
// window's own opacity needs one). Mouse events pass through it to the widgets below.
// Derived classes paint with Opacity() applied (BeginPaint). GUI thread only.
#include <QWidget>

class QPainter;

class PaintedOpacityWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ Opacity WRITE SetOpacity)
public:
    explicit PaintedOpacityWidget(QWidget* parent, qreal dOpacity);
    qreal Opacity() const { return m_dOpacity; }
    // Clamped to 0..1; repaints.
    void SetOpacity(qreal dOpacity);

protected:
    // Applies the opacity to a painter over this widget.
    void BeginPaint(QPainter& painter) const;

private:
    qreal m_dOpacity;
};
