/*
 * Draws one alarm as a fixed-size tile and turns presses into a playback request or a selection
 * change. The list sets the texts through SetInfo and the picture URL and lock through data roles;
 * paint reads them anew each time and takes the picture from the loader by URL, so the tile holds
 * no image. Hover events only change the hover flag and button state and ask for a repaint.
 */
#include "Monitor/AlarmMessage/AlarmMsgItem.h"

#include <QFont>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QPixmap>
#include <QTextOption>

#include "Common/QCommon.h"
#include "Monitor/AlarmMessage/AlarmImgLoader.h"

namespace {
void PaintCover(QPainter* painter, const QRectF& rect)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 100));
    painter->drawRoundedRect(rect, 6, 6);
    painter->restore();
}
}  // namespace

AlarmMsgItem::AlarmMsgItem()
{
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
}

AlarmMsgItem::~AlarmMsgItem() = default;

void AlarmMsgItem::SetInfo(const AlarmItemInfo_t& info)
{
    m_strKey = info.strKey;
    m_strTitle = info.strTitle;
    m_strTime = info.strTime;
    // Also kept as a data role, so that code holding a plain QGraphicsItem can read the key.
    setData(kKeyRole, m_strKey);
    update();
}

QRectF AlarmMsgItem::boundingRect() const
{
    return QRectF(0, 0, m_iWidth, m_iHeight);
}

void AlarmMsgItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF whole(0, 0, m_iWidth, m_iHeight);
    AlarmImgLoader* loader = AlarmImgLoader::GetInstance();
    painter->setRenderHint(QPainter::Antialiasing, true);

    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(QStringLiteral("#f6f6f6")));
    painter->drawRoundedRect(whole, 6, 6, Qt::RelativeSize);

    const QImage image = loader->GetImage(data(kUrlRole).toString());
    if (!image.isNull()) {
        // Stretched to 120 x 68 whatever its shape; at (9, 5) it ends at x 129, clear of the texts
        // that start at 140.
        const QPixmap scaled = QPixmap::fromImage(image).scaled(AlarmImgLoader::kThumbWidth,
                                                                AlarmImgLoader::kThumbHeight,
                                                                Qt::IgnoreAspectRatio, Qt::FastTransformation);
        painter->drawPixmap(QRectF(9, 5, AlarmImgLoader::kThumbWidth, AlarmImgLoader::kThumbHeight),
                            QCommon::Instance()->GetRoundedPixmap(scaled, 7, 7), QRectF(scaled.rect()));
    }

    // The texts' boxes are 100 pixels wide: a 12-pixel font keeps a whole time in its box.
    QFont font = painter->font();
    // Set on the painter before eliding, because the metrics are taken from the painter's current
    // font.
    font.setPixelSize(kTextPixelSize);
    painter->setFont(font);
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    painter->setPen(QColor(QStringLiteral("#13203e")));
    const QRectF titleRect(140, 19, 100, 22);
    painter->drawText(titleRect, painter->fontMetrics().elidedText(m_strTitle, Qt::ElideRight, 100), option);
    painter->setPen(QColor(QStringLiteral("#888888")));
    painter->drawText(QRectF(140, 47, 100, 17), m_strTime, option);

    // The lock wins over hovering. The button rectangle's centre, 54 + 15 and 24 + 15, is (69,
    // 39), the centre of the picture: 9 + 60 and 5 + 34.
    if (data(kLockedRole).toBool()) {
        PaintCover(painter, whole);
        painter->drawImage(m_rcBtn, loader->GetLockImage(m_iBtnState));
    } else if (m_bHover) {
        PaintCover(painter, whole);
        painter->drawImage(m_rcBtn, loader->GetReplayImage(m_iBtnState));
    }

    if (isSelected()) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(QColor(QStringLiteral("#2354ff")), 2));
        painter->setBrush(Qt::NoBrush);
        // Inset by 1 because half of the 2-pixel pen falls outside the rectangle: the frame then
        // spans 0 to 250 and 0 to 80, just within boundingRect.
        painter->drawRoundedRect(QRectF(1, 1, m_iWidth - 2, m_iHeight - 2), 6, 6);
        painter->drawImage(QRectF(12, 8, 16, 16), loader->GetSelectImage());
    }
}

void AlarmMsgItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverMoveEvent(event);
    m_bHover = true;
    m_iBtnState = m_rcBtn.contains(event->pos()) ? kOver : kNormal;
    update();
}

void AlarmMsgItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverLeaveEvent(event);
    m_bHover = false;
    m_iBtnState = kNormal;
    update();
}

void AlarmMsgItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    event->accept();
}

void AlarmMsgItem::MousePress(QPointF pos)
{
    if (m_rcBtn.contains(pos)) {
        // Stays pressed until the next hover move or leave event sets the state again, as there is
        // no release handler.
        m_iBtnState = kPressed;
        update();
        emit SignalBtnPlaybackClicked(m_strKey);
        return;
    }
    setSelected(!isSelected());
}
