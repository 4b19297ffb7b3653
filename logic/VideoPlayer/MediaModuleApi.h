#pragma once
// MediaModuleApi: what the media module (libZRMedia.so: the media SDK and the players over it)
// gives the logic library. The module, with the media libraries under it (FFmpeg, PulseAudio and
// the codecs they bring), is loaded only when media is first needed (MediaModule), so that the
// program starts and shows its sign-in window without mapping and relocating them.
// Threads: any, as the SDK calls behind them.
#include <cstdint>

namespace ZRLogic {

class IMediaSdk;

struct MediaModuleApi {
    // A new IMediaSdk over the SDK (players, talk, downloads, picture decryption); the caller
    // deletes it.
    IMediaSdk* (*NewSdk)();
    // ZROpenSDK_Api::initOpenApi / uninitOpenApi.
    void (*InitOpenApi)(const char* szHost, int iPort, const char* szAppKey);
    void (*UninitOpenApi)();
    // ZROpenSdk_Utils::SetLogInfo (level and file mode as the SDK's enumerations).
    int (*SetLogInfo)(int iLevel, const char* szPath, int64_t lMaxSize, int iMode);
};

// The module's one exported function, by this name.
constexpr const char* kMediaModuleEntry = "ZRMediaModuleApi";
// The module's file, in the folder of the library that holds the logic.
constexpr const char* kMediaModuleFile = "libZRMedia.so";

}  // namespace ZRLogic

extern "C" const ZRLogic::MediaModuleApi* ZRMediaModuleApi();
