// Tones: the sound table format and the WAV files made from it (header, length, pitch, pauses,
// fades, sweeps, repeats).
#include <QTest>
#include <QtEndian>
#include <cmath>

#include "SoundTable.h"

using resgen::SoundEntry;

namespace {

// Checks the sound table parser and the WAV synthesis by turning small JSON entries into sound and
// reading the bytes back. Faulty entries go straight to the parser and must be refused with the
// expected message. Good ones pass through ParseOne and SynthesizeWav; Decode then splits the
// bytes into header fields and samples, which Pitch and Peak measure over half-open sample ranges.
// The tests share no state, since each parses its own entry, so their order does not matter.
struct Wav {
    QByteArray riff, wave, fmt, data;
    quint32 riffSize = 0, fmtSize = 0, rate = 0, byteRate = 0, dataSize = 0;
    quint16 format = 0, channels = 0, blockAlign = 0, bits = 0;
    QVector<qint16> samples;
};

// Reads each field at its fixed place in a 44-byte header, without searching for chunks. Shorter
// input gives the default Wav, whose empty tags and zero numbers then fail the header comparisons.
Wav Decode(const QByteArray& bytes) {
    Wav w;
    if (bytes.size() < 44)
        return w;
    const char* p = bytes.constData();
    w.riff = bytes.mid(0, 4);
    w.riffSize = qFromLittleEndian<quint32>(p + 4);
    w.wave = bytes.mid(8, 4);
    w.fmt = bytes.mid(12, 4);
    w.fmtSize = qFromLittleEndian<quint32>(p + 16);
    w.format = qFromLittleEndian<quint16>(p + 20);
    w.channels = qFromLittleEndian<quint16>(p + 22);
    w.rate = qFromLittleEndian<quint32>(p + 24);
    w.byteRate = qFromLittleEndian<quint32>(p + 28);
    w.blockAlign = qFromLittleEndian<quint16>(p + 32);
    w.bits = qFromLittleEndian<quint16>(p + 34);
    w.data = bytes.mid(36, 4);
    w.dataSize = qFromLittleEndian<quint32>(p + 40);
    // Samples run to the end of the bytes, whatever dataSize says, so the tests can compare the
    // two. The i + 1 bound leaves out an odd last byte.
    for (int i = 44; i + 1 < bytes.size(); i += 2)
        w.samples.append(qFromLittleEndian<qint16>(p + i));
    return w;
}

// Frequency estimated from the rising zero crossings of samples [from, to).
double Pitch(const QVector<qint16>& s, int from, int to, int rate) {
    int crossings = 0, firstCrossing = -1, lastCrossing = -1;
    // Starts one past `from`, so that s[i - 1] stays inside the range and a neighbouring tone adds
    // no crossing.
    for (int i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (firstCrossing < 0)
                firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    // One crossing spans no full period, and the division below would be by zero; silence ends
    // here as well.
    if (crossings < 2)
        return 0;
    // N crossings enclose N - 1 periods: crossings at 50, 100 and 150 at rate 22050 give 2 * 22050
    // / 100 = 441 Hz.
    return (crossings - 1) * static_cast<double>(rate) / (lastCrossing - firstCrossing);
}

// Largest distance from zero in [from, to), 0 for an empty range. Samples are widened to int
// because the magnitude of -32768 does not fit in a qint16.
int Peak(const QVector<qint16>& s, int from, int to) {
    int peak = 0;
    for (int i = from; i < to; ++i)
        peak = qMax(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

// For entries that must be valid: wraps the object in brackets to make a one-entry table. A parse
// failure ends the whole test program, as the caller would have nothing to measure.
SoundEntry ParseOne(const QByteArray& entry) {
    QVector<SoundEntry> entries;
    QStringList errors;
    if (!resgen::ParseSoundTable("[" + entry + "]", "t.json", &entries, &errors) || entries.size() != 1)
        qFatal("fixture does not parse: %s", qPrintable(errors.join('\n')));
    return entries.first();
}

}  // namespace

class SoundTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row breaks one rule and keeps the rest of the entry valid, so that the message can be
    // traced to that rule. The message is only a fragment of the expected error text.
    void refusesFaultyEntries_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("message");
        QTest::newRow("no wav") << QByteArray(
                                       R"({"path": "AlarmSounds/1.mp3", "tones": [{"freq": 440, "ms": 10}]})")
                                << "must be a .wav file below the program folder";
        QTest::newRow("outside") << QByteArray(R"({"path": "../1.wav", "tones": [{"freq": 440, "ms": 10}]})")
                                 << "must be a .wav file below the program folder";
        QTest::newRow("no tones") << QByteArray(R"({"path": "a.wav", "tones": []})")
                                  << "\"tones\" must be a non-empty array";
        QTest::newRow("rate")
            << QByteArray(R"({"path": "a.wav", "sampleRate": 96000, "tones": [{"freq": 440, "ms": 10}]})")
            << "\"sampleRate\" must be a whole number from 8000 to 48000";
        QTest::newRow("repeat")
            << QByteArray(R"({"path": "a.wav", "repeat": 0, "tones": [{"freq": 440, "ms": 10}]})")
            << "\"repeat\" must be a whole number from 1 to 20";
        QTest::newRow("freq") << QByteArray(R"({"path": "a.wav", "tones": [{"freq": -1, "ms": 10}]})")
                              << "tone 0: \"freq\"";
        QTest::newRow("ms") << QByteArray(R"({"path": "a.wav", "tones": [{"freq": 440, "ms": 0}]})")
                            << "tone 0: \"ms\"";
        // The fault sits in the second tone, so the message must count tones from 0 and name tone
        // 1.
        QTest::newRow("volume")
            << QByteArray(
                   R"({"path": "a.wav", "tones": [{"freq": 440, "ms": 5}, {"freq": 440, "ms": 5, "volume": 2}]})")
            << "tone 1: \"volume\"";
        QTest::newRow("wave") << QByteArray(
                                     R"({"path": "a.wav", "tones": [{"freq": 440, "ms": 5, "wave": "saw"}]})")
                              << "\"wave\" is one of: sine, triangle, square";
        // A valid "tones" stands beside the stray "tone", which leaves the unknown name as the
        // only fault.
        QTest::newRow("field") << QByteArray(
                                      R"({"path": "a.wav", "tone": [], "tones": [{"freq": 440, "ms": 5}]})")
                               << "unknown field \"tone\"";
    }

    void refusesFaultyEntries() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, message);
        QVector<SoundEntry> entries;
        QStringList errors;
        QVERIFY(!resgen::ParseSoundTable("[" + entry + "]", "t.json", &entries, &errors));
        // A refused entry must not reach the output list either, not even half filled.
        QVERIFY(entries.isEmpty());
        QVERIFY2(errors.join('\n').contains(message), qPrintable(errors.join('\n')));
        // The contains check above has already failed if there are no errors, so first() has an
        // element here. The index is 0 because the table holds one entry.
        QVERIFY(errors.first().startsWith("t.json[0]: "));
    }

    // 250 ms at 16000 samples a second is 4000 samples of 2 bytes, so 8000 data bytes and a rate
    // of 32000 bytes a second. The RIFF size leaves out its own first 8 bytes: 8044 - 8 = 8036.
    void writesAPcmWaveHeader() {
        const SoundEntry e =
            ParseOne(R"({"path": "a.wav", "sampleRate": 16000, "tones": [{"freq": 500, "ms": 250}]})");
        const QByteArray bytes = resgen::SynthesizeWav(e);
        const Wav w = Decode(bytes);
        QCOMPARE(w.riff, QByteArray("RIFF"));
        QCOMPARE(w.wave, QByteArray("WAVE"));
        QCOMPARE(w.fmt, QByteArray("fmt "));
        QCOMPARE(w.data, QByteArray("data"));
        QCOMPARE(w.fmtSize, 16u);
        QCOMPARE(w.format, quint16(1));
        QCOMPARE(w.channels, quint16(1));
        QCOMPARE(w.rate, 16000u);
        QCOMPARE(w.byteRate, 32000u);
        QCOMPARE(w.blockAlign, quint16(2));
        QCOMPARE(w.bits, quint16(16));
        QCOMPARE(w.dataSize, 4000u * 2);
        QCOMPARE(w.riffSize, static_cast<quint32>(bytes.size() - 8));
        QCOMPARE(w.samples.size(), 4000);
        QCOMPARE(resgen::SampleCount(e), 4000);
    }

    void playsEachToneAtItsPitchAndLength() {
        const SoundEntry e = ParseOne(R"({"path": "a.wav", "sampleRate": 22050, "tones": [
            {"freq": 440, "ms": 200}, {"freq": 0, "ms": 100}, {"freq": 1320, "ms": 200, "wave": "triangle"},
            {"freq": 880, "ms": 200, "wave": "square", "volume": 0.3}]})");
        const Wav w = Decode(resgen::SynthesizeWav(e));
        // The lengths used here convert without rounding: 200, 300, 500 and 700 ms are samples
        // 4410, 6615, 11025 and 15435.
        auto at = [](int ms) { return ms * 22050 / 1000; };  // first sample after `ms`
        QCOMPARE(w.samples.size(), at(700));
        // Pitches may be off by 2 percent, for 440 Hz by 8.8 Hz, since crossings are only located
        // to a whole sample.
        QVERIFY(qAbs(Pitch(w.samples, 0, at(200), 22050) - 440) < 440 * 0.02);
        QCOMPARE(Peak(w.samples, at(200), at(300)), 0);  // the pause is silent
        QVERIFY(qAbs(Pitch(w.samples, at(300), at(500), 22050) - 1320) < 1320 * 0.02);
        QVERIFY(qAbs(Pitch(w.samples, at(500), at(700), 22050) - 880) < 880 * 0.02);
        // Volume: 0.6 of full scale by default, 0.3 (of the square's 0.8) where asked.
        QVERIFY(qAbs(Peak(w.samples, 0, at(200)) - 0.6 * 32767) < 200);
        // 0.3 * 0.8 * 32767 is about 7864, and the peak may differ from it by less than 200.
        QVERIFY(qAbs(Peak(w.samples, at(500), at(700)) - 0.3 * 0.8 * 32767) < 200);
    }

    // At 20000 samples a second a 1000 Hz period takes 20 samples. The first 20 therefore hold a
    // whole wave, and a peak below 8191 there comes from the fade, not from a wave that has yet to
    // rise. The middle window holds five periods and must pass 29490.
    void fadesInAndOut() {
        const SoundEntry e = ParseOne(
            R"({"path": "a.wav", "sampleRate": 20000, "tones": [{"freq": 1000, "ms": 100, "volume": 1}]})");
        const Wav w = Decode(resgen::SynthesizeWav(e));
        QCOMPARE(w.samples.first(), qint16(0));
        QCOMPARE(w.samples.last(), qint16(0));
        QVERIFY(Peak(w.samples, 0, 20) < 32767 / 4);            // first millisecond: still quiet
        QVERIFY(Peak(w.samples, 1000, 1100) > 32767 * 9 / 10);  // the middle: full
    }

    // An even sweep from 500 to 1500 Hz averages about 550 Hz in its first tenth and 1450 Hz in
    // its last. The bounds leave room around these but exclude the end pitches themselves, so a
    // tone that stays at one pitch fails.
    void sweepsFromOnePitchToAnother() {
        const SoundEntry e = ParseOne(
            R"({"path": "a.wav", "sampleRate": 22050, "tones": [{"freq": 500, "to": 1500, "ms": 1000}]})");
        const Wav w = Decode(resgen::SynthesizeWav(e));
        const double start = Pitch(w.samples, 0, 2205, 22050);     // the first 100 ms
        const double end = Pitch(w.samples, 19845, 22050, 22050);  // the last 100 ms
        QVERIFY2(start > 500 && start < 650, qPrintable(QString::number(start)));
        QVERIFY2(end > 1350 && end < 1500, qPrintable(QString::number(end)));
    }

    // The run ends in a pause, so the length check also shows that the 30 ms of silence are
    // repeated with the tone. The second and third runs must then equal the single one sample for
    // sample.
    void repeatsTheWholeRun() {
        const QByteArray tones = R"("tones": [{"freq": 700, "ms": 50}, {"freq": 0, "ms": 30}])";
        const SoundEntry once = ParseOne(R"({"path": "a.wav", )" + tones + "}");
        const SoundEntry thrice = ParseOne(R"({"path": "a.wav", "repeat": 3, )" + tones + "}");
        const Wav a = Decode(resgen::SynthesizeWav(once));
        const Wav b = Decode(resgen::SynthesizeWav(thrice));
        QCOMPARE(b.samples.size(), a.samples.size() * 3);
        QCOMPARE(b.samples.mid(a.samples.size(), a.samples.size()), a.samples);
        QCOMPARE(b.samples.mid(2 * a.samples.size()), a.samples);
    }
};

// The Q_OBJECT class lives in this .cpp, so its moc output has to be included below. No GUI
// application is created, so the test needs no display.
QTEST_GUILESS_MAIN(SoundTableTest)
#include "SoundTableTest.moc"
