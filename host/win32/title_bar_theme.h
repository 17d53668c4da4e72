// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <optional>

namespace korvel::win32 {

// The user's "AppsUseLightTheme" value, none when it is missing or not a DWORD.
std::optional<DWORD> readAppsUseLightTheme();

// Sets the window's immersive dark mode attribute from that value: dark exactly when it is 0,
// light for any other value, untouched when it cannot be read.
void applySystemTheme(HWND window);

} // namespace korvel::win32
