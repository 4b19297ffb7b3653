#include "VideoWindow/RateSamples.h"

#include <cstdint>

int RateSamples::Tick()
{
    m_iSamples[0] = m_iSamples[1];
    m_iSamples[1] = m_iSamples[2];
    m_iSamples[2] = m_iSamples[3];
    m_iSamples[3] = m_iCounter;
    m_iCounter = 0;
    if (m_iSamples[3] <= 0)
        return 0;
    // Summed wide: four seconds of a fast stream may pass the range of an int.
    const int64_t sum = int64_t(m_iSamples[0]) + m_iSamples[1] + m_iSamples[2] + m_iSamples[3];
    return static_cast<int>(sum / 1024 / 4);
}

void RateSamples::Clear()
{
    for (int& s : m_iSamples)
        s = 0;
    m_iCounter = 0;
}
