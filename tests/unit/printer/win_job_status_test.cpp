// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/job_follower.h"
#include "printer/win_job_status.h"

#include <gtest/gtest.h>

namespace korvel::printer::win {
namespace {

// The Windows spooler's bits as the follower reads them: what a look means, and the
// verdict the follower reaches on it.
TEST(WindowsJobStatus, BitsBecomeTheSpoolersVerdict)
{
    // A printer that was read and shows no status or attribute bits, so in the cases that use it
    // the job's own bits decide.
    const PrinterLook idle{true, 0, 0, {}};
    struct Case {
        const char* name;
        JobLook job;
        PrinterLook printer;
        bool finished;
        bool completed;
        std::string errorText;
    };
    // A job gone from the queue counts as printed, but one marked deleting and not printed counts
    // as cancelled. Problems on the printer end a printing job as failed, offline is reported
    // before paused, and the port's words follow the job error's text after a colon. A printer
    // that could not be read leaves a spooling job unfinished, not failed.
    const std::vector<Case> cases = {
        {"gone from the queue: printed", {false, 0, {}}, idle, true, true, ""},
        {"printed", {true, kJobPrinted | kJobDeleting, {}}, idle, true, true, ""},
        {"complete", {true, kJobComplete, {}}, idle, true, true, ""},
        {"spooling", {true, kJobSpooling, {}}, idle, false, false, ""},
        {"printing", {true, kJobPrinting, {}}, idle, false, false, ""},
        {"deleted before it printed", {true, kJobDeleting, {}}, idle, true, false, "Job was cancelled in the spooler"},
        {"job offline", {true, kJobPrinting | kJobOffline, {}}, idle, true, false, "Printer is offline"},
        {"job out of paper with the port's words",
         {true, kJobPrinting | kJobPaperOut | kJobError, "Paper out"},
         idle,
         true,
         false,
         "Printer is out of paper: Paper out"},
        {"job paused", {true, kJobPaused, {}}, idle, true, false, "Printer is paused"},
        {"job blocked", {true, kJobBlockedDevQ, {}}, idle, true, false, "Printer reports an error"},
        {"printer paper jam",
         {true, kJobPrinting, {}},
         {true, kPrinterPaperJam, 0, {}},
         true,
         false,
         "Printer has a paper jam"},
        {"printer door open", {true, 0, {}}, {true, kPrinterDoorOpen, 0, {}}, true, false, "Printer cover is open"},
        {"printer set to work offline",
         {true, 0, {}},
         {true, 0, kPrinterAttributeWorkOffline, {}},
         true,
         false,
         "Printer is offline"},
        {"printer paused", {true, 0, {}}, {true, kPrinterPaused, 0, {}}, true, false, "Printer is paused"},
        {"offline wins over paused",
         {true, 0, {}},
         {true, kPrinterPaused | kPrinterOffline, 0, {}},
         true,
         false,
         "Printer is offline"},
        {"printer not answering: keep looking",
         {true, kJobSpooling, {}},
         {false, 0, 0, "GetPrinter failed"},
         false,
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ReadJobSnapshot merges the job and printer looks, and Judge turns that snapshot into
        // finished, completed and the message to show.
        const JobVerdict v = Judge(ReadJobSnapshot(c.job, c.printer));
        EXPECT_EQ(v.finished, c.finished);
        EXPECT_EQ(v.completed, c.completed);
        EXPECT_EQ(v.errorText, c.errorText);
    }
}

TEST(WindowsJobStatus, PrinterStateBeforePrinting)
{
    // Read before a job is sent, each of these status bits maps to one problem.
    EXPECT_EQ(ReadPrinterState({true, 0, 0, {}}).problem, PrinterProblem::None);
    EXPECT_EQ(ReadPrinterState({true, kPrinterPaperOut, 0, {}}).problem, PrinterProblem::OutOfPaper);
    EXPECT_EQ(ReadPrinterState({true, kPrinterNotAvailable, 0, {}}).problem, PrinterProblem::Offline);
    EXPECT_EQ(ReadPrinterState({true, kPrinterError, 0, {}}).problem, PrinterProblem::Error);
    // A failed read is marked unknown, reports no problem and carries the read's own message
    // through unchanged.
    const PrinterState unknown = ReadPrinterState({false, 0, 0, "OpenPrinter failed (err=1801)"});
    EXPECT_FALSE(unknown.known);
    EXPECT_EQ(unknown.problem, PrinterProblem::None);
    EXPECT_EQ(unknown.message, "OpenPrinter failed (err=1801)");
}

} // namespace
} // namespace korvel::printer::win
