#pragma once
// PictureShowView: the graphics view of the picture viewer: zoom only (a uniform scale kept
// within 0.14..3.0; a button step is 2^0.25, a wheel turn 2^(delta / 480), so a notch equals a
// step; a step that would pass a limit is refused), dragging by hand, and a resize rule that
// keeps the zoom in step with the size and the same scene point in the centre.
// GUI thread only.
#include <QGraphicsView>

class PictureShowView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.14;
    static constexpr double kMaxScale = 3.0;

    // The fitted scale of a scene in a view: the smaller ratio, clamped to the limits; 0 when
    // either size is empty.
    static double FitScale(const QSizeF& scene, const QSizeF& view);

    explicit PictureShowView(QWidget* parent = nullptr);

    void ZoomIn();
    void ZoomOut();
    void ScaleBy(double dFactor);
    // The current horizontal scale.
    double Scale() const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
