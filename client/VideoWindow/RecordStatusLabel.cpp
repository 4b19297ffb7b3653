/*
 * Places a record label at a fixed offset from its parent's position.
 */
#include "VideoWindow/RecordStatusLabel.h"

RecordStatusLabel::RecordStatusLabel(QWidget* parent) : VideoStatusLabel(parent, 0) {}

void RecordStatusLabel::UpdatePosition()
{
    if (QWidget* parent = parentWidget())
        move(parent->pos() + QPoint(20, 50));
}
