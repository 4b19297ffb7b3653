#pragma once
// TonePreview: one sound file played once, the way the settings page previews an alarm tone.
// Create() is the one place such a player is made; tests install a maker whose players record
// Play and Stop instead of sounding. A child of the QObject it is made for. Its clip comes from
// the sound library (SoundLibrary.h) at the first Play, which loads the library if no sound was
// made before; without the library it stays silent.
// GUI thread only.
#include <QObject>
#include <QString>
#include <functional>

class SoundClip;

class TonePreview : public QObject {
    Q_OBJECT
public:
    using Maker = std::function<TonePreview*(const QString& strFile, QObject* parent)>;

    TonePreview(const QString& strFile, QObject* parent);
    ~TonePreview() override;

    const QString& FileName() const { return m_strFile; }
    // Plays the file once from its start.
    virtual void Play();
    // Stops playing.
    virtual void Stop();

    // A player for `strFile`, made by the installed maker or else one of the sound library.
    static TonePreview* Create(const QString& strFile, QObject* parent);
    // Installs `maker` (an empty one restores the sound library's player); returns the one replaced.
    static Maker Install(Maker maker);

private:
    QString m_strFile;
    SoundClip* m_pSound = nullptr;  // a child, made at the first Play
};
