#pragma once
// The bounds of the process-wide print log (vtl::DPrintLog), whoever logs:
//  - a line's text longer than LogBounds::kMaxLineBytes is cut with its length (LogCutText);
//  - with a roll size set, the file is rolled as it is written: the line that would take the
//    file past the size first renames it to the name the roll namer gives (never replacing a
//    file) and opens a fresh one, so no file holds more than the size (or one line, when a single
//    line is larger);
//  - a line that cannot be written (a full disk, say) is counted: the first failure is said once
//    on standard error, and once writing works again the file gets one line (level 6) saying how
//    many lines were lost and why; no line is written per failure;
//  - the log file is opened without following a link (O_NOFOLLOW, and no blocking open of a
//    fifo) and only when it is a regular file of this user with no other name.
// Threads: any.
#include <cstdint>
#include <functional>
#include <string>

#include "vtl/LogBudget.h"

namespace vtl {

// Gives a free name for the file being rolled (same folder); empty: no roll this time. Runs
// with the log's lock held: it must not log (a line it logs is dropped).
using PrintLogRollNamer = std::function<std::string()>;
// Told the name a file was rolled to; runs after the line was written, outside the log's lock.
using PrintLogRollDone = std::function<void(const std::string& rolledPath)>;

// Rolls the print log's file once it would pass maxBytes (0 or no namer: never). Setting it
// again replaces both functions; a RollDone already taken by a writer may still run once.
void SetPrintLogRoll(int64_t maxBytes, PrintLogRollNamer namer, PrintLogRollDone done);
// Lines not written since writing last failed (0 while writing works).
int64_t PrintLogLostLines();

}  // namespace vtl
