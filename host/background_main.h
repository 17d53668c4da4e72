// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvel {

// Runs the print service as a background service without any window: commands arrive as JSON
// lines on standard input, events leave as JSON lines on standard output, diagnostics go to
// standard error. SIGHUP restarts the service; SIGTERM and SIGINT stop it. Returns the exit
// code: 0 after "stop", a stop signal or the end of input.
int runBackground(int argc, char** argv);

} // namespace korvel
