// SPDX-License-Identifier: GPL-3.0-or-later
#include "cups_queue.h"

#include <cstring>

namespace korvel::printer {

// Pairs the last CUPS status with its text; a null string from CUPS becomes an empty one.
CupsError LastCupsError()
{
    const char* text = cupsLastErrorString();
    return {static_cast<unsigned long>(cupsLastError()), text ? text : ""};
}

// On success the caller owns the destination and must release it with cupsFreeDests(1, dest).
cups_dest_t* OpenCupsQueue(const std::string& printerName, CupsError& error)
{
    cups_dest_t* dest = nullptr;
    // "queue/instance" names an instance, as lp and the listing spell it.
    const std::size_t slash = printerName.find('/');
    if (slash == std::string::npos) {
        dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printerName.c_str(), nullptr);
    } else {
        const std::string queue = printerName.substr(0, slash);
        const std::string instance = printerName.substr(slash + 1);
        dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.c_str());
    }
    if (printerName.empty() || dest == nullptr) {
        // An empty name would silently mean "the default printer".
        if (dest != nullptr) {
            cupsFreeDests(1, dest);
        }
        error = LastCupsError();
        // The lookup failed but CUPS recorded no error status, so a not-found error naming the
        // printer is built instead, e.g. "No such printer \"Kitchen\"".
        if (error.number < IPP_STATUS_REDIRECTION_OTHER_SITE) {
            error = {IPP_STATUS_ERROR_NOT_FOUND, "No such printer \"" + printerName + "\""};
        }
        return nullptr;
    }
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    // Option value "5" is printer-state stopped.
    if (state != nullptr && std::strcmp(state, "5") == 0) {
        cupsFreeDests(1, dest);
        error = {IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, "Printer \"" + printerName + "\" is disabled"};
        return nullptr;
    }
    return dest;
}

// The URI always points at the scheduler on localhost; port 0 leaves it to the default. Whoever
// receives the request passes it on or deletes it.
ipp_t* NewSchedulerRequest(ipp_op_t op, const char* uriName, const std::string& resource)
{
    ipp_t* request = ippNewRequest(op);
    char uri[HTTP_MAX_URI];
    httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, resource.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

} // namespace korvel::printer
