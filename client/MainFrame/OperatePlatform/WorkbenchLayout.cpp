/*
 * Holds the workbench's sizing and selection rules as functions that depend only on their
 * arguments and keep no state. The page, banner and tiles call them for widths, pictures, texts
 * and the organisation to show. Missing data is answered with a value the caller can test, such as
 * -1 or an empty string.
 */
#include "MainFrame/OperatePlatform/WorkbenchLayout.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>

namespace WorkbenchLayout {

int TileWidth(int iPageWidth)
{
    const int inner = iPageWidth - kPageSideMargins;
    const int columns = inner >= kThreeColumnsFrom ? 3 : 2;
    // The gap comes off each column's share, so all columns with their gaps fit the inner width
    // unless the minimum width applies.
    const int width = inner / columns - kTileGap;
    return std::min(std::max(width, kMinTileWidth), kMaxTileWidth);
}

int BannerHeight(int iBannerWidth)
{
    // Multiplying first matters in integer arithmetic: 1000 gives 185000 / 1360 = 136, while 185 /
    // 1360 alone would be 0.
    return iBannerWidth * 185 / 1360;
}

QString BackgroundFor(const QString& strAppId)
{
    if (strAppId == QLatin1String("2"))
        return QStringLiteral("./Skin/theme1/common/workbench_escrowbg.png");
    if (strAppId == QLatin1String("3"))
        return QStringLiteral("./Skin/theme1/common/workbench_sharedbg.png");
    if (strAppId == QLatin1String("4"))
        return QStringLiteral("./Skin/theme1/common/workbench_wallbg.png");
    return QStringLiteral("./Skin/theme1/common/workbench_monitorbg.png");
}

bool ShowsWorkingTag(const QString& strState)
{
    return strState == QLatin1String("0");
}

int FindCorp(const QString& strCorpId, const std::vector<ZRLogic::CorpInfo_t>& vecCorp)
{
    const std::string wanted = strCorpId.toStdString();
    // Searches from the end, so the last of several equal ids wins. The test comes before the
    // decrement, which lets the unsigned index reach 0 and skips an empty list.
    for (size_t i = vecCorp.size(); i-- > 0;) {
        if (vecCorp[i].strCorpId == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

CorpChoice ChooseCorp(const QString& strStoredId, const std::vector<ZRLogic::CorpInfo_t>& vecCorp)
{
    CorpChoice choice;
    if (vecCorp.empty())
        return choice;
    const QString wanted = strStoredId.isEmpty() ? QString::fromStdString(vecCorp.front().strCorpId) : strStoredId;
    choice.iIndex = FindCorp(wanted, vecCorp);
    if (choice.iIndex < 0) {
        choice.iIndex = 0;
        choice.bStoreFirst = true;
    }
    choice.strCorpId = QString::fromStdString(vecCorp[choice.iIndex].strCorpId);
    return choice;
}

QString FirstBannerUrl(int iRet, const std::vector<ZRLogic::BannerInfo_t>& vecBanner)
{
    if (iRet != 0 || vecBanner.empty())
        return QString();
    return QString::fromStdString(vecBanner.front().strImageUrl);
}

QString ElideDescription(const QString& strDesc, const QFont& font, int iTileWidth)
{
    // The tile draws the text w - 156 wide, so two lines hold 2w - 312; this limit is 15 pixels
    // less, leaving some room for word wrap. A 400-pixel tile gets 473 of 488.
    return QFontMetrics(font).elidedText(strDesc, Qt::ElideRight, 2 * iTileWidth - 327);
}

}  // namespace WorkbenchLayout
