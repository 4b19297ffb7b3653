/*
 * Turns dragged channel ids into bytes and back, gathers them without repeats and paints a label
 * for the drag. Encode and Decode must set the same stream version and byte order, or ids would
 * come back changed.
 */
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDrag.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFont>
#include <QFontMetrics>
#include <QIODevice>
#include <QPainter>

namespace GroupTreeDrag {

QByteArray Encode(const std::vector<int64_t>& ids)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_12);
    stream.setByteOrder(QDataStream::BigEndian);
    for (int64_t id : ids)
        stream << static_cast<qint64>(id);
    return bytes;
}

std::vector<int64_t> Decode(const QByteArray& bytes)
{
    std::vector<int64_t> ids;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_12);
    stream.setByteOrder(QDataStream::BigEndian);
    while (!stream.atEnd()) {
        qint64 id = 0;
        stream >> id;
        // The read itself tells a whole value from a tail: 20 bytes give two ids, and the third
        // read fails on the 4 left over before anything is appended.
        if (stream.status() != QDataStream::Ok)
            break;
        ids.push_back(id);
    }
    return ids;
}

bool UniqueIds::Add(int64_t id)
{
    if (!m_seen.insert(id).second)
        return false;
    m_ids.push_back(id);
    return true;
}

QString MoveToText(const QString& strDepartment)
{
    return QCoreApplication::translate("GroupTreeView", "Move to") + QStringLiteral(" \"") + strDepartment +
           QStringLiteral("\"");
}

QPixmap MoveToLabel(const QString& strText, const QFont& font)
{
    const int width = QFontMetrics(font).horizontalAdvance(strText);
    QPixmap label(width + 21, 20);
    label.fill(Qt::transparent);
    QPainter painter(&label);
    painter.setFont(font);
    painter.setPen(QColor(221, 221, 221));
    painter.setBrush(QColor(245, 248, 255));
    // The outline is one pixel wide and lies on the rectangle's far edge, hence 20 and 19 here
    // against 21 and 20 for the pixmap.
    painter.drawRoundedRect(0, 0, width + 20, 19, 2, 2, Qt::AbsoluteSize);
    painter.setPen(QColor(68, 68, 68));
    painter.drawText(QRect(10, 0, width, 20), Qt::AlignLeft | Qt::AlignVCenter, strText);
    return label;
}

}  // namespace GroupTreeDrag
