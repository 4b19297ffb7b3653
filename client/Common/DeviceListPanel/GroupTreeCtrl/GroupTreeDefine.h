#pragma once
// What every class of the device tree shares: the item data roles of the tree model, its node
// types, the tree modes and kinds, and the drag format. Plain values, any thread.
#include <Qt>

// Item data roles of the device-tree model. Flags and counters are integer or boolean values
// (readers convert with toInt/toBool); ids and times are 64-bit integers.
enum GroupTreeItemRole {
    RoleId = 1057,               // channel or department unique id (placeholders: 0 or 1)
    RoleNodeType = 1058,         // GroupTreeNodeType
    RoleName = 1059,             // channel display name or department name
    RoleEditName = 1060,         // written by the item editor only
    RoleOnline = 1061,           // channel: 1/0; department: online channels
    RoleOnlineReal = 1062,       // channel: online with the live right; department: count
    RoleOnlineRecordReplay = 1063,
    RoleOnlineAlarm = 1064,
    RoleCount = 1065,            // channel: 1; department: channels
    RoleCountReal = 1066,        // channel: holds the live right; department: count
    RoleCountRecordReplay = 1067,
    RoleCountAlarm = 1068,
    RoleNewAlarm = 1069,         // channel: unread alarm; department: unread channels with the alarm right
    RolePlaying = 1070,          // channel: a live stream is open
    RoleLastAlarmTime = 1071,    // channel: time of the last alarm
    RoleRightReal = 1072,        // channel: holds "Real" in its department
    RoleRightRecordReplay = 1073,
    RoleRightAlarm = 1074,
    RoleSerial = 1075,           // channel: serial of its device
};

enum GroupTreeNodeType {
    NodeGroup = 1,        // a department
    NodeChannel = 2,      // a channel of a department
    NodePlaceholder = 3,  // one of the two trailing root rows, ids 0 and 1
};

namespace GroupTree {

// Tree modes: the page a tree serves and so the right a channel needs to be listed.
constexpr int kModeLive = 0;
constexpr int kModePlayback = 1;
constexpr int kModeAlarm = 2;
constexpr int kModeCount = 3;

// Tree kinds.
constexpr int kKindMain = 0;
constexpr int kKindSearch = 1;

// The right names the device manager knows, by mode.
constexpr const char* kRightNames[kModeCount] = {"Real", "RecordReplay", "Alarm"};

// The MIME format of dragged channels: one big-endian qint64 per channel id, nothing else.
constexpr const char* kChannelDragFormat = "Channel-DragDrop";

// The icon font family the program registers at start-up.
constexpr const char* kIconFontFamily = "iconfont";

// Whether a mode is one of the three.
constexpr bool IsMode(int mode)
{
    return mode >= 0 && mode < kModeCount;
}

}  // namespace GroupTree
