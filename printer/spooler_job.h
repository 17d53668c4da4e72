// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One job handed to the spooler, as the follower sees it: where it stands, and a way
// to take it back. One implementation per spooler (CUPS job attributes; Windows
// GetJob and GetPrinter); tests script the looks.

#include "printer_state.h"

#include <string>

namespace korvel::printer {

enum class JobStage {
    Waiting,   // queued, not started
    Held,      // queued and held: it will not start by itself
    Printing,  // the spooler or the printer is working on it
    Completed, // the spooler finished it
    Cancelled, // someone cancelled it
    Aborted,   // the spooler gave up on it
    Stopped,   // the spooler stopped it; it waits for someone to act
};

struct JobSnapshot {
    bool seen = false;     // false when the spooler could not be asked
    std::string lookError; // why not, when !seen
    JobStage stage = JobStage::Waiting;
    std::string message;     // the spooler's words about the job, may be empty
    long long progress = -1; // pages (or bytes) done as the spooler counts them; -1 unknown
    PrinterState printer;    // read only while the job is not finished
};

class SpoolerJob {
public:
    virtual ~SpoolerJob() = default;

    virtual JobSnapshot look() = 0;
    // Removes the job from the spooler so no paper comes out for it later. Returns
    // false with errorText when the spooler refused.
    virtual bool cancel(std::string& errorText) = 0;
};

} // namespace korvel::printer
