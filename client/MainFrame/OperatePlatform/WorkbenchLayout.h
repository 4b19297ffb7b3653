#pragma once
// The workbench page's rules as pure functions, so that they test without a window: tile width
// from the page width, banner height from its width, the tile's background by application id,
// the working tag, the organisation shown at start, the banner picture taken from a banner list,
// and the description's elision. Any thread (ElideDescription needs a QGuiApplication).
#include <QString>
#include <string>
#include <vector>

#include "ZRLogicRecords.h"

class QFont;

namespace WorkbenchLayout {

constexpr int kTileHeight = 160;
constexpr int kMinTileWidth = 480;
constexpr int kMaxTileWidth = 620;
constexpr int kPageSideMargins = 40;  // the page layout's left and right margins together
constexpr int kThreeColumnsFrom = 1470;
constexpr int kTileGap = 10;
constexpr int kGridVerticalSpacing = 10;
constexpr int kBannerDefaultHeight = 184;

// Tile width for the page width W: (W - 40) / columns - 10, with 3 columns from W - 40 >= 1470
// and 2 below, kept within 480..620.
int TileWidth(int iPageWidth);
// Banner height for its width: width * 185 / 1360.
int BannerHeight(int iBannerWidth);

constexpr const char* kDefaultIcon = "./Skin/theme1/common/monitor.png";
constexpr const char* kWorkingTag = "./Skin/theme1/common/workbench_tags_working.png";
constexpr const char* kDefaultBanner = "./Skin/theme1/common/Banner.png";
// The background picture of an application: "1".."4" have their own, any other id the monitor's.
QString BackgroundFor(const QString& strAppId);
// Whether the state string marks a working application ("0" only).
bool ShowsWorkingTag(const QString& strState);

// The organisation whose tiles the page shows for an id: the last one with that id (tiles are
// built for every match in list order, each build replacing the one before); -1 for none.
int FindCorp(const QString& strCorpId, const std::vector<ZRLogic::CorpInfo_t>& vecCorp);

// The organisation the page shows at start, from the stored id and the list.
struct CorpChoice {
    int iIndex = -1;           // organisation whose tiles are shown; -1 with an empty list
    bool bStoreFirst = false;  // true when the stored id matched none and the first is taken
    QString strCorpId;         // the id of the organisation at iIndex, empty with none
};
// Empty stored id: the first organisation, nothing stored. An id matching none: the first,
// stored. An empty list: nothing.
CorpChoice ChooseCorp(const QString& strStoredId, const std::vector<ZRLogic::CorpInfo_t>& vecCorp);

// The address of the banner picture to show: the first banner's on result 0 with a non-empty
// list, else empty (nothing to change).
QString FirstBannerUrl(int iRet, const std::vector<ZRLogic::BannerInfo_t>& vecBanner);

// The description as a tile of width w shows it: elided at the right to 2 * w - 327 pixels of
// `font`.
QString ElideDescription(const QString& strDesc, const QFont& font, int iTileWidth);

}  // namespace WorkbenchLayout
