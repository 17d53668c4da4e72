// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <coroutine>
#include <memory>

namespace korvel {

// A wait on the main loop of at most a given time, which wake() may end early; co_await it
// once. Awaiting QTimer::timeout through QCoro's signal awaiter is not an option: it binds the
// signal's private tag argument as a reference to null, which is undefined behaviour.
//
// Copies share one wait: g++ 12 may copy an awaiter on its way into the coroutine frame, and
// wake() must still reach the one that is awaited. The timer lives as long as the last copy,
// so a coroutine destroyed while it waits takes its wake-up with it.
class Pause {
public:
    explicit Pause(std::chrono::milliseconds limit);

    // Ends the wait at the loop's next turn (at once when awaited later).
    void wake();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const noexcept {}

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace korvel
