// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What stops a printer from printing, as both spoolers report it: CUPS through
// printer-state and printer-state-reasons, Windows through the PRINTER_STATUS_*
// bits. Read before printing (the screens show it) and while a job is followed.

#include <string>

namespace korvel::printer {

// Ordered from the most to the least telling: when a printer reports several, the
// first one in this order is the one named.
enum class PrinterProblem { None, Stopped, Offline, OutOfPaper, PaperJam, DoorOpen, Paused, Error };

struct PrinterState {
    bool known = false; // false when the spooler could not be asked
    PrinterProblem problem = PrinterProblem::None;
    std::string message; // the spooler's own words, may be empty
};

// The worse of the two by the order above.
PrinterProblem Worse(PrinterProblem a, PrinterProblem b);

// The problem in plain words: "Printer is offline", "Printer is out of paper", ...
// Empty for None.
std::string ProblemText(PrinterProblem problem);

// The plain words, followed by the spooler's own when they add something.
std::string DescribeProblem(const PrinterState& state);

} // namespace korvel::printer
