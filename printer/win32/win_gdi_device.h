// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/gdi_device.h"

#include <windows.h>

#include <string>
#include <vector>

namespace korvel::printer {

// The driver page's spooler and GDI calls. Owns the printer handle, the device mode
// from the driver and the device context; the destructor frees what a caller left.
class WinGdiDevice final : public GdiDevice {
public:
    ~WinGdiDevice() override;

    bool openPrinter(const std::string& printerName) override;
    int devModeSize() override;
    int readDevMode(int size) override;
    void setUserPaper(const PaperSize& paper) override;
    void closePrinter() override;
    bool createDC() override;
    int deviceCaps(Cap cap) override;
    int startDoc(const std::string& docName) override;
    int startPage() override;
    int stretchDIBits(int destW, int destH, int widthPx, int heightPx, const std::uint8_t* bottomUp) override;
    int endPage() override;
    int endDoc() override;
    void deleteDC() override;
    unsigned long lastError() const override { return lastError_; }
    // The spooler's id of the job StartDoc made; 0 before one was made.
    int jobId() const { return jobId_; }

private:
    DEVMODEW* devMode() { return reinterpret_cast<DEVMODEW*>(devMode_.data()); }

    std::wstring name_;
    HANDLE printer_ = nullptr;
    std::vector<std::uint8_t> devMode_;
    HDC dc_ = nullptr;
    int jobId_ = 0;
    unsigned long lastError_ = 0;
};

} // namespace korvel::printer
