// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/platform/printer_host.h"

namespace korvel {

// The in-process printer channel of the host and the OS listing (CUPS, or the Windows spooler).
class OsPrinterHost final : public PrinterHost {
public:
    void invoke(std::string method, printer::ChannelValue args, ReplyCallback onReply,
                StillWanted stillWanted) override;
    printer::PrinterListResult listPrinters() override;
    printer::PrinterState printerState(const std::string& printerName) override;
};

} // namespace korvel
