// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A printer's condition as a web page is shown it: what the queue is doing and the spooler's
// reasons, as IPP keywords on both platforms ("media-empty-error", "offline-report"), so a
// page reads one vocabulary whatever spooler the till has.

#include <string>
#include <vector>

namespace korvel::printer {

enum class PrinterActivity { Unknown, Ready, Printing, Stopped, Offline };

struct PrinterStatus {
    PrinterActivity activity = PrinterActivity::Unknown;
    std::vector<std::string> reasons;
};

// "unknown", "ready", "printing", "stopped", "offline".
const char* ActivityName(PrinterActivity activity);

// Asks the spooler; may block, so never on the main loop. Unknown when it cannot be asked.
PrinterStatus QueryPrinterStatus(const std::string& printerName);

} // namespace korvel::printer
