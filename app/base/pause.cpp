// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/pause.h"

#include <QTimer>

#include <utility>

namespace korvel {

struct Pause::State {
    QTimer timer;
    std::chrono::milliseconds limit{0};
    std::coroutine_handle<> waiting;
    bool woken = false;
};

Pause::Pause(std::chrono::milliseconds limit)
    : state_(std::make_shared<State>())
{
    State* state = state_.get();
    state->limit = limit;
    state->timer.setSingleShot(true);
    // A coarse timer may fire 5 % early: a wait promised to last its limit does.
    state->timer.setTimerType(Qt::PreciseTimer);
    // The connection goes with the timer, and the timer with the state.
    QObject::connect(&state->timer, &QTimer::timeout, &state->timer, [state] {
        if (std::coroutine_handle<> waiting = std::exchange(state->waiting, {})) {
            waiting.resume();
        }
    });
}

void Pause::wake()
{
    state_->woken = true;
    if (state_->waiting) {
        state_->timer.start(0);
    }
}

void Pause::await_suspend(std::coroutine_handle<> waiting)
{
    state_->waiting = waiting;
    state_->timer.start(state_->woken ? std::chrono::milliseconds(0) : state_->limit);
}

} // namespace korvel
