/*
 * Loads the media library at most once and keeps the settings that arrive before it is there.
 * LoadInBackground and Api both move the state from idle to loading under the mutex, run the
 * loader without it and end in Finish, which stores the table, replays the kept settings and wakes
 * the waiters. The setters store their values under the same mutex and also call the SDK when the
 * table is present, so a setting is neither lost nor overtaken by an older one.
 */
#include "VideoPlayer/MediaModule.h"

#include <dlfcn.h>

#include <chrono>
#include <utility>

#include "vtl/DPrintLog.h"
#include "vtl/LibraryBeside.h"

namespace ZRLogic {

namespace {

// Gives the module's table, or null after logging why: the file did not open, the entry is absent,
// or one of the table's functions is null.
const MediaModuleApi* LoadLibraryBesideLogic()
{
    const auto started = std::chrono::steady_clock::now();
    // Beside the logic (the library, or a program that has the logic linked in). Never closed: SDK
    // threads and objects live until the process ends.
    std::string error;
    void* library = vtl::OpenLibraryBeside(reinterpret_cast<const void*>(&LoadLibraryBesideLogic), kMediaModuleFile,
                                           &error);
    if (!library) {
        VTL_LOG("MediaModule::Load", 6, "cannot load %s: %s", kMediaModuleFile, error.c_str());
        return nullptr;
    }
    using Entry = const MediaModuleApi* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(library, kMediaModuleEntry));
    const MediaModuleApi* api = entry ? entry() : nullptr;
    // Checked once here, so that callers may use each function of the table without a test of
    // their own.
    if (!api || !api->NewSdk || !api->InitOpenApi || !api->UninitOpenApi || !api->SetLogInfo) {
        VTL_LOG("MediaModule::Load", 6, "%s has no complete %s", kMediaModuleFile, kMediaModuleEntry);
        return nullptr;
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    VTL_LOG("MediaModule::Load", 4, "media module loaded in %lld ms", static_cast<long long>(ms));
    return api;
}

}  // namespace

MediaModule::MediaModule(Loader loader) : m_loader(std::move(loader)) {}

MediaModule::~MediaModule()
{
    if (m_thread.joinable())
        m_thread.join();
}

MediaModule& MediaModule::Process()
{
    // A local static is made on first use, once, also when several threads arrive together.
    static MediaModule module(&LoadLibraryBesideLogic);
    return module;
}

void MediaModule::LoadInBackground()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != State::kIdle)
        return;
    m_state = State::kLoading;
    // The thread is stored while the mutex is held; Finish needs that mutex, so the load cannot be
    // reported as done before this assignment is complete.
    m_thread = std::thread([this] { Finish(m_loader ? m_loader() : nullptr); });
}

const MediaModuleApi* MediaModule::Api()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_state == State::kLoading)
            m_loaded.wait(lock, [this] { return m_state == State::kDone; });
        if (m_state == State::kDone)
            return m_pApi;
        // Claims the load before unlocking, so that other callers wait for it and do not start a
        // second one.
        m_state = State::kLoading;
    }
    Finish(m_loader ? m_loader() : nullptr);
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pApi;
}

bool MediaModule::Loaded() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state == State::kDone;
}

void MediaModule::WaitForLoad()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The idle state satisfies the condition too, so this returns at once when no load ever began.
    m_loaded.wait(lock, [this] { return m_state != State::kLoading; });
}

void MediaModule::Finish(const MediaModuleApi* pApi)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pApi = pApi;
    m_state = State::kDone;
    // Under the same lock as the state change: a thread that gets the table from Api() finds the
    // settings already applied.
    ApplyLocked();
    m_loaded.notify_all();
}

void MediaModule::ApplyLocked()
{
    if (!m_pApi)
        return;
    // The log settings go first, so they are in place when the service is initialised.
    if (m_bLogSet)
        m_pApi->SetLogInfo(m_iLogLevel, m_strLogPath.c_str(), m_lLogMaxSize, m_iLogMode);
    if (m_bOpen)
        m_pApi->InitOpenApi(m_strHost.c_str(), m_iPort, m_strAppKey.c_str());
}

void MediaModule::SetLogInfo(int iLevel, const std::string& strPath, int64_t lMaxSize, int iMode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bLogSet = true;
    m_iLogLevel = iLevel;
    m_strLogPath = strPath;
    m_lLogMaxSize = lMaxSize;
    m_iLogMode = iMode;
    if (m_pApi)
        m_pApi->SetLogInfo(iLevel, strPath.c_str(), lMaxSize, iMode);
}

void MediaModule::InitOpenApi(const std::string& strHost, int iPort, const std::string& strAppKey)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = true;
    m_strHost = strHost;
    m_iPort = iPort;
    m_strAppKey = strAppKey;
    if (m_pApi)
        m_pApi->InitOpenApi(strHost.c_str(), iPort, strAppKey.c_str());
}

void MediaModule::UninitOpenApi()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clearing the flag also keeps a later load from replaying an address that was given before.
    m_bOpen = false;
    if (m_pApi)
        m_pApi->UninitOpenApi();
}

}  // namespace ZRLogic
