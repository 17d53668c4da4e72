// SPDX-License-Identifier: GPL-3.0-or-later
#include "cups_job.h"

#include "cups_queue.h"
#include "printer/raw_spooler.h"

#include <cups/cups.h>

#include <array>
#include <memory>

namespace korvel::printer {

namespace {

// Frees the IPP response from cupsDoRequest when the owning pointer is destroyed.
struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

// "queue/instance" names an instance; the spooler knows only the queue.
std::string queueOf(const std::string& printerName)
{
    // With no slash, find returns npos and the whole name is kept; "kitchen/wide" becomes
    // "kitchen".
    return printerName.substr(0, printerName.find('/'));
}

bool endsWith(const std::string& s, const std::string& tail)
{
    // The size check comes first, so a tail longer than s returns false instead of underflowing
    // the offset.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Takes the reason by value because it trims the suffix in place. All -warning reasons and every
// -report except offline-report mean no problem. "media-empty-error" becomes "media-empty" and so
// OutOfPaper. An unrecognised -error reason such as "toner-empty-error" is a generic Error, while
// an unrecognised plain reason is none.
PrinterProblem problemOfReason(std::string reason)
{
    if (endsWith(reason, "-warning")) {
        return PrinterProblem::None;
    }
    bool error = false;
    if (endsWith(reason, "-report")) {
        if (reason != "offline-report") {
            return PrinterProblem::None;
        }
        // Drops the seven characters of "-report", leaving "offline".
        reason.resize(reason.size() - 7);
    } else if (endsWith(reason, "-error")) {
        // Drops the six characters of "-error" and remembers that it was one.
        reason.resize(reason.size() - 6);
        error = true;
    }
    if (reason == "offline" || reason == "shutdown" || reason == "timed-out") {
        return PrinterProblem::Offline;
    }
    if (reason == "media-empty" || reason == "media-needed") {
        return PrinterProblem::OutOfPaper;
    }
    if (reason == "media-jam") {
        return PrinterProblem::PaperJam;
    }
    if (reason == "door-open" || reason == "cover-open" || reason == "interlock-open") {
        return PrinterProblem::DoorOpen;
    }
    if (reason == "paused") {
        return PrinterProblem::Paused;
    }
    return error ? PrinterProblem::Error : PrinterProblem::None;
}

std::string text(ipp_t* response, const char* name)
{
    // IPP_TAG_ZERO matches the attribute whatever its value tag; an absent attribute or value
    // gives the empty string.
    ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* value = attr != nullptr ? ippGetString(attr, 0, nullptr) : nullptr;
    return value != nullptr ? value : "";
}

// A missing attribute reads as 0, which stageOf turns into Waiting and which is not the stopped
// printer state.
int integer(ipp_t* response, const char* name, ipp_tag_t tag = IPP_TAG_ENUM)
{
    ipp_attribute_t* attr = ippFindAttribute(response, name, tag);
    return attr != nullptr ? ippGetInteger(attr, 0) : 0;
}

// A response whose status is above successful-ok-events-complete counts as no response, so each
// caller reports LastCupsError instead.
IppPtr request(ipp_op_t op, const char* uriName, const std::string& resource, const char* const* attributes, int count)
{
    ipp_t* req = NewSchedulerRequest(op, uriName, resource);
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count, nullptr, attributes);
    IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, req, "/"));
    if (response && ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        response.reset();
    }
    return response;
}

JobStage stageOf(int jobState)
{
    // Pending, and any state this switch does not name, counts as Waiting.
    switch (jobState) {
    case IPP_JSTATE_HELD:
        return JobStage::Held;
    case IPP_JSTATE_PROCESSING:
        return JobStage::Printing;
    case IPP_JSTATE_STOPPED:
        return JobStage::Stopped;
    case IPP_JSTATE_CANCELED:
        return JobStage::Cancelled;
    case IPP_JSTATE_ABORTED:
        return JobStage::Aborted;
    case IPP_JSTATE_COMPLETED:
        return JobStage::Completed;
    default:
        return JobStage::Waiting;
    }
}

} // namespace

