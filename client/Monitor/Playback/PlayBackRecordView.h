#pragma once
// PlayBackRecordView: a grid of record tiles. A left press goes to every tile under the pointer
// (topmost first) as VideoItem::PressAt; the grid's own press handling never runs, so a press
// neither clears the selection nor starts a rubber band. GUI thread only.
#include "Common/GraphicsGridView.h"

class PlayBackRecordView : public GraphicsGridView {
    Q_OBJECT
public:
    explicit PlayBackRecordView(QWidget* parent = nullptr);
    ~PlayBackRecordView() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
