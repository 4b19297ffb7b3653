/*
 * Finds the record tiles under a left press in scene coordinates and hands the press to them, each
 * in its own coordinates.
 */
#include "Monitor/Playback/PlayBackRecordView.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTransform>

#include "Monitor/Playback/VideoItem.h"

PlayBackRecordView::PlayBackRecordView(QWidget* parent) : GraphicsGridView(parent) {}

PlayBackRecordView::~PlayBackRecordView() = default;

void PlayBackRecordView::mousePressEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !scene())
        return;
    const QPointF scenePos = mapToScene(event->pos());
    const QList<QGraphicsItem*> hits =
        scene()->items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
    for (QGraphicsItem* item : hits) {
        // A hit of another item type fails the cast and is skipped, without ending the walk.
        if (auto* tile = dynamic_cast<VideoItem*>(item))
            tile->PressAt(tile->mapFromScene(scenePos));
    }
}
