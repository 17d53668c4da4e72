// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_status.h"

#include "cups_queue.h"

#include <cups/cups.h>

#include <array>
#include <memory>

namespace korvel::printer {
namespace {

// Lets the unique_ptr below free the scheduler's response with ippDelete on every return path,
// including the early error return.
struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

// Matches by prefix (rfind at position 0), so "offline-report" and "timed-out-error" count as
// offline, while "media-empty-warning" does not.
bool isOfflineReason(const std::string& reason)
{
    return reason.rfind("offline", 0) == 0 || reason.rfind("shutdown", 0) == 0 || reason.rfind("timed-out", 0) == 0;
}

} // namespace

// Sends one Get-Printer-Attributes request for the queue part of the name and turns the answer
// into an activity and a list of reasons; cupsDoRequest consumes the request.
PrinterStatus QueryPrinterStatus(const std::string& printerName)
{
    static const std::array<const char*, 2> attributes = {"printer-state", "printer-state-reasons"};
    // "queue/instance" names an instance; the spooler knows only the queue.
    const std::string queue = printerName.substr(0, printerName.find('/'));
    ipp_t* request = NewSchedulerRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", "/printers/" + queue);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(attributes.size()), nullptr, attributes.data());
    const std::unique_ptr<ipp_t, IppDeleter> response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    PrinterStatus status;
    // A missing response or any status above the successful range returns the default-constructed
    // PrinterStatus untouched.
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return status;
    }
    bool offline = false;
    if (ipp_attribute_t* attr = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(attr); ++i) {
            const char* reason = ippGetString(attr, i, nullptr);
            // "none" is how IPP says there are no reasons; skipping it keeps the list empty, which
            // the stopped case below relies on.
            if (reason != nullptr && std::string(reason) != "none") {
                status.reasons.emplace_back(reason);
                offline = offline || isOfflineReason(reason);
            }
        }
    }
    ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
    // A missing printer-state reads as 0, which matches no case and ends in Unknown.
    switch (state != nullptr ? ippGetInteger(state, 0) : 0) {
    case IPP_PSTATE_IDLE:
        // An offline reason wins over idle or processing: the printer is not answering even though
        // cupsd would take the job.
        status.activity = offline ? PrinterActivity::Offline : PrinterActivity::Ready;
        break;
    case IPP_PSTATE_PROCESSING:
        status.activity = offline ? PrinterActivity::Offline : PrinterActivity::Printing;
        break;
    case IPP_PSTATE_STOPPED:
        // Nothing prints until someone resumes the queue, whatever else it says. A queue stopped
        // by hand (cupsdisable) names no reason; IPP calls that "paused".
        status.activity = PrinterActivity::Stopped;
        if (status.reasons.empty()) {
            status.reasons.emplace_back("paused");
        }
        break;
    default:
        status.activity = PrinterActivity::Unknown;
        break;
    }
    return status;
}

} // namespace korvel::printer
