/*
 * Filters and orders tree rows from passed-in values alone, keeping no state. FilterChild settles
 * the node type and right first, and only then has MatchesText search the name and, failing that,
 * the serial through Contains. Callers must lower-case all three strings beforehand, since the
 * comparison is exact. LessThan works on row keys separately, and the mode functions pick the item
 * roles, with 0 for an unknown mode.
 */
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeRules.h"

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"

#include <cstring>

namespace GroupTreeRules {

bool Contains(const QString& text, const QString& part)
{
    const int partSize = part.size();
    const int last = text.size() - partSize;  // the last place the part can start
    if (partSize == 0)
        return true;
    if (last < 0)
        return false;
    // A search runs over every channel name at each keystroke: the first character is looked
    // for, and the rest compared only where it is.
    const ushort* from = text.utf16();
    // One past the last possible start: 5 units searched for 2 give last = 3, so starts 0 to 3 are
    // tried and memcmp stays inside the text.
    const ushort* const stop = from + last + 1;
    const ushort* const wanted = part.utf16();
    const ushort first = wanted[0];
    const size_t restBytes = static_cast<size_t>(partSize - 1) * sizeof(ushort);
    for (; from < stop; ++from) {
        // For a one-unit part restBytes is 0, so memcmp returns 0 and the first unit decides
        // alone.
        if (*from == first && std::memcmp(from + 1, wanted + 1, restBytes) == 0)
            return true;
    }
    return false;
}

bool MatchesText(const QString& lowerName, const QString& lowerSerial, const QString& lowerText)
{
    return Contains(lowerName, lowerText) || Contains(lowerSerial, lowerText);
}

ChildFilter FilterChild(int nodeType, bool hasModeRight, const QString& lowerName, const QString& lowerSerial,
                        const QString& lowerText)
{
    if (nodeType == NodeGroup)
        return ChildFilter::kAccept;
    if (nodeType != NodeChannel)
        return ChildFilter::kRejectUnknown;
    if (!hasModeRight)
        return ChildFilter::kReject;
    return MatchesText(lowerName, lowerSerial, lowerText) ? ChildFilter::kAccept : ChildFilter::kReject;
}

bool LessThan(int mode, const GroupTreeRowKey& left, const GroupTreeRowKey& right)
{
    const bool leftPlaceholder = left.nodeType == NodePlaceholder;
    const bool rightPlaceholder = right.nodeType == NodePlaceholder;
    if (leftPlaceholder && rightPlaceholder)
        return left.id > right.id;
    if (leftPlaceholder)
        return false;
    if (rightPlaceholder)
        return true;
    // Relies on the numeric order of the node type values: the greater one stands first.
    if (left.nodeType != right.nodeType)
        return left.nodeType > right.nodeType;
    if (mode == GroupTree::kModeAlarm && left.nodeType == NodeChannel) {
        // Equal times fall through to the name; a channel with time 0 stands after those with
        // positive times.
        if (left.lastAlarmTime != right.lastAlarmTime)
            return left.lastAlarmTime > right.lastAlarmTime;
    }
    const int byName = QString::localeAwareCompare(left.name, right.name);
    if (byName != 0)
        return byName < 0;
    // Names that compare equal still get a fixed order; two rows with the same id too are
    // equivalent, as sorting requires.
    return left.id < right.id;
}

int RightRoleOfMode(int mode)
{
    switch (mode) {
    case GroupTree::kModeLive:
        return RoleRightReal;
    case GroupTree::kModePlayback:
        return RoleRightRecordReplay;
    case GroupTree::kModeAlarm:
        return RoleRightAlarm;
    default:
        return 0;
    }
}

int OnlineRoleOfMode(int mode)
{
    switch (mode) {
    case GroupTree::kModeLive:
        return RoleOnlineReal;
    case GroupTree::kModePlayback:
        return RoleOnlineRecordReplay;
    case GroupTree::kModeAlarm:
        return RoleOnlineAlarm;
    default:
        return 0;
    }
}

int CountRoleOfMode(int mode)
{
    switch (mode) {
    case GroupTree::kModeLive:
        return RoleCountReal;
    case GroupTree::kModePlayback:
        return RoleCountRecordReplay;
    case GroupTree::kModeAlarm:
        return RoleCountAlarm;
    default:
        return 0;
    }
}

}  // namespace GroupTreeRules
