// The media module's entry: the table of its calls (see MediaModuleApi.h).
#include "VideoPlayer/MediaModuleApi.h"
#include "VideoPlayer/ZROpenMediaSdk.h"
#include "ZROpenSDK_Api.h"
#include "ZROpenSdk_Utils.h"

namespace {

ZRLogic::IMediaSdk* NewSdk()
{
    return new ZRLogic::ZROpenMediaSdk;
}

void InitOpenApi(const char* szHost, int iPort, const char* szAppKey)
{
    ZROpenSDK_Api::GetInstance()->initOpenApi(szHost, iPort, szAppKey);
}

void UninitOpenApi()
{
    ZROpenSDK_Api::GetInstance()->uninitOpenApi();
}

int SetLogInfo(int iLevel, const char* szPath, int64_t lMaxSize, int iMode)
{
    return ZROpenSdk_Utils::SetLogInfo(static_cast<OpenSDK_LogLevel>(iLevel), szPath, lMaxSize,
                                       static_cast<OpenSdk_LogFileMode>(iMode));
}

// Filled by position: the order has to follow the fields of MediaModuleApi.
const ZRLogic::MediaModuleApi kApi = {&NewSdk, &InitOpenApi, &UninitOpenApi, &SetLogInfo};

}  // namespace

// C linkage keeps the name exactly as kMediaModuleEntry spells it, and default visibility lets
// dlsym find it even when the library is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const ZRLogic::MediaModuleApi* ZRMediaModuleApi()
{
    // The table is static, so the pointer stays valid as long as the library is loaded.
    return &kApi;
}
