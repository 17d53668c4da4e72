// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/win32/console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace korvel::win32 {

namespace {

bool hasOutput(FILE* stream)
{
    const int fd = _fileno(stream);
    return fd >= 0 && _get_osfhandle(fd) >= 0;
}

} // namespace

void attachParentConsole()
{
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        // A program of the window subsystem starts without standard handles even from a
        // console: what was not redirected is written to the console it attached to.
        FILE* unused = nullptr;
        if (!hasOutput(stdout)) {
            freopen_s(&unused, "CONOUT$", "w", stdout);
        }
        if (!hasOutput(stderr)) {
            freopen_s(&unused, "CONOUT$", "w", stderr);
        }
        return;
    }
    if (::IsDebuggerPresent()) {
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
