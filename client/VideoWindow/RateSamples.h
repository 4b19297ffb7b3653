#pragma once
// The received bit rate of a cell: bytes are counted between one-second ticks, the last four
// ticks are kept, and the rate is their mean in kilobytes per second, or 0 as soon as a second
// passes without data. Shared by the cell's title bar and its floating bit-rate label.
// Not thread-safe: the GUI thread owns it.
class RateSamples {
public:
    void AddBytes(int iBytes) { m_iCounter += iBytes; }
    // One second has passed: shifts the samples, takes the counter as the newest, clears the
    // counter and returns the rate (sum of the four samples / 1024 / 4, or 0 when the newest is
    // not above 0).
    int Tick();
    void Clear();
    int Counter() const { return m_iCounter; }

private:
    int m_iSamples[4] = {0, 0, 0, 0};
    int m_iCounter = 0;
};
