// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvel {

// Starts the window application (see desktop_main.h) where a display is reachable. On Linux the
// window is a program of its own, korvel-print-window beside this one, which replaces this
// process (same process id, arguments and environment): the print service, run all day without
// a window, then never loads the widget toolkit, the screens or the updater. On Windows, and in
// the window program itself, it runs in this process. Returns the exit code, or 1 after a log
// line that names the window program when it cannot be started.
int startWindow(int argc, char** argv, bool hidden);

} // namespace korvel
