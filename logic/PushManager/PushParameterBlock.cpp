#include "PushManager/PushParameterBlock.h"

#include <cstring>
#include <string>

#include <push/PushSettings.h>

namespace ZRLogic {

namespace {

// Bounded copy into a zeroed array: a value as long as the array fills it without a
// terminating zero.
template <size_t N>
void Put(char (&field)[N], const std::string& value) {
    std::memcpy(field, value.data(), value.size() < N ? value.size() : N);
}

}  // namespace

void PushParameterBlock::Fill(const PushStartInfo_t& info, Tarvolin::SDK::CPM_PARAMETER& block) {
    std::memset(&block, 0, sizeof(block));
    const std::string strAppKey = Tarvolin::SDK::PushSettings::AppSecret();
    Put(block.szClientType, "pc");
    Put(block.szClientId, info.strClientId);
    Put(block.szAppId, Tarvolin::SDK::PushSettings::AppId());
    Put(block.szSdkVersion, "1.0");
    Put(block.szAppKey, strAppKey);
    Put(block.szAppSecret, strAppKey);
    Put(block.szProject, info.strProject);
    Put(block.szClientOS, info.strClientOS);
    Put(block.szClientVersion, info.strClientVersion);
    Put(block.szScope, "Base");
}

}  // namespace ZRLogic
