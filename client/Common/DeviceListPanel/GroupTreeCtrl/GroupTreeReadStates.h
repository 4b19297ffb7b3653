#pragma once
// The channels' alarm read states as the device tree takes them from the unread-message store:
// read once per organisation load, then compared with each channel record the device manager
// hands over. GUI thread.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace GroupTreeReadStates {

// By (device serial, channel number): (read, stored alarm time). A channel without an entry is
// read, with time 0.
using Map = std::map<std::pair<std::string, int>, std::pair<bool, int64_t>>;

// Every channel's state in the application object's unread-message store; empty without a store.
Map FromUnreadStore();

// Whether telling the device manager ModifyAlarmNew(!bRead, iStoredTime) changes what it holds
// (the channel's new-alarm flag and last alarm time) or what the tree shows of it: the flag
// differs, or a stored time that the record lacks.
bool ChangesRecord(bool bRead, int64_t iStoredTime, bool bRecordAlarmNew, int64_t iRecordAlarmTime);

}  // namespace GroupTreeReadStates
