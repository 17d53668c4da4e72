// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The host's printer channel "com.velmora/printer": "listPrinters" and "rasterPrint".
//
// HandlePrinterCall is the synchronous handler: it validates, prints and returns
// the one reply. The application side does not call it directly; it calls its host's
// PrinterChannel, which queues the call for the channel's printer thread so OS print
// calls may block there without holding the Qt main loop. Calls run one at a time in
// arrival order and the reply callback runs on the printer thread: the caller
// marshals it back to its own loop and applies its own deadline.

#include "channel_value.h"
#include "printer_system.h"

#include <functional>
#include <memory>
#include <string>

namespace korvel::printer {

inline constexpr char kPrinterChannelName[] = "com.velmora/printer";

// Validates and serves one call with the given OS layer. args is null when the call
// carries no arguments. Pixels are read in place; nothing is kept afterwards.
ChannelReply HandlePrinterCall(const std::string& method, const ChannelValue& args, PrinterSystem& system);

// The same against the platform's own printing.
ChannelReply HandlePrinterCall(const std::string& method, const ChannelValue& args);

// The not-implemented reply to a method nobody serves.
ChannelReply NotImplementedReply(const std::string& method);

using ReplyCallback = std::function<void(ChannelReply)>;
using StillWanted = std::function<bool()>;

class PrinterThread;

// The channel of one host: its printer thread and the OS layer behind it. Whoever builds the
// host (the program's main, or a test) owns it and keeps it until the last part that prints is
// gone; nothing of it is process-wide, so two channels never share a queue.
class PrinterChannel {
public:
    // A null system means the platform's own printing.
    explicit PrinterChannel(std::unique_ptr<PrinterSystem> system = nullptr);
    // Calls already queued still run and get their replies before the thread ends: a print in
    // progress finishes before the host goes.
    ~PrinterChannel();

    PrinterChannel(const PrinterChannel&) = delete;
    PrinterChannel& operator=(const PrinterChannel&) = delete;

    // Queues one call on the printer thread; args (and so the pixel buffer) move with the call
    // and are freed after the reply. onReply runs exactly once, on the printer thread.
    // stillWanted, when given, is asked on the printer thread just before the call runs: a
    // call its caller no longer waits for is skipped and replies "ABANDONED".
    void invoke(std::string method, ChannelValue args, ReplyCallback onReply, StillWanted stillWanted = {});

private:
    std::unique_ptr<PrinterThread> thread_;
};

} // namespace korvel::printer
