// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One worker thread serving channel calls in arrival order. Destroying it lets the
// queued calls finish (each still gets its reply) and then joins.

#include "channel_value.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace korvel::printer {

class PrinterThread {
public:
    using Handler = std::function<ChannelReply(const std::string&, const ChannelValue&)>;
    using ReplyCallback = std::function<void(ChannelReply)>;
    using StillWanted = std::function<bool()>;

    explicit PrinterThread(Handler handler);
    ~PrinterThread();

    PrinterThread(const PrinterThread&) = delete;
    PrinterThread& operator=(const PrinterThread&) = delete;

    // stillWanted, when given, is asked on the printer thread just before the call runs; a call
    // nobody waits for any more is not run and replies "ABANDONED".
    void post(std::string method, ChannelValue args, ReplyCallback onReply, StillWanted stillWanted = {});

private:
    struct Call {
        std::string method;
        ChannelValue args;
        ReplyCallback onReply;
        StillWanted stillWanted;
    };

    // Shared with the thread, so a thread left running (see the destructor) never
    // touches a destroyed object.
    struct State {
        Handler handler;
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Call> queue;
        bool stopping = false;
    };

    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace korvel::printer
