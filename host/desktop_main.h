// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvel {

// Runs the desktop application: the main window, the tray icon and the print service. Returns
// the exit code (0 after the tray's "Exit"). hidden: a start at login, which keeps the window
// in the tray and leaves an already running copy alone.
int runDesktop(int argc, char** argv, bool hidden);

} // namespace korvel
