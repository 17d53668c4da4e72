#pragma once

namespace korvel {

// Runs the desktop application: the main window, the tray icon and the print service. Returns
// the exit code (0 after the tray's "Exit").
int runDesktop(int argc, char** argv);

} // namespace korvel
