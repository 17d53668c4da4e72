// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The operating system's printing as the channel sees it. One implementation per
// platform (win32/: spooler and GDI; posix/: libcups), chosen by CMake; tests hand
// the channel a fake so every reply can be reached without a printer.

#include "escpos_stream.h"
#include "printer_state.h"
#include "spooler_job.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvel::printer {

struct PrinterListResult {
    bool ok = false;
    std::vector<std::string> names; // in the order the OS reported them
    std::string errorText;          // when !ok
    // Each name's description where the OS keeps one (CUPS "printer-info"); empty entries, or
    // none at all, where it does not.
    std::vector<std::string> descriptions = {};
};

class PrinterSystem {
public:
    virtual ~PrinterSystem() = default;

    virtual PrinterListResult listPrinters() = 0;

    // The driver page: one page of the image's own size at dpi. Sets switchToEscPos
    // (and returns false) only when the driver cannot take a page that long.
    // printerName is UTF-8; a Windows implementation converts it to UTF-16. True means
    // the spooler took the job, whose id goes to jobId (0 when it gave none).
    virtual bool printDriverPage(const std::string& printerName, const std::uint8_t* bgra, int widthPx, int heightPx,
                                 int dpi, bool& switchToEscPos, std::string& errorText, int& jobId) = 0;

    // The same pixels as ESC/POS raster bands in a RAW job, ended as the options say.
    virtual bool printEscPos(const std::string& printerName, const std::uint8_t* bgra, int widthPx, int heightPx,
                             const EscPosOptions& options, std::string& errorText, int& jobId) = 0;

    // A RAW job of the given bytes (the drawer's kick after a driver page), not followed.
    virtual bool printRaw(const std::string& printerName, const std::vector<std::uint8_t>& bytes,
                          std::string& errorText) = 0;

    // A job handed over by one of the print methods, to follow it to its end. Never null.
    virtual std::unique_ptr<SpoolerJob> watchJob(const std::string& printerName, int jobId) = 0;

    // What keeps the printer from printing now, if anything.
    virtual PrinterState printerState(const std::string& printerName) = 0;
};

// The platform's own printing (Windows spooler and GDI, or CUPS).
std::unique_ptr<PrinterSystem> MakeOsPrinterSystem();

} // namespace korvel::printer
