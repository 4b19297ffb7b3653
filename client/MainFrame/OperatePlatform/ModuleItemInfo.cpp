/*
 * Copies the record's strings one for one, with no check or default: an empty field stays empty,
 * and the result holds no reference to the record.
 */
#include "MainFrame/OperatePlatform/ModuleItemInfo.h"

#include "ZRLogicRecords.h"

ModuleItemInfo ModuleItemInfo::FromMiniApp(const ZRLogic::MiniAppInfo_t& app)
{
    ModuleItemInfo info;
    info.strAppId = QString::fromStdString(app.strAppId);
    info.strAppName = QString::fromStdString(app.strAppName);
    info.strAppDesc = QString::fromStdString(app.strAppDesc);
    info.strAppIcon = QString::fromStdString(app.strAppIcon);
    info.strAppText5 = QString::fromStdString(app.strAppText5);
    info.strAppText6 = QString::fromStdString(app.strAppText6);
    info.strAppStatus = QString::fromStdString(app.strAppStatus);
    return info;
}
