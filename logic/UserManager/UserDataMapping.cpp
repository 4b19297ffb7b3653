/*
 * Copies the C structs of a REST response into records that own their strings, so a record stays
 * valid once the response is gone. The functions nest: CorpFromEntry calls MiniAppsFromList for
 * its inner list, that calls MiniAppFromEntry for an element, and the texts go through TextOf.
 */
#include "UserManager/UserDataMapping.h"

#include "PageBounds.h"

namespace ZRLogic {

std::string TextOf(const char* szText) {
    // Building a std::string from a null pointer is undefined, hence the test.
    return szText ? std::string(szText) : std::string();
}

BannerInfo_t BannerFromEntry(const tamrix_smbClient_BannerEntry& entry) {
    BannerInfo_t banner;
    banner.strImageUrl = TextOf(entry.imageUrl);
    banner.strBannerText2 = TextOf(entry.title);
    banner.strBannerText3 = TextOf(entry.bannerId);
    return banner;
}

MiniAppInfo_t MiniAppFromEntry(const tamrix_smbCorp_MiniAppEntry& entry) {
    MiniAppInfo_t app;
    app.strAppId = TextOf(entry.appId);          // text 1
    app.strAppName = TextOf(entry.appName);      // text 7
    app.strAppDesc = TextOf(entry.appDesc);      // text 3
    app.strAppIcon = TextOf(entry.appIcon);      // text 6
    app.strAppText5 = TextOf(entry.appUrl);      // text 5
    app.strAppText6 = TextOf(entry.appCode);     // text 2
    app.strAppStatus = TextOf(entry.appStatus);  // text 4
    return app;
}

std::vector<MiniAppInfo_t> MiniAppsFromList(const free_buffer& list) {
    std::vector<MiniAppInfo_t> vec;
    const auto* pEntries = static_cast<const tamrix_smbCorp_MiniAppEntry*>(list.data);
    // Keeps a zero or negative count away from the size_t cast below, where -1 would turn into a
    // huge reserve.
    if (!pEntries || list.count <= 0)
        return vec;
    const int n = PageBounds::Kept(list.count, PageBounds::kMaxMiniApps, "UserManager: applications of an organisation");
    vec.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        vec.push_back(MiniAppFromEntry(pEntries[i]));
    return vec;
}

CorpInfo_t CorpFromEntry(const tamrix_smbCorp_CorpEntry& entry) {
    CorpInfo_t corp;
    corp.strCorpId = TextOf(entry.corpId);
    corp.strCorpName = TextOf(entry.corpName);
    corp.strCorpIcon = TextOf(entry.corpIcon);
    corp.strSdkParam = TextOf(entry.sdkParam);
    corp.strPushParam = TextOf(entry.pushParam);
    // An organisation without mini apps gets an empty vector and is still kept.
    corp.vecMiniApp = MiniAppsFromList(entry.miniApps);
    return corp;
}

}  // namespace ZRLogic
