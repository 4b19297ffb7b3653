#pragma once
// PushRestartBackoff: the delays between restarts of the push client after lost or failed
// connections: the first delay, doubled after each restart up to the ceiling, back to the
// first once the client is online again. Not thread-safe: the owner serialises calls.
namespace ZRLogic {

class PushRestartBackoff {
public:
    static constexpr int kFirstDelayMs = 100;
    static constexpr int kMaxDelayMs = 1600;

    explicit PushRestartBackoff(int iFirstDelayMs = kFirstDelayMs, int iMaxDelayMs = kMaxDelayMs);

    // The delay before the next restart; advances the sequence.
    int NextDelayMs();
    // The connection is up again: the next delay is the first one.
    void Reset();

private:
    int m_iFirstDelayMs;
    int m_iMaxDelayMs;
    int m_iNextDelayMs;
};

}  // namespace ZRLogic
