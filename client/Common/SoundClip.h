#pragma once
// SoundClip: one sound file, played once or in a loop (the alarm tones, the snapshot sound, the
// ring of a call). The players are made by the sound library (SoundLibrary.h), which holds the
// multimedia code; the program keeps them through this class. A clip is a child of the QObject it
// was made for and goes with it.
// GUI thread only.
#include <QObject>
#include <QString>

class SoundClip : public QObject {
    Q_OBJECT
public:
    // A loop count that plays until Stop.
    static constexpr int kInfinite = -1;

    using QObject::QObject;

    // The file it plays.
    virtual QString FileName() const = 0;
    // How many times Play plays the file (1 when made; kInfinite for ever).
    virtual void SetLoops(int iLoops) = 0;
    virtual int Loops() const = 0;
    // Plays the file from its start; a file that cannot be played stays silent.
    virtual void Play() = 0;
    // Stops playing.
    virtual void Stop() = 0;
};
