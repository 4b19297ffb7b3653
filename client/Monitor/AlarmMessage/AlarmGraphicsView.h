#pragma once
// AlarmGraphicsView: the tile grid of the alarm list. A left press goes straight to the alarm
// tile under the pointer (its button, or a toggle of its selection); there is no rubber band
// and no other press selection. Double clicks, keys, wheel and resizing are the grid's.
// GUI thread only.
#include "Common/GraphicsGridView.h"

class AlarmGraphicsView : public GraphicsGridView {
    Q_OBJECT
public:
    explicit AlarmGraphicsView(QWidget* parent = nullptr);
    ~AlarmGraphicsView() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
