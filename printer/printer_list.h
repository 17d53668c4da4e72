// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The printers the operating system knows: CUPS destinations on Linux,
// EnumPrintersW level 1 on Windows. Also what the printer settings screen offers.

#include "printer_system.h"

namespace korvel::printer {

// Names in the OS's order; ok is false (with errorText) when the OS listing failed.
PrinterListResult ListPrinters();

// What keeps the named printer from printing now (offline, paused, out of paper, a
// stopped queue), as the spooler last heard from it.
PrinterState QueryPrinterState(const std::string& printerName);

} // namespace korvel::printer
