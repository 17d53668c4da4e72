// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/win32/console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace korvel::win32 {

void attachParentConsole()
{
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
        openConsoleForDebugger();
    }
}

void openConsoleForDebugger()
{
    if (!::AllocConsole()) {
        return;
    }
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
}

} // namespace korvel::win32
