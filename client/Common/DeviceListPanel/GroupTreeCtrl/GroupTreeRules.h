#pragma once
// The rules of the device tree as pure functions, so that they test without a model or a
// window: which child rows a tree lists (the mode's right and the search text) and in which
// order rows stand. The model keeps its rows in the order of LessThan for the live mode, and
// every proxy lists them by the same rules. Any thread.
#include <QString>
#include <QtGlobal>

// What the order of two rows depends on.
struct GroupTreeRowKey {
    int nodeType = 0;         // GroupTreeNodeType; 0 when unknown
    qint64 id = 0;            // RoleId
    QString name;             // RoleName
    qint64 lastAlarmTime = 0;  // RoleLastAlarmTime (channels)
};

namespace GroupTreeRules {

// The decision for one child row (a row below a department).
enum class ChildFilter {
    kAccept,          // listed
    kReject,          // not listed
    kRejectUnknown,   // not listed, and worth a log line: neither a department nor a channel
};

// Whether `text` holds `part` as it stands (UTF-16 units compared, no case folding); true for an
// empty part.
bool Contains(const QString& text, const QString& part);

// Whether the lower-cased name or serial contains the lower-cased search text; true for an
// empty text.
bool MatchesText(const QString& lowerName, const QString& lowerSerial, const QString& lowerText);

// The filter of a child row: departments always; channels only with the right of the tree's
// mode, and then only when they match the search text; anything else never.
ChildFilter FilterChild(int nodeType, bool hasModeRight, const QString& lowerName, const QString& lowerSerial,
                        const QString& lowerText);

// Whether the left row stands before the right one in a tree of the mode: placeholders last
// (the one with the greater id first), channels before departments, in the alarm mode newer
// alarms first, then by name in the user's locale, then by id.
bool LessThan(int mode, const GroupTreeRowKey& left, const GroupTreeRowKey& right);

// The role of the right a channel needs in a mode (RoleRightReal, RoleRightRecordReplay,
// RoleRightAlarm); 0 for any other mode.
int RightRoleOfMode(int mode);
// The department counters a mode shows: online over count (RoleOnlineReal over RoleCountReal
// ...); 0 for any other mode.
int OnlineRoleOfMode(int mode);
int CountRoleOfMode(int mode);

}  // namespace GroupTreeRules
