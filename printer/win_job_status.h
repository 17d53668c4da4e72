// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Windows spooler's job and printer status bits (JOB_INFO_1/2 Status,
// PRINTER_INFO_2 Status and Attributes) read as a job snapshot. Kept apart from the
// Win32 calls so the reading is the same code on every platform and is tested here.

#include "spooler_job.h"

#include <cstdint>
#include <string>

namespace korvel::printer::win {

// The values of winspool.h, spelled out so this file needs no Windows header.
enum JobStatusBits : std::uint32_t {
    kJobPaused = 0x1,
    kJobError = 0x2,
    kJobDeleting = 0x4,
    kJobSpooling = 0x8,
    kJobPrinting = 0x10,
    kJobOffline = 0x20,
    kJobPaperOut = 0x40,
    kJobPrinted = 0x80,
    kJobDeleted = 0x100,
    kJobBlockedDevQ = 0x200,
    kJobUserIntervention = 0x400,
    kJobRestart = 0x800,
    kJobComplete = 0x1000,
};

enum PrinterStatusBits : std::uint32_t {
    kPrinterPaused = 0x1,
    kPrinterError = 0x2,
    kPrinterPaperJam = 0x8,
    kPrinterPaperOut = 0x10,
    kPrinterPaperProblem = 0x40,
    kPrinterOffline = 0x80,
    kPrinterNotAvailable = 0x1000,
    kPrinterUserIntervention = 0x100000,
    kPrinterDoorOpen = 0x400000,
};

inline constexpr std::uint32_t kPrinterAttributeWorkOffline = 0x400;

// One GetPrinter level 2 result. found false: the spooler did not answer.
struct PrinterLook {
    bool found = false;
    std::uint32_t status = 0;
    std::uint32_t attributes = 0;
    std::string lookError;
};

// One GetJob level 1 result. found false: the job is no longer in the queue.
struct JobLook {
    bool found = false;
    std::uint32_t status = 0;
    std::string statusText; // pStatus: the port monitor's words, may be empty
};

PrinterState ReadPrinterState(const PrinterLook& printer);

// Windows drops a job from its queue once it has printed (unless the queue keeps
// printed documents), so a job that is gone printed; one seen being deleted before it
// printed was cancelled.
JobSnapshot ReadJobSnapshot(const JobLook& job, const PrinterLook& printer);

} // namespace korvel::printer::win
