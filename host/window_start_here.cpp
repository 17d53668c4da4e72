// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/window_start.h"

#include "host/desktop_main.h"

namespace korvel {

int startWindow(int argc, char** argv, bool hidden)
{
    // Runs the window application in this same process and returns its exit code.
    return runDesktop(argc, argv, hidden);
}

} // namespace korvel
