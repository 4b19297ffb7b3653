/*
 * Delivers talk audio in pieces of 16-bit mono samples, from PulseAudio's default source or from a
 * generated tone. Open makes the choice from the environment and Read follows it, blocking until a
 * piece is captured or due.
 */
#include "TalkSource.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zrsdk {

TalkSource::~TalkSource() {
    if (m_pStream)
        pa_simple_free(m_pStream);
}

bool TalkSource::ToneChosen() {
    const char* value = std::getenv("VESK_TALK_TONE");
    return value && std::strcmp(value, "1") == 0;
}

bool TalkSource::Open(std::string* why) {
    if (ToneChosen()) {
        m_bTone = true;
        m_next = std::chrono::steady_clock::now();
        return true;
    }
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = kRate;
    spec.channels = 1;
    int error = 0;
    m_pStream = pa_simple_new(nullptr, "zropensdk", PA_STREAM_RECORD, nullptr, "talk", &spec, nullptr,
                              nullptr, &error);
    if (!m_pStream) {
        *why = std::string("no sound can be captured: ") + pa_strerror(error);
        return false;
    }
    return true;
}

bool TalkSource::Read(std::vector<int16_t>* samples, const std::atomic<bool>& stop, std::string* why) {
    samples->resize(kPieceSamples);
    if (!m_bTone) {
        int error = 0;
        // The read blocks until the piece is full, so stop is looked at only afterwards; a stop
        // returns false with *why untouched.
        if (m_pStream &&
            pa_simple_read(m_pStream, samples->data(), samples->size() * sizeof(int16_t), &error) == 0)
            return !stop;
        *why = std::string("the microphone stream broke: ") + pa_strerror(error);
        return false;
    }
    for (auto& s : *samples) {
        // The phase carries over between calls, so the 440 Hz wave continues smoothly from piece
        // to piece.
        s = static_cast<int16_t>(8000.0 * std::sin(m_phase));
        m_phase += 2.0 * M_PI * 440.0 / kRate;
    }
    // Advances from the previous due time, not from now: a piece finished at 230 ms still leaves
    // the next due at 400.
    m_next += std::chrono::milliseconds(200);
    while (!stop && std::chrono::steady_clock::now() < m_next)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !stop;
}

}  // namespace zrsdk
