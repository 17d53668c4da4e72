// SPDX-License-Identifier: GPL-3.0-or-later
#include "win_gdi_device.h"

#include "win_strings.h"

#include <winspool.h>

namespace korvel::printer {

WinGdiDevice::~WinGdiDevice()
{
    // The DC goes before the printer handle. Both calls do nothing when the handle is already
    // null.
    deleteDC();
    closePrinter();
}

bool WinGdiDevice::openPrinter(const std::string& printerName)
{
    // The wide name is kept, because DocumentPropertiesW and CreateDCW reuse it. data() gives the
    // non-const pointer that OpenPrinterW takes.
    name_ = Utf8ToWide(printerName);
    if (!OpenPrinterW(name_.data(), &printer_, nullptr)) {
        lastError_ = GetLastError();
        // The handle is reset so closePrinter never closes a value left by a failed open.
        printer_ = nullptr;
        return false;
    }
    return true;
}

int WinGdiDevice::devModeSize()
{
    // With mode 0 and no buffers, DocumentPropertiesW returns the DEVMODE size in bytes, or a
    // negative value on failure.
    return static_cast<int>(DocumentPropertiesW(nullptr, printer_, name_.data(), nullptr, nullptr, 0));
}

int WinGdiDevice::readDevMode(int size)
{
    // The buffer is zero-filled to the size the driver asked for. devMode() reads it in place as a
    // DEVMODEW, so devModeSize must come first.
    devMode_.assign(static_cast<std::size_t>(size), 0);
    return static_cast<int>(DocumentPropertiesW(nullptr, printer_, name_.data(), devMode(), nullptr, DM_OUT_BUFFER));
}

void WinGdiDevice::setUserPaper(const PaperSize& paper)
{
    // This must follow a successful readDevMode, which filled the buffer with the driver's
    // defaults.
    DEVMODEW* dm = devMode();
    dm->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmPaperSize = DMPAPER_USER;
    // The sizes are in tenths of a millimetre. These fields are 16-bit, which is why
    // RasterPrintGdi checks fitsDevMode before it gets here.
    dm->dmPaperLength = static_cast<short>(paper.lengthTenthsMm);
    dm->dmPaperWidth = static_cast<short>(paper.widthTenthsMm);
}

void WinGdiDevice::closePrinter()
{
    if (printer_ != nullptr) {
        ClosePrinter(printer_);
        printer_ = nullptr;
    }
}

bool WinGdiDevice::createDC()
{
    // The DC is built from the changed DEVMODE, so the custom paper size and portrait orientation
    // apply to what it prints.
    dc_ = CreateDCW(nullptr, name_.c_str(), nullptr, devMode());
    if (dc_ == nullptr) {
        lastError_ = GetLastError();
        return false;
    }
    return true;
}

int WinGdiDevice::deviceCaps(Cap cap)
{
    switch (cap) {
    case Cap::LogPixelsX:
        return GetDeviceCaps(dc_, LOGPIXELSX);
    case Cap::LogPixelsY:
        return GetDeviceCaps(dc_, LOGPIXELSY);
    case Cap::VertRes:
        return GetDeviceCaps(dc_, VERTRES);
    }
    // Any value other than the three caps above gets 0.
    return 0;
}

int WinGdiDevice::startDoc(const std::string& docName)
{
    const std::wstring name = Utf8ToWide(docName);
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = name.c_str();
    info.lpszOutput = nullptr;
    info.lpszDatatype = nullptr;
    info.fwType = 0;
    const int result = StartDocW(dc_, &info);
    // On success StartDocW returns the spooler's job id, which jobId() reports. Failure leaves it
    // 0.
    jobId_ = result > 0 ? result : 0;
    if (result <= 0) {
        lastError_ = GetLastError();
    }
    return result;
}

int WinGdiDevice::startPage()
{
    const int result = StartPage(dc_);
    if (result <= 0) {
        lastError_ = GetLastError();
    }
    return result;
}

int WinGdiDevice::stretchDIBits(int destW, int destH, int widthPx, int heightPx, const std::uint8_t* bottomUp)
{
    BITMAPINFO info{};
    BITMAPINFOHEADER& h = info.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = widthPx;
    h.biHeight = heightPx; // positive: bottom-up rows
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    const int result =
        StretchDIBits(dc_, 0, 0, destW, destH, 0, 0, widthPx, heightPx, bottomUp, &info, DIB_RGB_COLORS, SRCCOPY);
    // GDI_ERROR is compared as an int because the result is an int.
    if (result == 0 || result == static_cast<int>(GDI_ERROR)) {
        lastError_ = GetLastError();
    }
    return result;
}

int WinGdiDevice::endPage()
{
    return EndPage(dc_);
}

int WinGdiDevice::endDoc()
{
    return EndDoc(dc_);
}

void WinGdiDevice::deleteDC()
{
    if (dc_ != nullptr) {
        DeleteDC(dc_);
        // Clearing the handle makes repeated calls, including the destructor's, harmless.
        dc_ = nullptr;
    }
}

} // namespace korvel::printer
