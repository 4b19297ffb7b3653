#pragma once
// JoinOrDetach: ends the ownership of a worker thread. Joins it, except when the caller is
// that thread itself (a stop requested from one of its own callbacks): then it is detached
// and finishes on its own. Threads: any.
#include <thread>

namespace zrsdk {

inline void JoinOrDetach(std::thread& thread) {
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
}

}  // namespace zrsdk
