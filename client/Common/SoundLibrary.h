#pragma once
// SoundLibrary: the program's sounds play through Qt's multimedia module, which with the audio
// libraries under it (PulseAudio and the sound-file codecs it brings) lives in a library of its
// own, VeskProSound beside VeskProCore, so that the program starts without mapping and
// relocating them. The library is loaded when the first sound is made (once, on the GUI thread),
// never at start-up. When it cannot be loaded the program goes on without sound and says why in
// its log.
//
// GUI thread only.
#include <QString>
#include <functional>

class QObject;
class SoundClip;

class SoundLibrary {
public:
    // Makes a player of a file, a child of `parent`, inside the library.
    using Maker = SoundClip* (*)(const QString& strFile, QObject* parent);
    // Loads the library and answers its maker; null when it cannot be loaded.
    using Loader = std::function<Maker()>;

    // The library's file name; it sits in the folder of VeskProCore.
    static const char* const kFileName;
    // The library's one exported function, by this name (a Maker).
    static const char* const kMakerName;

    explicit SoundLibrary(Loader loader);
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    // The process's sounds: kFileName beside VeskProCore.
    static SoundLibrary& Process();
    // The installed library, or the process's when none is installed; every sound is made here.
    static SoundLibrary& Current();
    // Installs `library` (not owned; null restores the process's); returns the one replaced.
    static SoundLibrary* Install(SoundLibrary* library);
    // Loads `fileName` from the folder of VeskProCore and answers its kMakerName; a library that
    // cannot be loaded, or has no maker, gives a level-6 log line and null.
    static Maker LoadBesideProgram(const char* fileName);

    // A new player of `strFile`, a child of `parent`. The library is loaded at the first call;
    // null when it cannot be (tried once).
    SoundClip* MakeClip(const QString& strFile, QObject* parent);
    // Whether the library is loaded (false before the first clip and when it could not be).
    bool Loaded() const { return m_maker != nullptr; }

private:
    Loader m_loader;
    bool m_bTried = false;
    Maker m_maker = nullptr;
};
