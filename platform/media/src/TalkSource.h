#pragma once
// TalkSource: the sound a talk sends, in 200 ms pieces of 8 kHz mono samples: the microphone
// through PulseAudio, or, when chosen (ToneChosen: VESK_TALK_TONE=1 in the environment), a
// 440 Hz tone paced in real time. Without a sound server (or when the microphone stream breaks)
// and without the tone, it has nothing to send: Open and Read say so.
// Threads: one talk thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct pa_simple;

namespace zrsdk {

class TalkSource {
public:
    static constexpr int kRate = 8000;
    static constexpr int kPieceSamples = kRate / 5;  // 200 ms

    TalkSource() = default;
    ~TalkSource();
    TalkSource(const TalkSource&) = delete;
    TalkSource& operator=(const TalkSource&) = delete;

    // Whether the environment chose the tone: VESK_TALK_TONE is "1".
    static bool ToneChosen();

    // Opens the microphone (or the chosen tone). False with `why` when no sound can be captured.
    bool Open(std::string* why);
    // The next piece; false when the microphone failed (`why`) or `stop` became true.
    bool Read(std::vector<int16_t>* samples, const std::atomic<bool>& stop, std::string* why);

private:
    pa_simple* m_pStream = nullptr;
    bool m_bTone = false;
    double m_phase = 0;
    std::chrono::steady_clock::time_point m_next;
};

}  // namespace zrsdk
