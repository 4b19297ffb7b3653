/*
 * Reads a JSON table of sounds into checked entries and renders an entry as the bytes of a WAV
 * file. Parsing gathers every problem of an entry and its tones in one list, and the entry is kept
 * when that list stays empty. Rendering does no checks of its own and relies on the ranges
 * enforced here. Its header and its sample loop take their lengths from the same helper, so the
 * declared size matches the data written.
 */
#include "SoundTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QtEndian>
#include <QtMath>
#include <cmath>

#include "PictureTable.h"

namespace resgen {
namespace {

// JSON numbers arrive as doubles, so 3.0 passes as 3 and 3.5 fails. A missing field is not a
// double and fails too. On failure `out` keeps its default.
bool WholeNumber(const QJsonValue& v, int lo, int hi, int* out) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The range is tested before the cast, because converting a double that an int cannot hold is
    // undefined.
    if (std::floor(d) != d || d < lo || d > hi)
        return false;
    *out = static_cast<int>(d);
    return true;
}

bool Number(const QJsonValue& v, double lo, double hi, double* out) {
    if (!v.isDouble() || v.toDouble() < lo || v.toDouble() > hi)
        return false;
    *out = v.toDouble();
    return true;
}

// Goes on after a bad field so that one run reports them all. The tone may then be half filled,
// which is harmless because the caller drops an entry with problems.
void ParseTone(const QJsonValue& value, int index, Tone* tone, QStringList* problems) {
    const QString at = QStringLiteral("tone %1: ").arg(index);
    if (!value.isObject()) {
        problems->append(at + QStringLiteral("must be an object"));
        return;
    }
    const QJsonObject o = value.toObject();
    static const QSet<QString> fields = {"freq", "to", "ms", "volume", "wave"};
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!fields.contains(it.key()))
            problems->append(at + QStringLiteral("unknown field \"%1\"").arg(it.key()));
    }
    // Required even for a pause, which has to say "freq": 0.
    if (!Number(o.value("freq"), 0, 12000, &tone->frequency))
        problems->append(at + QStringLiteral("\"freq\" must be a number of Hz from 0 to 12000"));
    // Starts at 1 because 0 is the default that means no sweep.
    if (o.contains("to") && !Number(o.value("to"), 1, 12000, &tone->to))
        problems->append(at + QStringLiteral("\"to\" must be a number of Hz from 1 to 12000"));
    if (!WholeNumber(o.value("ms"), 1, 10000, &tone->milliseconds))
        problems->append(at + QStringLiteral("\"ms\" must be a whole number from 1 to 10000"));
    if (o.contains("volume") && !Number(o.value("volume"), 0, 1, &tone->volume))
        problems->append(at + QStringLiteral("\"volume\" must be a number from 0 to 1"));
    // A value that is not a string reads as empty and so fails the list check as well.
    if (o.contains("wave")) {
        tone->wave = o.value("wave").toString();
        if (!QStringList{"sine", "triangle", "square"}.contains(tone->wave))
            problems->append(at + QStringLiteral("\"wave\" is one of: sine, triangle, square"));
    }
}

// Takes radians and returns -1..1. The arcsine of a sine is a straight ramp between -pi/2 and
// pi/2, which 2/pi scales to full range: phase pi/4 gives 0.5.
double Wave(const QString& wave, double phase) {
    const double s = std::sin(phase);
    if (wave == QLatin1String("square"))
        return s >= 0 ? 0.8 : -0.8;  // a little quieter: a square wave sounds louder
    if (wave == QLatin1String("triangle"))
        return 2.0 / M_PI * std::asin(s);
    return s;
}

void PutLe16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void PutLe32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Multiplies before dividing, then truncates: 1 ms at 22050 Hz is 22 samples.
qint64 ToneSamples(const Tone& tone, int rate) {
    return static_cast<qint64>(tone.milliseconds) * rate / 1000;
}

}  // namespace

