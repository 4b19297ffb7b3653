#pragma once
// RecordStatusLabel: a stand-alone record/talk indicator of the grid (window index 0), placed
// 20 pixels right and 50 down from its parent's position. GUI thread only.
#include "VideoWindow/VideoStatusLabel.h"

class RecordStatusLabel : public VideoStatusLabel {
    Q_OBJECT
public:
    explicit RecordStatusLabel(QWidget* parent);
    void UpdatePosition();
};
