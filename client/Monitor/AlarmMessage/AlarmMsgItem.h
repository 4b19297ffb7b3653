#pragma once
// AlarmMsgItem: one alarm message as a 250 x 80 tile of the alarm list: the alarm's picture
// (from the alarm picture loader) with rounded corners at the left, title and time at the
// right, a dark cover with a lock while the picture is locked (role 3) or with a replay button
// while hovered, and the blue selection frame with its check mark. A press on the button emits
// SignalBtnPlaybackClicked(key); a press elsewhere toggles the selection.
//
// Data roles read: 1 picture URL, 3 locked. Written: 99 key. Roles 2 and 4 are the list's.
// GUI thread only.
#include <QGraphicsItem>
#include <QObject>
#include <QRectF>
#include <QString>

#include "Monitor/AlarmMessage/AlarmItemInfo.h"

class AlarmMsgItem : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    static constexpr int kUrlRole = 1;
    static constexpr int kFileRole = 2;
    static constexpr int kLockedRole = 3;
    static constexpr int kReadRole = 4;
    static constexpr int kKeyRole = 99;
    enum ButtonState { kNormal = 0, kOver = 1, kPressed = 2 };
    static constexpr int kTextPixelSize = 12;

    AlarmMsgItem();
    ~AlarmMsgItem() override;

    void SetInfo(const AlarmItemInfo_t& info);
    // A press at a point in tile coordinates (from AlarmGraphicsView).
    void MousePress(QPointF pos);

    QString Key() const { return m_strKey; }
    QString Title() const { return m_strTitle; }
    QString Time() const { return m_strTime; }
    int ButtonState() const { return m_iBtnState; }
    bool IsHovering() const { return m_bHover; }
    QRectF ButtonRect() const { return m_rcBtn; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void SignalBtnPlaybackClicked(QString key);

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    int m_iWidth = 250;
    int m_iHeight = 80;
    int m_iBtnState = kNormal;
    QRectF m_rcBtn = QRectF(54, 24, 30, 30);
    bool m_bHover = false;
    QString m_strKey;
    QString m_strTitle;
    QString m_strTime;
};
