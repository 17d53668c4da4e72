// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster_print_gdi.h"

#include "raster_print_escpos.h"

#include <cstring>
#include <vector>

namespace korvel::printer {

namespace {

std::string err(const GdiDevice& device)
{
    // Only the number goes in, because this device gives no error text.
    return "(err=" + std::to_string(device.lastError()) + ")";
}

// Rows reversed: with a positive biHeight the bitmap is bottom-up, so this draws upright.
std::vector<std::uint8_t> bottomUpCopy(const std::uint8_t* bgra, int widthPx, int heightPx)
{
    // A row is widthPx BGRA pixels of 4 bytes each. Row i of the copy takes source row
    // heightPx-1-i, so with a height of 3 the copy holds rows 2, 1, 0. The size_t casts keep the
    // products out of int range.
    const std::size_t rowBytes = static_cast<std::size_t>(widthPx) * 4;
    std::vector<std::uint8_t> copy(rowBytes * static_cast<std::size_t>(heightPx));
    for (int i = 0; i < heightPx; ++i) {
        std::memcpy(copy.data() + static_cast<std::size_t>(i) * rowBytes,
                    bgra + static_cast<std::size_t>(heightPx - 1 - i) * rowBytes, rowBytes);
    }
    return copy;
}

} // namespace

bool RasterPrintGdi(GdiDevice& device, const std::string& printerName, const std::uint8_t* bgra, int widthPx,
                    int heightPx, int dpi, bool& switchToEscPos, std::string& errorText)
{
    // It is cleared first, so only the two paper-size checks below can return true in it.
    switchToEscPos = false;
    // DEVMODE's paper fields are 16-bit: a longer page cannot even be asked for, and
    // a truncated size would make the driver cut the receipt short.
    const PaperSize paper = PaperForImage(widthPx, heightPx, dpi);
    if (!paper.fitsDevMode()) {
        switchToEscPos = true;
        errorText = PaperTooLargeMessage(paper);
        return false;
    }
    if (!device.openPrinter(printerName)) {
        errorText = "OpenPrinter failed " + err(device);
        return false;
    }
    const int size = device.devModeSize();
    // A size of zero or less means the driver gave no DEVMODE size. The printer handle is closed
    // before returning.
    if (size <= 0) {
        device.closePrinter();
        errorText = "DocumentProperties size query failed";
        return false;
    }
    // DocumentProperties with DM_OUT_BUFFER returns IDOK (1) on success, and any other value fails
    // here.
    if (device.readDevMode(size) != 1) {
        device.closePrinter();
        errorText = "DocumentProperties DM_OUT_BUFFER failed";
        return false;
    }
    device.setUserPaper(paper);
    const bool created = device.createDC();
    // The error number is read before closePrinter so the number reported belongs to CreateDC. The
    // DC no longer needs the printer handle.
    const std::string createError = err(device);
    device.closePrinter();
    if (!created) {
        errorText = "CreateDC failed " + createError;
        return false;
    }
    const int logPixelsX = device.deviceCaps(GdiDevice::Cap::LogPixelsX);
    const int logPixelsY = device.deviceCaps(GdiDevice::Cap::LogPixelsY);
    const int vertRes = device.deviceCaps(GdiDevice::Cap::VertRes);
    // The device's own pixels per inch are read so the image's size at dpi becomes a size in
    // device pixels.
    const DeviceSize dest = ScaleToDevice(widthPx, heightPx, dpi, logPixelsX, logPixelsY);
    // A driver page shorter than the drawn height would cut the receipt. The DC is dropped before
    // any document starts, and the caller is told to use ESC/POS.
    if (PageTooShort(vertRes, dest.destH)) {
        device.deleteDC();
        switchToEscPos = true;
        errorText = PageTooShortMessage(vertRes, dest.destH);
        return false;
    }
    // The copy is made before StartDoc, so an allocation failure here throws before any job
    // exists.
    const std::vector<std::uint8_t> bits = bottomUpCopy(bgra, widthPx, heightPx);
    if (device.startDoc(kDocumentName) <= 0) {
        errorText = "StartDoc failed " + err(device);
        device.deleteDC();
        return false;
    }
    if (device.startPage() <= 0) {
        errorText = "StartPage failed " + err(device);
        device.endDoc();
        device.deleteDC();
        return false;
    }
    const int drawn = device.stretchDIBits(dest.destW, dest.destH, widthPx, heightPx, bits.data());
    bool ok = true;
    // StretchDIBits reports failure as 0 or GDI_ERROR (-1). The page and document are still ended
    // and the DC deleted, whatever happened.
    if (drawn == 0 || drawn == -1) {
        errorText = "StretchDIBits failed " + err(device);
        ok = false;
    }
    device.endPage();
    device.endDoc();
    device.deleteDC();
    return ok;
}

} // namespace korvel::printer
