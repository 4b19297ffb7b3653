/*
 * Hands out sound clips through a maker function found in a separately loaded library. MakeClip
 * runs the loader at its first call and keeps the resulting pointer for later ones. Because the
 * loader is passed in and Current prefers an installed object, the source of sounds can be swapped
 * without touching the callers.
 */
#include "Common/SoundLibrary.h"

#include <dlfcn.h>

#include <QElapsedTimer>
#include <string>
#include <utility>

#include "Common/SoundClip.h"
#include "vtl/DPrintLog.h"
#include "vtl/LibraryBeside.h"

const char* const SoundLibrary::kFileName = "libVeskProSound.so";
const char* const SoundLibrary::kMakerName = "VeskProSoundMakeClip";

SoundLibrary::SoundLibrary(Loader loader) : m_loader(std::move(loader)) {}

SoundLibrary& SoundLibrary::Process()
{
    // Creating the object loads nothing; the lambda runs only when MakeClip first needs it.
    static SoundLibrary library([] { return LoadBesideProgram(kFileName); });
    return library;
}

namespace {
SoundLibrary* g_installed = nullptr;
}  // namespace

SoundLibrary& SoundLibrary::Current()
{
    return g_installed ? *g_installed : Process();
}

SoundLibrary* SoundLibrary::Install(SoundLibrary* library)
{
    return std::exchange(g_installed, library);
}

SoundLibrary::Maker SoundLibrary::LoadBesideProgram(const char* fileName)
{
    QElapsedTimer timer;
    timer.start();
    std::string error;
    // The address of a function in this module tells the helper whose folder to search.
    void* library = vtl::OpenLibraryBeside(reinterpret_cast<const void*>(&SoundLibrary::LoadBesideProgram),
                                           fileName, &error);
    if (!library) {
        VTL_LOG("SoundLibrary::Load", 6, "no sound: cannot load %s: %s", fileName, error.c_str());
        return nullptr;
    }
    auto maker = reinterpret_cast<Maker>(dlsym(library, kMakerName));
    if (!maker) {
        VTL_LOG("SoundLibrary::Load", 6, "no sound: %s has no %s", fileName, kMakerName);
        return nullptr;
    }
    VTL_LOG("SoundLibrary::Load", 4, "%s loaded in %lld ms", fileName, static_cast<long long>(timer.elapsed()));
    // The library is left open on purpose: the maker and the code of its clips live inside it.
    return maker;
}

SoundClip* SoundLibrary::MakeClip(const QString& strFile, QObject* parent)
{
    if (!m_bTried) {
        // Set before loading, so a failed load is not repeated for each sound.
        m_bTried = true;
        m_maker = m_loader ? m_loader() : nullptr;
    }
    // Without a maker the caller gets null and must check before playing.
    return m_maker ? m_maker(strFile, parent) : nullptr;
}
