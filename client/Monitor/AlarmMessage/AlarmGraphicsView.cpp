/*
 * Hands a left press to the alarm tiles under the pointer in tile coordinates, the system in which
 * their button rectangle is given; the base class does not see the press, so none of its own press
 * handling runs.
 */
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"

#include <QGraphicsScene>
#include <QMouseEvent>

#include "Monitor/AlarmMessage/AlarmMsgItem.h"

AlarmGraphicsView::AlarmGraphicsView(QWidget* parent) : GraphicsGridView(parent) {}

AlarmGraphicsView::~AlarmGraphicsView() = default;

void AlarmGraphicsView::mousePressEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !scene())
        return;
    const QPointF scenePos = mapToScene(event->pos());
    const QList<QGraphicsItem*> hits =
        scene()->items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
    for (QGraphicsItem* item : hits) {
        if (auto* tile = dynamic_cast<AlarmMsgItem*>(item))
            tile->MousePress(tile->mapFromScene(scenePos));
    }
}
