// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/os_printer_host.h"

#include "printer/printer_channel.h"
#include "printer/printer_list.h"

namespace korvel {

void OsPrinterHost::invoke(std::string method, printer::ChannelValue args, ReplyCallback onReply,
                           StillWanted stillWanted)
{
    printer::InvokePrinterMethod(std::move(method), std::move(args), std::move(onReply), std::move(stillWanted));
}

printer::PrinterListResult OsPrinterHost::listPrinters()
{
    return printer::ListPrinters();
}

printer::PrinterState OsPrinterHost::printerState(const std::string& printerName)
{
    return printer::QueryPrinterState(printerName);
}

} // namespace korvel
