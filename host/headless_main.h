// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvel {

// Runs the print service without a window: settings, LAN address, the local server when a
// vendor is logged in, and every state change as a log line.
int runHeadless(int argc, char** argv);

} // namespace korvel
