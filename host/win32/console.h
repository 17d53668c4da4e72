// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvel::win32 {

// Attaches to the parent process's console, writing standard output and error there unless
// they were redirected; if there is none and a debugger is attached, opens a console of its
// own. Plain Win32.
void attachParentConsole();
// AllocConsole, then standard output and error on "CONOUT$" (or duplicates of standard
// output's descriptor when that fails).
void openConsoleForDebugger();

} // namespace korvel::win32
