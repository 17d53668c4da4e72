// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/channel_value.h"
#include "printer/printer_system.h"

#include <functional>
#include <string>

namespace korvel {

// What the printer bridge needs from the host: the printer channel and the OS printer listing.
// The program builds its bridge on OsPrinterHost; tests build theirs on a fake.
class PrinterHost {
public:
    using ReplyCallback = std::function<void(printer::ChannelReply)>;
    // Whether the caller still waits for the reply; may be asked from any thread.
    using StillWanted = std::function<bool()>;

    virtual ~PrinterHost() = default;

    // Calls a channel method. onReply runs exactly once, on any thread, possibly before
    // invoke returns; the arguments (and their pixel buffer) move with the call. A call still
    // waiting to run when stillWanted turns false is not run.
    virtual void invoke(std::string method, printer::ChannelValue args, ReplyCallback onReply,
                        StillWanted stillWanted) = 0;

    // The printers the operating system knows. May block; never called on the main loop.
    virtual printer::PrinterListResult listPrinters() = 0;

    // What keeps the named printer from printing now. May block; never called on the main loop.
    virtual printer::PrinterState printerState(const std::string& printerName) = 0;
};

} // namespace korvel
