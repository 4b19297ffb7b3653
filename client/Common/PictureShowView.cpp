/*
 * Zooms and pans a scene with one uniform factor, held in the view's transform. Buttons and wheel
 * go through ScaleBy, which refuses a step past the limits, while a resize builds a new transform
 * whose factor is clamped to them.
 */
#include "Common/PictureShowView.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {

double Clamp(double value)
{
    if (value < PictureShowView::kMinScale)
        return PictureShowView::kMinScale;
    if (value > PictureShowView::kMaxScale)
        return PictureShowView::kMaxScale;
    return value;
}

}  // namespace

double PictureShowView::FitScale(const QSizeF& scene, const QSizeF& view)
{
    if (scene.isEmpty() || view.isEmpty())
        return 0.0;
    // A 1800 x 600 scene in a 900 x 600 view gives ratios 0.5 and 1, so 0.5; a 100 x 100 scene
    // would give 6 and is held at 3.
    return Clamp(std::min(view.width() / scene.width(), view.height() / scene.height()));
}

PictureShowView::PictureShowView(QWidget* parent) : QGraphicsView(parent)
{
    setDragMode(QGraphicsView::ScrollHandDrag);
    setCacheMode(QGraphicsView::CacheBackground);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    setRenderHint(QPainter::Antialiasing);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
}

void PictureShowView::ZoomIn()
{
    ScaleBy(std::pow(2.0, 0.25));
}

void PictureShowView::ZoomOut()
{
    ScaleBy(std::pow(2.0, -0.25));
}

double PictureShowView::Scale() const
{
    return transform().m11();
}

void PictureShowView::ScaleBy(double dFactor)
{
    // Measures a unit square under a trial transform, so a refused step changes nothing: from 2.8
    // a button step would reach about 3.33, and the scale stays 2.8.
    const double result = transform().scale(dFactor, dFactor).mapRect(QRectF(0, 0, 1, 1)).width();
    if (result < kMinScale || result > kMaxScale)
        return;
    scale(dFactor, dFactor);
}

void PictureShowView::wheelEvent(QWheelEvent* event)
{
    ScaleBy(std::pow(2.0, event->angleDelta().y() / 480.0));
    event->accept();
}

void PictureShowView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    const QSize oldSize = event->oldSize();
    const QSize newSize = event->size();
    const QPointF centre = mapToScene(QRect(QPoint(0, 0), oldSize).center());
    const double current = transform().m11();
    // Growth by exactly a scroll bar's thickness is taken as that bar disappearing, not as a
    // resize, and keeps the zoom.
    if (newSize.height() - oldSize.height() == horizontalScrollBar()->height() ||
        newSize.width() - oldSize.width() == verticalScrollBar()->width())
        return;
    double factor = 0.0;
    // The first resize event carries an invalid old size, so there is no ratio to follow and the
    // scene is fitted instead.
    if (oldSize.isEmpty() || newSize.isEmpty()) {
        factor = FitScale(sceneRect().size(), QSizeF(size()));
        if (factor <= 0.0)
            return;
    } else {
        // The geometric mean of both ratios: doubling the width alone multiplies the scale by
        // about 1.41.
        factor = Clamp(std::sqrt((double(newSize.width()) / oldSize.width()) *
                                 (double(newSize.height()) / oldSize.height())) *
                       current);
    }
    setTransform(QTransform::fromScale(factor, factor));
    centerOn(centre);
}

void PictureShowView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        setWindowFlags(Qt::SubWindow);
        // Changing the window flags hides the widget, so it has to be shown again.
        showNormal();
    }
    QGraphicsView::keyPressEvent(event);
}
