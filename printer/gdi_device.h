// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The spooler and GDI calls of the driver page, one method per Windows call, so the
// order of the steps and of the clean-up is written once (raster_print_gdi.cpp) and
// tested with a fake. The Windows implementation owns the printer handle, the
// device mode buffer and the device context.

#include "gdi_page_plan.h"

#include <cstdint>
#include <string>

namespace korvel::printer {

class GdiDevice {
public:
    enum class Cap { LogPixelsX, LogPixelsY, VertRes };

    virtual ~GdiDevice() = default;

    virtual bool openPrinter(const std::string& printerName) = 0; // OpenPrinterW, no defaults
    virtual int devModeSize() = 0;                                // DocumentPropertiesW, mode 0
    virtual int readDevMode(int size) = 0;                        // zero-filled buffer, DM_OUT_BUFFER; IDOK is 1
    // Orientation portrait, DMPAPER_USER, the two paper fields, dmFields |= 0xF.
    virtual void setUserPaper(const PaperSize& paper) = 0;
    virtual void closePrinter() = 0;
    virtual bool createDC() = 0; // CreateDCW with the changed device mode
    virtual int deviceCaps(Cap cap) = 0;
    virtual int startDoc(const std::string& docName) = 0;
    virtual int startPage() = 0;
    // Destination (0, 0, destW, destH), the whole source, a bottom-up 32-bit BI_RGB DIB.
    // Returns the scan lines drawn; 0 or GDI_ERROR (-1) is a failure.
    virtual int stretchDIBits(int destW, int destH, int widthPx, int heightPx, const std::uint8_t* bottomUp) = 0;
    virtual int endPage() = 0;
    virtual int endDoc() = 0;
    virtual void deleteDC() = 0;
    virtual unsigned long lastError() const = 0;
};

} // namespace korvel::printer
