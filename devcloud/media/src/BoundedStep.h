#pragma once
// BoundedStep: runs a step (stopping servers, releasing a library) on a thread of its own and
// waits a bounded time for it, so that a program's shutdown ends even when something inside
// the step never returns (a media task that does not stop). A step that does not finish in
// time is left running on its detached thread; the caller then leaves the program at once.
// Threads: any caller; the step runs on a new thread.
#include <chrono>
#include <functional>

namespace devcloud {
namespace media {

// How long a program's shutdown may take before it leaves without finishing it (below the
// 10 s the test fixtures give a program between SIGTERM and SIGKILL).
constexpr int kShutdownLimitMs = 8000;

// True when step finished within limit.
bool FinishesWithin(std::function<void()> step, std::chrono::milliseconds limit);

}  // namespace media
}  // namespace devcloud
