#pragma once
// One application tile's texts: the seven strings of the logic's application record, in its
// order, each taken from UTF-8 (bytes that are not UTF-8 become replacement characters).
// Pure; any thread.
#include <QString>

namespace ZRLogic {
struct MiniAppInfo_t;
}

struct ModuleItemInfo {
    QString strAppId;      // tile key, background choice, argument of the open request
    QString strAppName;    // first text line of the tile
    QString strAppDesc;    // second text block, elided
    QString strAppIcon;    // address of the icon picture
    QString strAppText5;   // carried, not shown
    QString strAppText6;   // carried, not shown
    QString strAppStatus;  // "0": the tile carries the working tag

    static ModuleItemInfo FromMiniApp(const ZRLogic::MiniAppInfo_t& app);
};
