#pragma once
// The left bar's decisions that need no window: when opening channels from the tree menu shows
// the video-mode tip first, and how two departments are ordered. Any thread.
#include <QString>
#include <cstdint>

namespace LeftBarRules {

// Menu actions above this number move the selection to department (action - base).
constexpr int kMoveToGroupBase = 10000;

// The tip shows when the main window is in play mode 1 or 2 and the user has not dismissed it.
bool NeedsVideoTip(int iPlayMode, bool bFirstSwitchToVideo);
// True when the first department sorts first: by name (locale-aware), equal names by id
// (equal ids count as first).
bool GroupOrder(const QString& strFirstName, int64_t iFirst, const QString& strSecondName, int64_t iSecond);

}  // namespace LeftBarRules
