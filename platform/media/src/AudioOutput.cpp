/*
 * Plays sample blocks through a PulseAudio connection that Open makes, Write feeds and Close
 * frees; without a connection, Write returns at once and the sound is dropped.
 */
#include "AudioOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace zrsdk {

AudioOutput::~AudioOutput() {
    Close();
}

void AudioOutput::Open() {
    if (m_bOpen)
        return;
    // Set before connecting, so a failed attempt still counts as open and later Open calls return
    // early until Close resets it.
    m_bOpen = true;
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = 8000;
    spec.channels = 1;
    int error = 0;
    m_pStream = pa_simple_new(nullptr, "zropensdk", PA_STREAM_PLAYBACK, nullptr, "stream", &spec, nullptr,
                              nullptr, &error);
}

void AudioOutput::Close() {
    if (m_pStream)
        pa_simple_free(m_pStream);
    m_pStream = nullptr;
    m_bOpen = false;
}

void AudioOutput::Write(const int16_t* samples, size_t count) {
    if (!m_bOpen || !m_pStream || !samples || count == 0)
        return;
    int error = 0;
    if (pa_simple_write(m_pStream, samples, count * sizeof(int16_t), &error) < 0) {
        pa_simple_free(m_pStream);  // the server went away: go on as a null sink
        m_pStream = nullptr;
    }
}

}  // namespace zrsdk
