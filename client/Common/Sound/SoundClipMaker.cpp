// The sound library's entry point (see Common/SoundLibrary.h): a SoundLibrary::Maker.
#include "Common/Sound/QSoundClip.h"

extern "C" __attribute__((visibility("default"))) SoundClip* VeskProSoundMakeClip(const QString& strFile,
                                                                                  QObject* parent)
{
    return new QSoundClip(strFile, parent);
}
