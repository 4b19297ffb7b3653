#pragma once
// ReopenKeys: per live window, the stream key each channel was last opened with there when that
// key was not the one the page would choose by itself (a key or device password the person
// typed). A re-open without prompts (the automatic re-open, "click refresh", resume, a stream
// type change, a tour coming back to the channel) takes it from here instead of choosing afresh,
// so that a channel opened with a typed password plays again without asking. A key the device
// refuses is forgotten (the cell then asks as before); a closed window forgets its keys (a
// window a tour empties for its short page keeps them until the tour ends).
//
// In memory only, never logged. Bounded: at most kMaxPerWindow channels per window; a new one
// beyond that drops the one opened longest ago. GUI thread.
#include <QString>
#include <array>
#include <deque>

class ReopenKeys {
public:
    static constexpr int kWindowCount = 25;
    // A window holds one channel at a time; a tour shows a few in turn.
    static constexpr size_t kMaxPerWindow = 16;

    // Remembers `key` as the one the window opened the channel of the device with. An empty key
    // forgets the channel instead. A window outside 0..24 is ignored.
    void Put(int iWindowIndex, int iChannelId, const QString& strDeviceId, const QString& key);
    // The key the window last opened that channel of that device with; false when none.
    bool Find(int iWindowIndex, int iChannelId, const QString& strDeviceId, QString* pKey) const;
    // Forgets the window's key for the channel (refused by the device).
    void Forget(int iWindowIndex, int iChannelId);
    // Forgets every key of the window (the window was closed).
    void ForgetWindow(int iWindowIndex);
    // Two windows exchanged their channels: their keys go with them.
    void Swap(int iWindowA, int iWindowB);
    void Clear();
    // How many channels the window holds a key for.
    size_t Count(int iWindowIndex) const;

private:
    struct Entry {
        int iChannelId = -1;
        QString strDeviceId;
        QString strKey;
    };
    static bool IsWindow(int iWindowIndex) { return iWindowIndex >= 0 && iWindowIndex < kWindowCount; }

    std::array<std::deque<Entry>, kWindowCount> m_windows;  // newest last
};
