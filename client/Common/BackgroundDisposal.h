#pragma once
// Frees large structures on a thread of its own. A caller on the GUI thread hands over what it
// no longer needs (an organisation's records: a few hundred thousand small blocks) instead of
// spending tens of milliseconds freeing them between two frames. What is handed over must be
// owned by nobody else, or shared only through atomic counts (plain containers, Qt's implicitly
// shared values such as QString); it must not be a QObject. Any thread.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace BackgroundDisposal {

// Runs `job` on the disposal thread, after every job handed over before it.
void Post(std::function<void()> job);

// Takes `value` and destroys it on the disposal thread.
template <typename T>
void Dispose(T&& value)
{
    static_assert(!std::is_lvalue_reference<T>::value, "hand the value over with std::move");
    auto holder = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    Post([holder]() mutable { holder.reset(); });
}

// Returns once everything handed over so far is destroyed (tests, the end of the program).
void WaitIdle();

}  // namespace BackgroundDisposal
