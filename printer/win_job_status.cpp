// SPDX-License-Identifier: GPL-3.0-or-later
#include "win_job_status.h"

namespace korvel::printer::win {

// The result is built up one bit group at a time through Worse, starting from None, so several set
// bits end up as the single problem Worse keeps.
PrinterState ReadPrinterState(const PrinterLook& printer)
{
    PrinterState state;
    state.known = printer.found;
    if (!printer.found) {
        state.message = printer.lookError;
        return state;
    }
    const std::uint32_t s = printer.status;
    PrinterProblem p = PrinterProblem::None;
    // Offline covers a printer that reports itself offline or not available, as well as a queue
    // set to work offline by its attributes.
    if ((s & (kPrinterOffline | kPrinterNotAvailable)) != 0 || (printer.attributes & kPrinterAttributeWorkOffline)) {
        p = Worse(p, PrinterProblem::Offline);
    }
    if ((s & kPrinterPaperOut) != 0) {
        p = Worse(p, PrinterProblem::OutOfPaper);
    }
    if ((s & kPrinterPaperJam) != 0) {
        p = Worse(p, PrinterProblem::PaperJam);
    }
    if ((s & kPrinterDoorOpen) != 0) {
        p = Worse(p, PrinterProblem::DoorOpen);
    }
    if ((s & kPrinterPaused) != 0) {
        p = Worse(p, PrinterProblem::Paused);
    }
    // A general error, a paper problem and a need for user intervention all map to the one Error
    // problem.
    if ((s & (kPrinterError | kPrinterPaperProblem | kPrinterUserIntervention)) != 0) {
        p = Worse(p, PrinterProblem::Error);
    }
    state.problem = p;
    return state;
}

JobSnapshot ReadJobSnapshot(const JobLook& job, const PrinterLook& printer)
{
    JobSnapshot snapshot;
    snapshot.seen = true;
    // A job that is no longer in the queue is counted as printed, and no printer state is attached
    // to it.
    if (!job.found) {
        snapshot.stage = JobStage::Completed;
        return snapshot;
    }
    const std::uint32_t s = job.status;
    snapshot.message = job.statusText;
    // Completion is checked before deletion, so a job that is both printed and being deleted
    // counts as Completed.
    if ((s & (kJobPrinted | kJobComplete)) != 0) {
        snapshot.stage = JobStage::Completed;
        return snapshot;
    }
    if ((s & (kJobDeleting | kJobDeleted)) != 0) {
        snapshot.stage = JobStage::Cancelled;
        return snapshot;
    }
    // Only an unfinished job gets printer state. For example, status 0x50 (printing and paper out)
    // gives Printing, with OutOfPaper folded into the printer's problem.
    snapshot.stage = (s & (kJobPrinting | kJobSpooling)) != 0 ? JobStage::Printing : JobStage::Waiting;
    snapshot.printer = ReadPrinterState(printer);
    // The job's own bits say what its port met, where the printer's bits may lag.
    PrinterProblem p = snapshot.printer.problem;
    if ((s & kJobOffline) != 0) {
        p = Worse(p, PrinterProblem::Offline);
    }
    if ((s & kJobPaperOut) != 0) {
        p = Worse(p, PrinterProblem::OutOfPaper);
    }
    if ((s & kJobPaused) != 0) {
        p = Worse(p, PrinterProblem::Paused);
    }
    if ((s & (kJobError | kJobBlockedDevQ | kJobUserIntervention)) != 0) {
        p = Worse(p, PrinterProblem::Error);
    }
    snapshot.printer.problem = p;
    // The port monitor's words replace the printer's message; an empty pStatus keeps the printer's
    // own message, such as its lookError.
    if (!job.statusText.empty()) {
        snapshot.printer.message = job.statusText;
    }
    return snapshot;
}

} // namespace korvel::printer::win