// Appends to both lists without clearing them. A faulty entry does not stop the loop, and an empty
// array is valid.
bool ParseSoundTable(const QByteArray& json, const QString& tableName, QVector<SoundEntry>* entries,
                     QStringList* errors) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray()) {
        errors->append(
            QStringLiteral("%1: the table must be a JSON array of entries%2")
                .arg(tableName, parseError.error != QJsonParseError::NoError
                                    ? QStringLiteral(" (") + parseError.errorString() + QLatin1Char(')')
                                    : QString()));
        return false;
    }
    bool ok = true;
    const QJsonArray array = doc.array();
    for (int i = 0; i < array.size(); ++i) {
        SoundEntry e;
        e.where = QStringLiteral("%1[%2]").arg(tableName).arg(i);
        QStringList problems;
        // A value that is not an object becomes an empty one, so the checks below run on it and
        // also report the missing path and tones.
        const QJsonObject o = array.at(i).toObject();
        if (!array.at(i).isObject())
            problems.append(QStringLiteral("an entry must be a JSON object"));
        // Unknown names are errors, so a misspelt optional field cannot silently fall back to its
        // default. "comment" is accepted but not read.
        static const QSet<QString> fields = {"path", "sampleRate", "repeat", "tones", "comment"};
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!fields.contains(it.key()))
                problems.append(QStringLiteral("unknown field \"%1\"").arg(it.key()));
        }
        e.path = o.value("path").toString();
        // The shared path check lets '#' through for numbered picture runs; a sound is a single
        // file, so it is refused here.
        if (!IsSafeRelativePath(e.path) || e.path.contains(QLatin1Char('#')) ||
            !e.path.endsWith(QLatin1String(".wav")))
            problems.append(QStringLiteral("\"path\" must be a .wav file below the program folder"));
        if (o.contains("sampleRate") && !WholeNumber(o.value("sampleRate"), 8000, 48000, &e.sampleRate))
            problems.append(QStringLiteral("\"sampleRate\" must be a whole number from 8000 to 48000"));
        if (o.contains("repeat") && !WholeNumber(o.value("repeat"), 1, 20, &e.repeat))
            problems.append(QStringLiteral("\"repeat\" must be a whole number from 1 to 20"));
        const QJsonArray tones = o.value("tones").toArray();
        if (tones.isEmpty())
            problems.append(QStringLiteral("\"tones\" must be a non-empty array"));
        for (int t = 0; t < tones.size(); ++t) {
            Tone tone;
            ParseTone(tones.at(t), t, &tone, &problems);
            e.tones.append(tone);
        }
        if (!problems.isEmpty()) {
            for (const QString& p : problems)
                errors->append(QStringLiteral("%1: %2").arg(e.where, p));
            ok = false;
            continue;
        }
        entries->append(e);
    }
    return ok;
}

// Two 100 ms tones at 22050 Hz played 3 times give 2205 * 2 * 3 = 13230 samples.
qint64 SampleCount(const SoundEntry& entry) {
    qint64 n = 0;
    for (const Tone& tone : entry.tones)
        n += ToneSamples(tone, entry.sampleRate);
    return n * entry.repeat;
}

QByteArray SynthesizeWav(const SoundEntry& entry) {
    const qint64 samples = SampleCount(entry);
    const quint32 dataBytes = static_cast<quint32>(samples * 2);
    QByteArray out;
    out.reserve(static_cast<int>(44 + dataBytes));
    out.append("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 44 header bytes less 8 is 36.
    PutLe32(out, 36 + dataBytes);
    out.append("WAVEfmt ", 8);
    PutLe32(out, 16);  // size of the format chunk
    PutLe16(out, 1);   // PCM
    PutLe16(out, 1);   // mono
    PutLe32(out, static_cast<quint32>(entry.sampleRate));
    PutLe32(out, static_cast<quint32>(entry.sampleRate * 2));  // bytes per second
    PutLe16(out, 2);                                           // bytes per sample frame
    PutLe16(out, 16);                                          // bits per sample
    out.append("data", 4);
    PutLe32(out, dataBytes);

    const double rate = entry.sampleRate;
    // 110 samples at 22050 Hz. The lowest rate the parser accepts, 8000, still gives 40, so the
    // division by `fade` below is never by zero for a parsed entry.
    const qint64 fade = static_cast<qint64>(rate * 0.005);
    for (int r = 0; r < entry.repeat; ++r) {
        for (const Tone& tone : entry.tones) {
            const qint64 n = ToneSamples(tone, entry.sampleRate);
            const double end = tone.to > 0 ? tone.to : tone.frequency;
            double phase = 0;
            for (qint64 i = 0; i < n; ++i) {
                double v = 0;
                if (tone.frequency > 0) {
                    // Dividing by n - 1 makes the last sample land exactly on `end`; qMax covers a
                    // tone of one sample.
                    const double f = tone.frequency + (end - tone.frequency) * i / qMax<qint64>(1, n - 1);
                    v = Wave(tone.wave, phase) * tone.volume;
                    // The phase is summed step by step because the frequency may change with each
                    // sample; deriving it from the current frequency and elapsed time would
                    // distort a sweep.
                    phase += 2 * M_PI * f / rate;
                    if (phase > 2 * M_PI)
                        phase -= 2 * M_PI;
                    // Distance to the nearer end, so the first and last samples are silent. A tone
                    // shorter than two fades never reaches its full volume: with 22 samples the
                    // factor peaks at 10/110.
                    const qint64 edge = qMin(i, n - 1 - i);
                    if (edge < fade)
                        v *= static_cast<double>(edge) / fade;
                }
                // Pauses pass through here as zeros, which keeps the sample count right. The cast
                // to unsigned keeps the bit pattern of negative values.
                PutLe16(out, static_cast<quint16>(static_cast<qint16>(qRound(v * 32767))));
            }
        }
    }
    return out;
}

}  // namespace resgen
