/*
 * Draws one pixmap behind the scene's items at one scene unit per pixel, so the scale of a view is
 * the zoom of the picture.
 */
#include "Common/PictureShowScene.h"

#include <QPainter>

PictureShowScene::PictureShowScene(QObject* parent) : QGraphicsScene(parent) {}

void PictureShowScene::SetPixmap(const QPixmap& pixmap)
{
    clear();
    m_pixmap = pixmap;
    setSceneRect(QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

void PictureShowScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    Q_UNUSED(rect);
    if (m_pixmap.isNull())
        return;
    painter->drawPixmap(sceneRect(), m_pixmap, QRectF(QPointF(0, 0), QSizeF(m_pixmap.size())));
}
