// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/async_gate.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace korvel {

AsyncGate::AsyncGate(int passes, std::function<void()> whenIdle)
    : passes_(std::max(1, passes))
    , free_(passes_)
    , whenIdle_(std::move(whenIdle))
{
}

AsyncGate::Pass::Pass(Pass&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr))
{
}

AsyncGate::Pass& AsyncGate::Pass::operator=(Pass&& other) noexcept
{
    if (this != &other) {
        if (gate_ != nullptr) {
            gate_->leave_();
        }
        gate_ = std::exchange(other.gate_, nullptr);
    }
    return *this;
}

AsyncGate::Pass::~Pass()
{
    if (gate_ != nullptr) {
        gate_->leave_();
    }
}

bool AsyncGate::Entry::await_suspend(std::coroutine_handle<> waiting)
{
    // Nobody may overtake those already waiting.
    if (gate_.free_ > 0 && gate_.queue_.empty()) {
        --gate_.free_;
        admitted_ = true;
        return false;
    }
    waiting_ = waiting;
    waker_ = std::make_unique<QObject>();
    gate_.queue_.push_back(this);
    return true;
}

AsyncGate::Pass AsyncGate::Entry::await_resume()
{
    taken_ = true;
    return Pass(&gate_);
}

AsyncGate::Entry::~Entry()
{
    if (taken_) {
        return;
    }
    if (admitted_) {
        // Let through, but its coroutine was destroyed before it woke: the pass goes on.
        gate_.leave_();
        return;
    }
    std::erase(gate_.queue_, this);
}

void AsyncGate::leave_()
{
    if (queue_.empty()) {
        ++free_;
        if (free_ == passes_ && whenIdle_) {
            whenIdle_();
        }
        return;
    }
    Entry* next = queue_.front();
    queue_.pop_front();
    next->admitted_ = true;
    // Woken from the event loop rather than from here: the one leaving is still in the middle
    // of its own work.
    QMetaObject::invokeMethod(
        next->waker_.get(), [waiting = next->waiting_] { waiting.resume(); }, Qt::QueuedConnection);
}

} // namespace korvel