PrinterState CupsPrinterStateFrom(int printerState, const std::vector<std::string>& reasons, const std::string& message)
{
    PrinterState state;
    // known is set only here; the failed-request path in CupsPrinterState leaves it at its
    // default.
    state.known = true;
    state.message = message;
    // Example: a stopped printer that reports "paused" and "media-empty-error" combines Stopped,
    // Stopped and OutOfPaper through Worse.
    if (printerState == IPP_PSTATE_STOPPED) {
        state.problem = PrinterProblem::Stopped;
    }
    for (const std::string& reason : reasons) {
        PrinterProblem p = problemOfReason(reason);
        // A stopped queue says "paused" too; the stop is what the shop must undo.
        if (p == PrinterProblem::Paused && printerState == IPP_PSTATE_STOPPED) {
            p = PrinterProblem::Stopped;
        }
        state.problem = Worse(state.problem, p);
    }
    return state;
}

PrinterState CupsPrinterState(const std::string& printerName)
{
    static const std::array<const char*, 3> attributes = {"printer-state", "printer-state-reasons",
                                                          "printer-state-message"};
    // The scheduler addresses printers by queue, so the instance part of the name is dropped.
    const IppPtr response = request(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", "/printers/" + queueOf(printerName),
                                    attributes.data(), static_cast<int>(attributes.size()));
    if (!response) {
        PrinterState unknown;
        // Only the error text is filled in; the problem stays at its default.
        unknown.message = LastCupsError().text;
        return unknown;
    }
    std::vector<std::string> reasons;
    // Each reason keyword is copied in the order the scheduler gave, with a null value kept as an
    // empty string.
    if (ipp_attribute_t* attr = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(attr); ++i) {
            const char* reason = ippGetString(attr, i, nullptr);
            reasons.emplace_back(reason != nullptr ? reason : "");
        }
    }
    return CupsPrinterStateFrom(integer(response.get(), "printer-state"), reasons,
                                text(response.get(), "printer-state-message"));
}

// The stored queue, without an instance, serves the printer-state requests and the cancel; the job
// id alone addresses the job.
CupsSpoolerJob::CupsSpoolerJob(std::string printerName, int jobId)
    : queue_(queueOf(printerName))
    , jobId_(jobId)
{
}

JobSnapshot CupsSpoolerJob::look()
{
    static const std::array<const char*, 3> attributes = {"job-state", "job-printer-state-message",
                                                          "job-impressions-completed"};
    JobSnapshot snapshot;
    const IppPtr response = request(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", "/jobs/" + std::to_string(jobId_),
                                    attributes.data(), static_cast<int>(attributes.size()));
    // A failed request leaves seen false and sets only lookError; FollowJob then keeps looking
    // until a deadline.
    if (!response) {
        const CupsError e = LastCupsError();
        snapshot.lookError = ErrSuffix(e.number, e.text);
        return snapshot;
    }
    snapshot.seen = true;
    snapshot.stage = stageOf(integer(response.get(), "job-state"));
    snapshot.message = text(response.get(), "job-printer-state-message");
    // The impression count feeds FollowJob's movement check; an absent count reads as 0.
    snapshot.progress = integer(response.get(), "job-impressions-completed", IPP_TAG_INTEGER);
    // The IPP backend calls a job whose document the printer refused completed; its last words
    // say what happened, and nothing came out.
    if (snapshot.stage == JobStage::Completed && snapshot.message.rfind("Unable to add document", 0) == 0) {
        snapshot.stage = JobStage::Aborted;
    }
    // Final and stopped jobs skip the printer's state, so Judge sees no printer problem for them.
    // A cancelled, aborted or stopped job without words of its own borrows the printer's message.
    if (snapshot.stage == JobStage::Completed || snapshot.stage == JobStage::Cancelled ||
        snapshot.stage == JobStage::Aborted || snapshot.stage == JobStage::Stopped) {
        if (snapshot.message.empty() && snapshot.stage != JobStage::Completed) {
            snapshot.message = CupsPrinterState(queue_).message;
        }
        return snapshot;
    }
    // A job still in progress costs a second request per look, for the printer state that Judge
    // checks for problems.
    snapshot.printer = CupsPrinterState(queue_);
    return snapshot;
}

bool CupsSpoolerJob::cancel(std::string& errorText)
{
    // A purge value of 0 cancels the job without purging it; any status above
    // successful-ok-events-complete is a failure.
    if (cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), jobId_, 0) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const CupsError e = LastCupsError();
        errorText = ErrSuffix(e.number, e.text);
        return false;
    }
    return true;
}

} // namespace korvel::printer
