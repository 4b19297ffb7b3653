/*
 * Plays one sound file through a clip made on demand, and lets Create hand out a substitute player
 * when a maker is installed.
 */
#include "Common/TonePreview.h"

#include <utility>

#include "Common/SoundClip.h"
#include "Common/SoundLibrary.h"

namespace {
// A function-local static is built at first use, so installing a maker does not depend on start-up
// order.
TonePreview::Maker& InstalledMaker()
{
    static TonePreview::Maker maker;
    return maker;
}
}  // namespace

TonePreview::TonePreview(const QString& strFile, QObject* parent) : QObject(parent), m_strFile(strFile) {}

TonePreview::~TonePreview() = default;

void TonePreview::Play()
{
    // A failed attempt leaves the pointer null, so the next Play tries again.
    if (!m_pSound)
        m_pSound = SoundLibrary::Current().MakeClip(m_strFile, this);
    if (m_pSound)
        m_pSound->Play();
}

void TonePreview::Stop()
{
    if (m_pSound)
        m_pSound->Stop();
}

TonePreview* TonePreview::Create(const QString& strFile, QObject* parent)
{
    const Maker& maker = InstalledMaker();
    return maker ? maker(strFile, parent) : new TonePreview(strFile, parent);
}

TonePreview::Maker TonePreview::Install(Maker maker)
{
    return std::exchange(InstalledMaker(), std::move(maker));
}
