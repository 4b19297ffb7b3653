/*
 * Plays a sound by passing each call on to one QSound, which is a child of the clip and is deleted
 * with it.
 */
#include "Common/Sound/QSoundClip.h"

#include <QSound>

// SetLoops passes the count on unchanged, so both constants must be equal.
static_assert(SoundClip::kInfinite == QSound::Infinite, "the loop count for ever is QSound's");

QSoundClip::QSoundClip(const QString& strFile, QObject* parent)
    : SoundClip(parent), m_pSound(new QSound(strFile, this))
{
}

QString QSoundClip::FileName() const
{
    return m_pSound->fileName();
}

void QSoundClip::SetLoops(int iLoops)
{
    m_pSound->setLoops(iLoops);
}

int QSoundClip::Loops() const
{
    return m_pSound->loops();
}

void QSoundClip::Play()
{
    m_pSound->play();
}

void QSoundClip::Stop()
{
    m_pSound->stop();
}
