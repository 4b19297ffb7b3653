/*
 * Turns a left press into a ClickAt call on each ModuleItem under the pointer, topmost first. The
 * base handler is not called, so the scene never sees the press.
 */
#include "MainFrame/OperatePlatform/AppListView.h"

#include <QGraphicsScene>
#include <QList>
#include <QMouseEvent>
#include <QPointer>

#include "MainFrame/OperatePlatform/ModuleItem.h"

AppListView::AppListView(QWidget* parent) : GraphicsGridView(parent) {}

void AppListView::mousePressEvent(QMouseEvent* event)
{
    // buttons() is the set held down, so pressing another button while the left one is held also
    // passes.
    if (!(event->buttons() & Qt::LeftButton) || !scene())
        return;
    const QPointF scenePos = mapToScene(event->pos());
    // A tile's answer may rebuild the grid; tiles deleted meanwhile are skipped.
    QList<QPointer<ModuleItem>> tiles;
    const QList<QGraphicsItem*> hits =
        scene()->items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder, viewportTransform());
    for (QGraphicsItem* item : hits) {
        if (auto* tile = dynamic_cast<ModuleItem*>(item))
            tiles.append(tile);
    }
    for (const QPointer<ModuleItem>& tile : tiles) {
        if (tile)
            tile->ClickAt(tile->mapFromScene(scenePos));
    }
}
