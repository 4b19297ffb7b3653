#pragma once
// Rules shared by the SOS and incoming-call dialogs, pure: which queued notifications are too
// old to show (received more than 60 seconds ago by the program's clock), and how a time of
// a notification reads. Any thread.
#include <QString>
#include <cstdint>
#include <vector>

struct MessageInfo_t;

namespace NoticeRules {

constexpr int64_t kStaleSeconds = 60;

// Removes every notification received more than kStaleSeconds before `nowSeconds` (a signed
// difference: one received exactly 60 s ago, or in the future, stays). Order is kept.
void DropStale(std::vector<MessageInfo_t>* queue, int64_t nowSeconds);

// "yyyy/MM/dd HH:mm:ss" in local time of seconds since 1970 (the whole 64-bit value);
// the empty text for -1 (not given).
QString TimeText(int64_t seconds);

// The program clock's current time in whole seconds since 1970.
int64_t NowSeconds();

}  // namespace NoticeRules
