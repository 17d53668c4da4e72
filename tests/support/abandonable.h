// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <coroutine>
#include <exception>

namespace korvel::test {

// A coroutine whose frame a test destroys while it waits, as happens to a request's handler
// when its caller leaves; a QCoro task never allows that (it finishes first).
struct Abandonable {
    struct promise_type {
        Abandonable get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

} // namespace korvel::test
