#include "MainFrame/OperatePlatform/ModuleItemInfo.h"

#include "ZRLogicRecords.h"

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

ModuleItemInfo ModuleItemInfo::FromMiniApp(const ZRLogic::MiniAppInfo_t& app)
{
    ModuleItemInfo info;
    info.strAppId = FromUtf8(app.strAppId);
    info.strAppName = FromUtf8(app.strAppName);
    info.strAppDesc = FromUtf8(app.strAppDesc);
    info.strAppIcon = FromUtf8(app.strAppIcon);
    info.strAppText5 = FromUtf8(app.strAppText5);
    info.strAppText6 = FromUtf8(app.strAppText6);
    info.strAppStatus = FromUtf8(app.strAppStatus);
    return info;
}
