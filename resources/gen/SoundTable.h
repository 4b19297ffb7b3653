#pragma once
// One sound table (resources/sounds/<area>.json): a JSON array of entries, each a WAV file
// below the program folder made of a run of tones. Pure functions, any thread.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace resgen {

struct Tone {
    double frequency = 0;  // Hz; 0 is a pause
    double to = 0;         // Hz at the end of the tone (a sweep); 0: the same as `frequency`
    int milliseconds = 0;
    double volume = 0.6;                    // 0..1 of full scale
    QString wave = QStringLiteral("sine");  // sine, triangle, square
};

struct SoundEntry {
    QString where;  // "core.json[0]"
    QString path;   // relative to the program folder, ends in .wav
    int sampleRate = 22050;
    int repeat = 1;  // the tones are played this many times
    QVector<Tone> tones;
};

// Parses one table; on failure false with one message per faulty entry, `entries` holds the
// good ones.
bool ParseSoundTable(const QByteArray& json, const QString& tableName, QVector<SoundEntry>* entries,
                     QStringList* errors);

// Number of samples of the whole sound (every repeat).
qint64 SampleCount(const SoundEntry& entry);

// The sound as a WAV file: RIFF, PCM, 16-bit, mono, little-endian. Each tone starts and ends
// with a 5 ms fade so that no step clicks.
QByteArray SynthesizeWav(const SoundEntry& entry);

}  // namespace resgen
