#pragma once
// PictureShowScene: a graphics scene that shows one pixmap as its background; its scene
// rectangle is the pixmap's rectangle at (0, 0). GUI thread only.
#include <QGraphicsScene>
#include <QPixmap>

class PictureShowScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit PictureShowScene(QObject* parent = nullptr);
    // Removes every item, keeps the pixmap and takes its rectangle as the scene rectangle.
    void SetPixmap(const QPixmap& pixmap);
    const QPixmap& Pixmap() const { return m_pixmap; }

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    QPixmap m_pixmap;
};
