// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/win32/title_bar_theme.h"

#include <dwmapi.h>

namespace korvel::win32 {
namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kUseImmersiveDarkMode = 20;

} // namespace

std::optional<DWORD> readAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // RRF_RT_REG_DWORD accepts only a DWORD, so a missing value or one of another type gives a
    // failing status rather than a misread value.
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

void applySystemTheme(HWND window)
{
    const std::optional<DWORD> light = readAppsUseLightTheme();
    if (!light) {
        return;
    }
    // For example, 0 gives dark TRUE, and 1 (or any other non-zero value) gives FALSE, the light
    // title bar.
    const BOOL dark = *light == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}

} // namespace korvel::win32
