// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/platform/printer_host.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvel::test {

// A host whose channel replies as told: at once on the calling thread, from another thread (as
// the real printer thread does), or never until the test releases the held callbacks.
class FakePrinterHost final : public PrinterHost {
public:
    // atOnce and fromThread both deliver the reply before invoke returns, the second from a joined
    // helper thread; afterDelay leaves the reply to the thread kept in late_; held delivers
    // nothing and keeps the callback for the test to call.
    enum class Replies { atOnce, fromThread, afterDelay, held };

    // Joining late_ lets an afterDelay reply finish before the fake and its fields are destroyed.
    ~FakePrinterHost() override
    {
        if (late_.joinable()) {
            late_.join();
        }
    }

    Replies replies = Replies::atOnce;
    printer::ChannelReply reply = printer::ChannelReply::success(true);
    printer::PrinterListResult listing{true, {}, {}};
    bool listingThrows = false;
    std::chrono::milliseconds delay{0};

    int calls = 0;
    std::string method;
    printer::ChannelValue args;
    // Only calls whose arguments are a map holding a string printerName add an entry, so its
    // length can fall short of calls.
    std::vector<std::string> printerNames; // of every call, in order
    std::vector<ReplyCallback> held;
    StillWanted stillWantedOfLastCall;

    void invoke(std::string m, printer::ChannelValue a, ReplyCallback onReply, StillWanted stillWanted) override
    {
        stillWantedOfLastCall = std::move(stillWanted);
        ++calls;
        method = std::move(m);
        args = std::move(a);
        // argMap reads args, so it must be assigned before the lookup.
        const auto name = argMap().find("printerName");
        if (name != argMap().end() && name->second.is<std::string>()) {
            printerNames.push_back(*name->second.as<std::string>());
        }
        switch (replies) {
        case Replies::atOnce:
            onReply(reply);
            break;
        case Replies::fromThread:
            // The thread gets its own copy of reply; join makes the call synchronous even though
            // the callback runs off the calling thread.
            std::thread([onReply = std::move(onReply), r = reply] { onReply(r); }).join();
            break;
        case Replies::afterDelay:
            // reply and delay are copied now, so changing either field afterwards does not alter
            // this pending reply.
            late_ = std::thread([onReply = std::move(onReply), r = reply, d = delay] {
                std::this_thread::sleep_for(d);
                onReply(r);
            });
            break;
        case Replies::held:
            held.push_back(std::move(onReply));
            break;
        }
    }

    printer::PrinterState state;
    printer::PrinterState printerState(const std::string&) override { return state; }

    printer::PrinterListResult listPrinters() override
    {
        if (listingThrows) {
            throw std::runtime_error("spooler went away");
        }
        return listing;
    }

    // Returns a static empty map when args holds no map, so callers can use find and count without
    // a type check.
    const printer::ChannelMap& argMap() const
    {
        static const printer::ChannelMap empty;
        const auto* map = args.as<printer::ChannelMap>();
        return map != nullptr ? *map : empty;
    }

private:
    std::thread late_;
};

} // namespace korvel::test
