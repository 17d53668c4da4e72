// SPDX-License-Identifier: GPL-3.0-or-later
#include "win_spooler_job.h"

#include "win_strings.h"

#include <winspool.h>

#include <vector>

namespace korvel::printer {

namespace {

// Formats a Win32 error number for messages; for example, 5 gives "(err=5)".
std::string errText(DWORD number)
{
    return "(err=" + std::to_string(number) + ")";
}

win::PrinterLook lookAt(HANDLE printer)
{
    win::PrinterLook look;
    DWORD needed = 0;
    // This first call only fills needed. If needed stays 0 the call failed outright, and the error
    // is read from GetLastError below.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed, 0);
    if (needed == 0 || !GetPrinterW(printer, 2, buffer.data(), needed, &needed)) {
        look.lookError = "GetPrinter failed " + errText(GetLastError());
        return look;
    }
    // Only Status and Attributes are copied out, so nothing in look points into the buffer after
    // it is freed.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    look.found = true;
    look.status = info->Status;
    look.attributes = info->Attributes;
    return look;
}

// Opens with use access and the default datatype. error is written only when the open fails, and
// the caller owns the returned handle.
HANDLE openForUse(const std::string& printerName, DWORD& error)
{
    std::wstring name = Utf8ToWide(printerName);
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = PRINTER_ACCESS_USE;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, &defaults)) {
        error = GetLastError();
        return nullptr;
    }
    return printer;
}

} // namespace

win::PrinterLook WinPrinterLook(const std::string& printerName)
{
    DWORD error = 0;
    // A handle opened just for this one read is closed before returning, on both the success path
    // and the failure path.
    HANDLE printer = openForUse(printerName, error);
    if (printer == nullptr) {
        win::PrinterLook look;
        look.lookError = "OpenPrinter failed " + errText(error);
        return look;
    }
    win::PrinterLook look = lookAt(printer);
    ClosePrinter(printer);
    return look;
}

// A failed open does not throw: printer_ stays null, and look and cancel report the error.
WinSpoolerJob::WinSpoolerJob(const std::string& printerName, int jobId)
    : printer_(openForUse(printerName, openError_))
    , jobId_(static_cast<DWORD>(jobId))
{
}

WinSpoolerJob::~WinSpoolerJob()
{
    if (printer_ != nullptr) {
        ClosePrinter(printer_);
    }
}

JobSnapshot WinSpoolerJob::look()
{
    // The snapshot is returned without going through ReadJobSnapshot, which is where seen gets
    // set.
    if (printer_ == nullptr) {
        JobSnapshot unseen;
        unseen.lookError = "OpenPrinter failed " + errText(openError_);
        return unseen;
    }
    win::JobLook job;
    DWORD needed = 0;
    // No size for the job: it is no longer in the queue (the spooler drops a job once
    // it has printed).
    GetJobW(printer_, jobId_, 1, nullptr, 0, &needed);
    // A needed of 0 leaves job.found false, and ReadJobSnapshot counts a missing job as Completed.
    if (needed != 0) {
        std::vector<BYTE> buffer(needed, 0);
        if (!GetJobW(printer_, jobId_, 1, buffer.data(), needed, &needed)) {
            JobSnapshot unseen;
            unseen.lookError = "GetJob failed " + errText(GetLastError());
            return unseen;
        }
        const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
        job.found = true;
        job.status = info->Status;
        // pStatus may be null. The text is copied now because the buffer is freed at the end of
        // this block.
        job.statusText = info->pStatus != nullptr ? WideToUtf8(info->pStatus) : "";
    }
    win::PrinterLook printer;
    // The printer is read only while the job is still queued; ReadJobSnapshot uses printer state
    // only for a job that is not finished.
    if (job.found) {
        printer = lookAt(printer_);
    }
    return win::ReadJobSnapshot(job, printer);
}

bool WinSpoolerJob::cancel(std::string& errorText)
{
    // JOB_CONTROL_DELETE takes the job out of the queue. If no handle was ever opened, the stored
    // open error is reported instead of GetLastError.
    if (printer_ == nullptr || !SetJobW(printer_, jobId_, 0, nullptr, JOB_CONTROL_DELETE)) {
        errorText = "SetJob failed " + errText(printer_ == nullptr ? openError_ : GetLastError());
        return false;
    }
    return true;
}

} // namespace korvel::printer
