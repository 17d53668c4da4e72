// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/raw_spooler.h"

#include <windows.h>

namespace korvel::printer {

// The Windows spooler's RAW job: OpenPrinterW, StartDocPrinterW level 1, WritePrinter,
// EndDocPrinter, ClosePrinter. StartPagePrinter is not used: the printer gets the
// bytes exactly as written.
class WinRawSpooler final : public RawSpooler {
public:
    ~WinRawSpooler() override;

    bool open(const std::string& printerName) override;
    bool startDoc(const std::string& docName) override;
    bool write(const std::uint8_t* data, std::size_t size, std::size_t& written) override;
    bool endDoc() override;
    void close() override;
    unsigned long lastError() const override { return lastError_; }
    // The spooler's id of the job StartDocPrinter made; 0 before one was made.
    int jobId() const { return static_cast<int>(jobId_); }

private:
    HANDLE printer_ = nullptr;
    bool docStarted_ = false;
    DWORD jobId_ = 0;
    unsigned long lastError_ = 0;
};

} // namespace korvel::printer
