#pragma once
// How the cloud's banner, mini-app and organisation entries become the records the client
// program reads. A banner entry's three texts go in reverse order; a mini-app entry's seven
// texts go in the order 1, 7, 3, 6, 5, 2, 4. An absent text becomes "".
// Threads: any (pure functions).
#include <tamrix/tamrix.h>

#include <string>
#include <vector>

#include "ZRLogicRecords.h"

namespace ZRLogic {

std::string TextOf(const char* szText);

BannerInfo_t BannerFromEntry(const tamrix_smbClient_BannerEntry& entry);
MiniAppInfo_t MiniAppFromEntry(const tamrix_smbCorp_MiniAppEntry& entry);
// The mini apps of a list of tamrix_smbCorp_MiniAppEntry, in order.
std::vector<MiniAppInfo_t> MiniAppsFromList(const free_buffer& list);
CorpInfo_t CorpFromEntry(const tamrix_smbCorp_CorpEntry& entry);

}  // namespace ZRLogic
