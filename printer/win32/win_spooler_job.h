// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A job in the Windows spooler followed through GetJob (JOB_INFO_1) and its printer's
// GetPrinter (PRINTER_INFO_2); what the bits mean is read by win_job_status.

#include "printer/spooler_job.h"
#include "printer/win_job_status.h"

#include <windows.h>

#include <string>

namespace korvel::printer {

// The printer's status and attributes, or found false with the reason.
win::PrinterLook WinPrinterLook(const std::string& printerName);

class WinSpoolerJob final : public SpoolerJob {
public:
    WinSpoolerJob(const std::string& printerName, int jobId);
    ~WinSpoolerJob() override;

    WinSpoolerJob(const WinSpoolerJob&) = delete;
    WinSpoolerJob& operator=(const WinSpoolerJob&) = delete;

    JobSnapshot look() override;
    bool cancel(std::string& errorText) override;

private:
    HANDLE printer_ = nullptr;
    DWORD openError_ = 0;
    DWORD jobId_;
};

} // namespace korvel::printer
