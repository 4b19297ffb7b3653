#pragma once
// One application tile of the workbench: paints the application's background, icon, name,
// description and working tag, lights up under the pointer and reports a press inside it with
// the application's id. Item data: 1 the icon file (the default icon until the downloaded one is
// set), 2 the background file, 99 the application id (the grid's key). The icon address is handed
// to the picture downloader; the downloaded file comes back through the page (ShowIcon), is
// decoded once off the GUI thread at the icon's size, and paint draws only that picture.
// GUI thread only.
#include <QGraphicsItem>
#include <QImage>
#include <QObject>
#include <QString>

#include "MainFrame/OperatePlatform/ModuleItemInfo.h"

class ModuleItem : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    static constexpr int kIconRole = 1;
    static constexpr int kBackgroundRole = 2;
    static constexpr int kKeyRole = 99;
    static constexpr int kIconSide = 88;  // the icon's square on the tile

    // No parent; takes only the left button; takes hover events.
    ModuleItem(int iWidth, int iHeight);

    // Copies the record, sets the key, repaints and asks the picture downloader for the icon.
    void SetAppInfo(const ModuleItemInfo& info);
    // Sets the icon file (item data 1) and has it decoded for the tile; the icon drawn until
    // then stays.
    void ShowIcon(const QString& strPath);
    const QImage& Icon() const { return m_icon; }
    // Sets the background file (item data 2), decoded once for every tile (TilePictures).
    void SetBackground(const QString& strPath);
    const QImage& Background() const { return m_background; }
    const QImage& WorkingTag() const { return m_tag; }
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
    QImage m_icon;  // the icon at kIconSide, as the loader delivered it
    QImage m_background;  // shared with the other tiles of the same picture
    QImage m_tag;         // the working tag, shared likewise
};
