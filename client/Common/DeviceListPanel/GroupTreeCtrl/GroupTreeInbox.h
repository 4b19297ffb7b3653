#pragma once
// The device tree's notifications on their way from the logic library's bus thread to the GUI
// thread, in the order they came. A load sends one notification per channel, 100,000 in a few
// hundred milliseconds: one queued signal each would make the GUI thread serve that many events
// between two frames. Instead the bus thread appends to this inbox and wakes the GUI thread only
// when the inbox was empty; the GUI thread takes everything that has come in one swap.
// Threads: Post on any thread (the bus thread), Take on the consuming thread (the GUI thread).
#include <cstdint>
#include <mutex>
#include <vector>

struct GroupTreeNotification {
    enum Kind {
        kClear,
        kInsertGroup,
        kRemoveGroup,
        kModifyGroup,
        kInsertChannel,
        kRemoveChannel,
        kMoveChannel,
        kModifyDeviceName,
        kModifyChannel,
        kChannelOnline,
        kChannelPlay,
        kAlarmRead,
    };
    Kind kind = kClear;
    int64_t iId = -1;        // department, channel or device, as the kind says
    int64_t iGroupUID = -1;  // kInsertChannel: the channel's department
    int64_t iTime = 0;       // kAlarmRead: the last alarm time
    bool bFlag = false;      // kChannelOnline: online; kChannelPlay: playing; kAlarmRead: a new alarm
};

class GroupTreeInbox {
public:
    // Appends a notification. True when the inbox was empty: the caller wakes the consumer,
    // which takes this one and whatever follows until it runs.
    bool Post(const GroupTreeNotification& notification);
    // Everything posted so far, in order; the inbox is empty afterwards.
    std::vector<GroupTreeNotification> Take();

private:
    std::mutex m_lock;
    std::vector<GroupTreeNotification> m_items;
};
