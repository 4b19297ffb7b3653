/*
 * Fixed tables and small conversions the live view consults: result to cell state, window or
 * channel count to split, retry delay, offline text, PTZ limits, link mark and pad position. The
 * functions hold no state and can be called in any order. The two pad functions form a chain,
 * since the rectangle from PadArea is meant as the area of PadFirstPlace.
 */
#include "Monitor/RealMonitor/LiveViewRules.h"

#include <QDateTime>

#include "vtl/Json.h"

namespace LiveViewRules {

int StateOfResult(int iResult, bool bDevicePasswordChannel)
{
    switch (iResult) {
    case 3:
        return 2;
    case 7:
        return bDevicePasswordChannel ? 14 : 13;
    case 9:
        return 14;
    case 12:
        return 17;
    default:
        return 12;
    }
}

int SplitForWindow(int iWindowIndex)
{
    // Indexes start at 0, so index 4 is the fifth window and no longer fits a split of 4. The
    // tests rise in order, each relying on the earlier ones having failed.
    if (iWindowIndex <= 3)
        return 4;
    if (iWindowIndex <= 5)
        return 6;
    if (iWindowIndex == 6)
        return 7;
    if (iWindowIndex <= 8)
        return 9;
    if (iWindowIndex == 9)
        return 10;
    if (iWindowIndex <= 12)
        return 13;
    if (iWindowIndex <= 15)
        return 16;
    return 25;
}

int SplitForChannels(int iChannels, bool bAll)
{
    if (iChannels >= 10)
        return 16;
    // Seven channels give 9 here, but with bAll set they fall through to 4.
    if (!bAll && iChannels > 4)
        return 9;
    if (iChannels >= 2)
        return 4;
    return 1;
}

bool RetryDue(int iTimesLeft, long long iGapSeconds)
{
    // Waits lengthen as the re-opens run out. The comparison is strict: with 3 left, a gap of 10 s
    // is not yet due and 11 s is. A count of 0 or above 5 is never due.
    switch (iTimesLeft) {
    case 5:
        return iGapSeconds > 1;
    case 4:
        return iGapSeconds > 5;
    case 3:
        return iGapSeconds > 10;
    case 2:
        return iGapSeconds > 30;
    case 1:
        return iGapSeconds > 120;
    default:
        return false;
    }
}

QString OfflineText(const QString& strLastOffline)
{
    // T and Z are matched as plain letters, so no zone shift is applied: "20240131T080000Z"
    // becomes "2024/01/31 08:00:00".
    const QDateTime time = QDateTime::fromString(strLastOffline, QStringLiteral("yyyyMMddTHHmmssZ"));
    if (!time.isValid())
        return QString();
    return time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

bool ReadPtzLimit(long lType, const QByteArray& payload, int* pHorizontal, int* pVertical)
{
    if (lType != 5 || payload.isEmpty())
        return false;
    vtl::Json::Value root;
    vtl::Json::Reader reader;
    if (!reader.parse(payload.constData(), payload.constData() + payload.size(), root, false))
        return false;
    if (!root.isObject() || !root.isMember("Ptz") || !root["Ptz"].isObject())
        return false;
    const vtl::Json::Value& status = root["Ptz"]["PtzLimitStatus"];
    // The shape is checked in full before either output is written, so a false return leaves both
    // untouched.
    if (!status.isArray() || status.size() != 2 || !status[0u].isInt() || !status[1u].isInt())
        return false;
    *pHorizontal = status[0u].asInt();
    *pVertical = status[1u].asInt();
    return true;
}

QString LinkMark(int iLinkMode)
{
    if (iLinkMode == 0)
        return QStringLiteral("P");
    if (iLinkMode == 1)
        return QStringLiteral("M");
    return QStringLiteral("-");
}

QPoint PadFirstPlace(const QRect& area, const QSize& pad, const QRect& available)
{
    // Uses x plus width because QRect::right() is one pixel less. An 800x600 area at 0,0 and a
    // 200x200 pad give (600, 400).
    const QPoint corner(area.x() + area.width() - pad.width(),
                        area.y() + area.height() - pad.height());
    if (available.contains(corner))
        return corner;
    return QPoint(available.x() + available.width() - pad.width(), available.y() + available.height() - pad.height());
}

QRect PadArea(const QRect& cellsGlobal, const QSize& pad)
{
    // Cells 400 wide at x 0 give an inner rectangle from 6 with width 388; a pad 100 wide then
    // starts at 294 and ends 6 px short of the edge.
    const QRect inner = cellsGlobal.adjusted(kPadMargin, kPadMargin, -kPadMargin, -kPadMargin);
    if (inner.width() < pad.width() || inner.height() < pad.height())
        return cellsGlobal;
    return inner;
}

}  // namespace LiveViewRules
