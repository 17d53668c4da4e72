// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

namespace korvel {

// Lets at most a fixed number of coroutines through at a time; the others wait their turn in
// the order they came. A pass is held for as long as its owner keeps it. Like everything on
// the main loop, a gate is used from one thread.
class AsyncGate {
public:
    // whenIdle runs each time the last pass is given back with nobody waiting.
    explicit AsyncGate(int passes, std::function<void()> whenIdle = {});
    AsyncGate(const AsyncGate&) = delete;
    AsyncGate& operator=(const AsyncGate&) = delete;

    // Leaves the gate when destroyed, letting the next waiter through.
    class Pass {
    public:
        Pass(Pass&& other) noexcept;
        Pass& operator=(Pass&& other) noexcept;
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass();

    private:
        friend class AsyncGate;
        explicit Pass(AsyncGate* gate)
            : gate_(gate)
        {
        }
        AsyncGate* gate_;
    };

    class Entry {
    public:
        explicit Entry(AsyncGate& gate)
            : gate_(gate)
        {
        }
        // The compiler may move the awaiter into the coroutine frame; that happens before it
        // waits, so there is nothing to carry over but the gate.
        Entry(Entry&& other) noexcept
            : gate_(other.gate_)
        {
            other.taken_ = true;
        }
        Entry& operator=(Entry&&) = delete;
        ~Entry();

        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiting);
        Pass await_resume();

    private:
        friend class AsyncGate;
        AsyncGate& gate_;
        std::coroutine_handle<> waiting_;
        // Lives on the waiting thread and carries the wake-up; a wake-up still on its way when
        // the waiting coroutine is destroyed goes with it.
        std::unique_ptr<QObject> waker_;
        bool admitted_ = false;
        bool taken_ = false;
    };

    // co_await gate.enter() gives a Pass, at once when one is free.
    Entry enter() { return Entry(*this); }

    int free() const { return free_; }
    int waiting() const { return static_cast<int>(queue_.size()); }

private:
    void leave_();

    const int passes_;
    int free_;
    std::function<void()> whenIdle_;
    std::deque<Entry*> queue_;
};

} // namespace korvel
