/*
 * Runs a step on a detached thread and waits on a condition variable for its completion flag or
 * the time limit.
 */
#include "BoundedStep.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace devcloud {
namespace media {

bool FinishesWithin(std::function<void()> step, std::chrono::milliseconds limit) {
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };
    // Shared ownership keeps the mutex and the flag valid for a late step after the caller has
    // returned.
    auto state = std::make_shared<State>();
    std::thread([state, step = std::move(step)] {
        step();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->finished.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->finished.wait_for(lock, limit, [&] { return state->done; });
}

}  // namespace media
}  // namespace devcloud
