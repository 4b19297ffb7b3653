#pragma once
// QSoundClip: a SoundClip over QSound (Qt's multimedia module). Lives in the sound library
// (see Common/SoundLibrary.h), which the program loads when the first sound is made.
// GUI thread only.
#include "Common/SoundClip.h"

class QSound;

class QSoundClip : public SoundClip {
    Q_OBJECT
public:
    QSoundClip(const QString& strFile, QObject* parent);

    QString FileName() const override;
    void SetLoops(int iLoops) override;
    int Loops() const override;
    void Play() override;
    void Stop() override;

private:
    QSound* m_pSound;  // a child
};
