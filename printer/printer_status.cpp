// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_status.h"

namespace korvel::printer {

const char* ActivityName(PrinterActivity activity)
{
    // Unknown, and any value outside the named cases, falls through to "unknown", so the result is
    // never null.
    switch (activity) {
    case PrinterActivity::Ready:
        return "ready";
    case PrinterActivity::Printing:
        return "printing";
    case PrinterActivity::Stopped:
        return "stopped";
    case PrinterActivity::Offline:
        return "offline";
    case PrinterActivity::Unknown:
        break;
    }
    return "unknown";
}

} // namespace korvel::printer
