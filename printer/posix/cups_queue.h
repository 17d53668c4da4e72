// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Looking up a CUPS queue the way both print paths need it.

#include <cups/cups.h>

#include <string>

namespace korvel::printer {

struct CupsError {
    unsigned long number = 0;
    std::string text;
};

CupsError LastCupsError();

// The named destination, or null with error filled: unknown queues and disabled
// (stopped) ones both fail here, since a stopped queue would only hold the job and
// the receipt would never come out while the caller heard "printed".
cups_dest_t* OpenCupsQueue(const std::string& printerName, CupsError& error);

// A new request to the local scheduler about one of its objects: uriName ("printer-uri",
// "job-uri") names resource ("/printers/<queue>", "/jobs/<id>"), on behalf of this user.
ipp_t* NewSchedulerRequest(ipp_op_t op, const char* uriName, const std::string& resource);

} // namespace korvel::printer
