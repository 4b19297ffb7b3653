#pragma once
// AudioOutput: plays 8 kHz mono 16-bit sound through PulseAudio. Without a PulseAudio
// server it is a null sink that discards the sound (Null() tells which).
// Threads: one owner thread (a player's decode thread or the talk thread).
#include <cstddef>
#include <cstdint>

struct pa_simple;

namespace zrsdk {

class AudioOutput {
public:
    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void Open();  // tries PulseAudio once; stays a null sink when it is not there
    void Close();
    void Write(const int16_t* samples, size_t count);
    bool IsOpen() const { return m_bOpen; }
    bool Null() const { return m_pStream == nullptr; }

private:
    pa_simple* m_pStream = nullptr;
    bool m_bOpen = false;
};

}  // namespace zrsdk
