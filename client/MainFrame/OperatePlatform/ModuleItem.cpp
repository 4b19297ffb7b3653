#include "MainFrame/OperatePlatform/ModuleItem.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextOption>

#include "Common/DownloadManager/PictureDownloader.h"
#include "Common/ScaledPictureLoader.h"
#include "MainFrame/OperatePlatform/TilePictures.h"
#include "MainFrame/OperatePlatform/WorkbenchLayout.h"
#include "MainFrame/QGRTClientApp.h"

namespace {

constexpr int kRightPart = 120;  // the background's rightmost columns, kept whole at any width

// Draws the part `source` of `image` with its top left at `at`, leaving out what lies outside
// the picture (a picture narrower or lower than the tile paints what it has).
void DrawPart(QPainter* painter, const QPoint& at, const QImage& image, const QRect& source)
{
    const QRect part = source.intersected(image.rect());
    if (part.isEmpty())
        return;
    painter->drawImage(at + (part.topLeft() - source.topLeft()), image, part);
}

QFont UiFont(int iPointSize)
{
    QFont font(theClientApp.m_strFontFamily);
    font.setPointSize(iPointSize);
    return font;
}

}  // namespace

ModuleItem::ModuleItem(int iWidth, int iHeight)
    : QObject(nullptr), QGraphicsItem(nullptr), m_iWidth(iWidth), m_iHeight(iHeight)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    m_tag = TilePictures::Get(QString::fromLatin1(WorkbenchLayout::kWorkingTag));
}

void ModuleItem::SetBackground(const QString& strPath)
{
    // A shipped picture, decoded once for every tile: paint only draws it.
    setData(kBackgroundRole, strPath);
    m_background = TilePictures::Get(strPath);
    update();
}

void ModuleItem::SetAppInfo(const ModuleItemInfo& info)
{
    m_info = info;
    setData(kKeyRole, m_info.strAppId);
    update();
    if (theClientApp.m_pPictureDownloader)
        theClientApp.m_pPictureDownloader->Get(m_info.strAppIcon);
}

void ModuleItem::ShowIcon(const QString& strPath)
{
    setData(kIconRole, strPath);
    // Decoded once, off the GUI thread, at the icon's size; paint only draws it. A picture that
    // is refused or not a picture leaves the icon shown.
    ScaledPictureLoader::Instance()->Load(strPath, QSize(kIconSide, kIconSide), Qt::IgnoreAspectRatio, this,
                                          [this, strPath](const QImage& picture) {
                                              // An earlier icon arriving late only fills a tile
                                              // that shows none yet.
                                              if (data(kIconRole).toString() != strPath && !m_icon.isNull())
                                                  return;
                                              m_icon = picture;
                                              update();
                                          });
}

void ModuleItem::SetWidth(int iWidth)
{
    prepareGeometryChange();
    m_iWidth = iWidth;
    update();
}

void ModuleItem::ClickAt(const QPointF& pos)
{
    if (boundingRect().contains(pos))
        Q_EMIT SignalBtnAppIconClicked(m_info.strAppId);
}

QRectF ModuleItem::boundingRect() const
{
    return QRectF(0, 0, m_iWidth, m_iHeight);
}

void ModuleItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const int w = m_iWidth;
    const int h = m_iHeight;

    const QImage& background = m_background;
    if (!background.isNull()) {
        DrawPart(painter, QPoint(0, 0), background, QRect(0, 0, w - kRightPart, h));
        DrawPart(painter, QPoint(w - kRightPart, 0), background,
                 QRect(background.width() - kRightPart, 0, kRightPart, h));
    }

    painter->setPen(Qt::NoPen);
    if (m_bHovered) {
        painter->setBrush(QColor(245, 245, 245, 100));
        painter->drawRoundedRect(QRectF(0, 0, w, h), 10, 10, Qt::AbsoluteSize);
    }

    if (!m_icon.isNull())
        painter->drawImage(QRectF(24, 36, kIconSide, kIconSide), m_icon);

    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WordWrap);

    painter->setPen(QColor(42, 44, 77));
    painter->setFont(UiFont(19));
    painter->drawText(QRectF(131, 41, w - 156, 33), m_info.strAppName, option);

    const QFont descFont = UiFont(11);
    painter->setPen(QColor(136, 136, 136));
    painter->setFont(descFont);
    painter->drawText(QRectF(131, 87, w - 156, 40), WorkbenchLayout::ElideDescription(m_info.strAppDesc, descFont, w),
                      option);

    if (WorkbenchLayout::ShowsWorkingTag(m_info.strAppStatus)) {
        if (!m_tag.isNull()) {
            // The tag's picture is the badge alone; its word is the program's language's.
            const QRectF tag(w - m_tag.width(), 0, m_tag.width(), m_tag.height());
            painter->drawImage(tag.topLeft(), m_tag);
            QFont tagFont = UiFont(10);
            tagFont.setPixelSize(13);
            tagFont.setBold(true);
            painter->setFont(tagFont);
            painter->setPen(Qt::white);
            painter->drawText(tag, Qt::AlignCenter, tr("Working"));
        }
    }
}

void ModuleItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverMoveEvent(event);
    m_bHovered = true;
    update();
}

void ModuleItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverLeaveEvent(event);
    m_bHovered = false;
    update();
}
