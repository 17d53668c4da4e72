// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace korvel {

// Starts a command line as a process that keeps running after this one ends, with no console
// window; false with the reason ("... (err=N)") when it cannot be started.
bool startHiddenDetached(const std::wstring& commandLine, std::wstring& error);

} // namespace korvel
