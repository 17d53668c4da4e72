// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/platform/printer_host.h"

#include <memory>

namespace korvel::printer {
class PrinterChannel;
}

namespace korvel {

// The host's in-process printer channel and the OS listing (CUPS, or the Windows spooler).
// Whoever builds the host owns the channel; this only refers to it, so a print that outlives
// the channel at shut-down is answered as not implemented instead of reaching a channel that is
// gone.
class OsPrinterHost final : public PrinterHost {
public:
    explicit OsPrinterHost(std::weak_ptr<printer::PrinterChannel> channel);

    void invoke(std::string method, printer::ChannelValue args, ReplyCallback onReply,
                StillWanted stillWanted) override;
    printer::PrinterListResult listPrinters() override;
    printer::PrinterState printerState(const std::string& printerName) override;

private:
    std::weak_ptr<printer::PrinterChannel> channel_;
};

} // namespace korvel
