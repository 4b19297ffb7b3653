#pragma once
// MediaModule: the media module (MediaModuleApi.h) loaded once, on demand or ahead in a thread of
// its own, and the SDK settings the logic gives before it is loaded: the log settings (from Init)
// and the media service's address (from the sign-in) are kept and handed to the SDK when the
// module comes; after that every setting goes to the SDK at once.
//
// The process has one (Process()): it loads libZRMedia.so from the folder of the code that holds
// the logic. Tests make their own with a loader of their choice.
//
// Threads: any. The loader runs without the lock; the SDK's setting calls run under it (they take
// only the SDK's own locks and call nothing back).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "VideoPlayer/MediaModuleApi.h"

namespace ZRLogic {

class MediaModule {
public:
    // Loads the module and answers its table; null when it cannot be loaded.
    using Loader = std::function<const MediaModuleApi*()>;

    explicit MediaModule(Loader loader);
    // Waits for a load in progress.
    ~MediaModule();
    MediaModule(const MediaModule&) = delete;
    MediaModule& operator=(const MediaModule&) = delete;

    // The process's module (libZRMedia.so beside the logic).
    static MediaModule& Process();

    // Starts loading in a thread of its own unless a load began already; returns at once. For a
    // moment when nothing else loads libraries: the program asks for it (ZRLogic::PrepareMedia)
    // once its main window is on the screen.
    void LoadInBackground();
    // The module's table: loads it now on the caller's thread, or waits for a load in progress.
    // Null when it could not be loaded (not tried again).
    const MediaModuleApi* Api();
    // Whether a load has ended (with or without the module).
    bool Loaded() const;
    // Returns once no load is in progress; starts none. The logic's UnInit calls it, so that the
    // program never ends while a load in a thread runs the libraries' initialisers.
    void WaitForLoad();

    // The SDK's log settings (ZROpenSdk_Utils::SetLogInfo); the last ones reach the SDK.
    void SetLogInfo(int iLevel, const std::string& strPath, int64_t lMaxSize, int iMode);
    // Where the media service is (ZROpenSDK_Api::initOpenApi). Loads nothing: a load during the
    // sign-in holds the dynamic loader's lock while the GUI thread builds the main window.
    void InitOpenApi(const std::string& strHost, int iPort, const std::string& strAppKey);
    // Forgets the media service (ZROpenSDK_Api::uninitOpenApi); never loads the module.
    void UninitOpenApi();

private:
    enum class State { kIdle, kLoading, kDone };

    // Publishes the loaded table and hands it the kept settings.
    void Finish(const MediaModuleApi* pApi);
    void ApplyLocked();

    Loader m_loader;
    mutable std::mutex m_mutex;
    std::condition_variable m_loaded;
    State m_state = State::kIdle;
    const MediaModuleApi* m_pApi = nullptr;
    std::thread m_thread;

    bool m_bLogSet = false;
    int m_iLogLevel = 0;
    std::string m_strLogPath;
    int64_t m_lLogMaxSize = 0;
    int m_iLogMode = 0;

    bool m_bOpen = false;
    std::string m_strHost;
    int m_iPort = 0;
    std::string m_strAppKey;
};

}  // namespace ZRLogic
