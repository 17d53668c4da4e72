// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer_thread.h"

#include <exception>

namespace korvel::printer {

PrinterThread::PrinterThread(Handler handler)
    : state_(std::make_shared<State>())
{
    state_->handler = std::move(handler);
    thread_ = std::thread([state = state_] { run(state); });
}

PrinterThread::~PrinterThread()
{
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    if (thread_.get_id() == std::this_thread::get_id()) {
        // Released from inside a reply callback: joining would wait for itself. The
        // loop finishes the queue and ends on its own; it owns its state.
        thread_.detach();
    } else {
        thread_.join();
    }
}

void PrinterThread::post(std::string method, ChannelValue args, ReplyCallback onReply, StillWanted stillWanted)
{
    {
        const std::lock_guard lock(state_->mutex);
        state_->queue.push_back(Call{std::move(method), std::move(args), std::move(onReply), std::move(stillWanted)});
    }
    state_->wake.notify_one();
}

void PrinterThread::run(const std::shared_ptr<State>& state)
{
    for (;;) {
        Call call;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            if (state->queue.empty()) {
                return;
            }
            call = std::move(state->queue.front());
            state->queue.pop_front();
        }
        ChannelReply reply;
        try {
            // The caller gave up (its deadline passed while an earlier call held the printer):
            // printing now would put paper out for a job already reported as failed.
            if (call.stillWanted && !call.stillWanted()) {
                reply = ChannelReply::error("ABANDONED", "The caller stopped waiting before the call ran");
            } else {
                reply = state->handler(call.method, call.args);
            }
        } catch (const std::exception& e) {
            // An allocation failure for a huge image must not end the process or
            // leave the caller waiting for a reply.
            reply = ChannelReply::error("PRINT_FAILED", e.what());
        }
        // The pixels go before the caller hears back: nothing is kept after the reply.
        call.args = ChannelValue();
        if (call.onReply) {
            call.onReply(std::move(reply));
        }
    }
}

} // namespace korvel::printer
