// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A CUPS job followed through its job-state and its printer's printer-state and
// printer-state-reasons, and a printer's state read the same way before printing.

#include "printer/printer_state.h"
#include "printer/spooler_job.h"

#include <string>
#include <vector>

namespace korvel::printer {

class CupsSpoolerJob final : public SpoolerJob {
public:
    CupsSpoolerJob(std::string printerName, int jobId);

    JobSnapshot look() override;
    bool cancel(std::string& errorText) override;

private:
    std::string queue_;
    int jobId_;
};

// printer-state (3 idle, 4 processing, 5 stopped), printer-state-reasons and
// printer-state-message read as what keeps the printer from printing. Warnings
// (toner low, paper nearly out) do not; "-report" counts only for offline-report,
// the reason CUPS gives when the printer stopped answering.
PrinterState CupsPrinterStateFrom(int printerState, const std::vector<std::string>& reasons,
                                  const std::string& message);

PrinterState CupsPrinterState(const std::string& printerName);

} // namespace korvel::printer
