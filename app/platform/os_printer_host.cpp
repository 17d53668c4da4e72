// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/os_printer_host.h"

#include "printer/printer_channel.h"
#include "printer/printer_list.h"

namespace korvel {

OsPrinterHost::OsPrinterHost(std::weak_ptr<printer::PrinterChannel> channel)
    : channel_(std::move(channel))
{
}

void OsPrinterHost::invoke(std::string method, printer::ChannelValue args, ReplyCallback onReply,
                           StillWanted stillWanted)
{
    // Locked only for this call, so the channel cannot be destroyed while the call is handed on.
    const std::shared_ptr<printer::PrinterChannel> channel = channel_.lock();
    if (!channel) {
        // With the channel gone, the single reply comes at once, before invoke returns.
        onReply(printer::NotImplementedReply(method));
        return;
    }
    channel->invoke(std::move(method), std::move(args), std::move(onReply), std::move(stillWanted));
}

printer::PrinterListResult OsPrinterHost::listPrinters()
{
    // The OS listing may block, so callers run this off the main loop.
    return printer::ListPrinters();
}

printer::PrinterState OsPrinterHost::printerState(const std::string& printerName)
{
    return printer::QueryPrinterState(printerName);
}

} // namespace korvel
