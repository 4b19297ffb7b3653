#pragma once
// One application tile of the workbench: paints the application's background, icon, name,
// description and working tag, lights up under the pointer and reports a press inside it with
// the application's id. Item data: 1 the icon file (the default icon until the downloaded one is
// set), 2 the background file, 99 the application id (the grid's key). The icon address is handed
// to the picture downloader; the downloaded file comes back through the page. GUI thread only.
#include <QGraphicsItem>
#include <QObject>

#include "MainFrame/OperatePlatform/ModuleItemInfo.h"

class ModuleItem : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    static constexpr int kIconRole = 1;
    static constexpr int kBackgroundRole = 2;
    static constexpr int kKeyRole = 99;

    // No parent; takes only the left button; takes hover events.
    ModuleItem(int iWidth, int iHeight);

    // Copies the record, sets the key, repaints and asks the picture downloader for the icon.
    void SetAppInfo(const ModuleItemInfo& info);
    void SetWidth(int iWidth);
    // Emits SignalBtnAppIconClicked when the point (item coordinates) lies inside the tile.
    void ClickAt(const QPointF& pos);

    const ModuleItemInfo& AppInfo() const { return m_info; }
    int Width() const { return m_iWidth; }
    int Height() const { return m_iHeight; }
    bool IsHovered() const { return m_bHovered; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void SignalBtnAppIconClicked(QString strID);

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    int m_iWidth = 0;
    int m_iHeight = 0;
    ModuleItemInfo m_info;
    bool m_bHovered = false;
};
