// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvel {

// Runs the print service as a background service without any window: commands arrive as JSON
// lines on standard input, events leave as JSON lines on standard output, diagnostics go to
// standard error. The system's stop requests (SIGTERM and SIGINT; on Windows Ctrl+C,
// Ctrl+Break, closing the console or the session) stop it; SIGHUP, or the "restart" command
// where there are no signals, restarts it. Returns the exit code: 0 after "stop", a stop
// request or the end of input.
int runBackground(int argc, char** argv);

} // namespace korvel
