// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer_state.h"

#include <algorithm>
#include <cctype>

namespace korvel::printer {

// None is the first enumerator but means no problem, so it never wins. Between two real problems
// std::min picks the earlier enumerator, the more telling one. For example, Worse(Paused, Offline)
// gives Offline and Worse(None, Paused) gives Paused.
PrinterProblem Worse(PrinterProblem a, PrinterProblem b)
{
    if (a == PrinterProblem::None) {
        return b;
    }
    if (b == PrinterProblem::None) {
        return a;
    }
    return std::min(a, b);
}

std::string ProblemText(PrinterProblem problem)
{
    switch (problem) {
    case PrinterProblem::None:
        return {};
    case PrinterProblem::Stopped:
        return "Printer queue is stopped";
    case PrinterProblem::Offline:
        return "Printer is offline";
    case PrinterProblem::OutOfPaper:
        return "Printer is out of paper";
    case PrinterProblem::PaperJam:
        return "Printer has a paper jam";
    case PrinterProblem::DoorOpen:
        return "Printer cover is open";
    case PrinterProblem::Paused:
        return "Printer is paused";
    case PrinterProblem::Error:
        return "Printer reports an error";
    }
    return {};
}

namespace {

std::string lower(std::string s)
{
    // Each byte goes through unsigned char so std::tolower never gets a negative value for bytes
    // above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

std::string DescribeProblem(const PrinterState& state)
{
    std::string text = ProblemText(state.problem);
    // "Out of paper" after "Printer is out of paper" only repeats it.
    if (!state.message.empty() && lower(text).find(lower(state.message)) == std::string::npos) {
        text += text.empty() ? state.message : ": " + state.message;
    }
    return text;
}

} // namespace korvel::printer
