// SPDX-License-Identifier: GPL-3.0-or-later
// Runs under wine: the title-bar theme value is read as the registry holds it, and applying it
// to a real window neither fails nor crashes whatever the value is.
#include "host/win32/title_bar_theme.h"

#include <cstdio>

namespace {

const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// The value is read, then the theme is applied to the window. The line printed is the one the host
// test compares: the DWORD as returned, or "none" when there is no value. A crash in
// applySystemTheme ends the probe before its line appears.
void report(const char* name, HWND window)
{
    const std::optional<DWORD> value = korvel::win32::readAppsUseLightTheme();
    korvel::win32::applySystemTheme(window);
    if (value) {
        std::printf("%s -> %lu\n", name, static_cast<unsigned long>(*value));
    } else {
        std::printf("%s -> none\n", name);
    }
}

} // namespace

int wmain()
{
    // The window is never shown; it only gives applySystemTheme a real handle to work on.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    HKEY key = nullptr;
    // The key is created when the prefix lacks it, so a fresh wine prefix still works.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        std::printf("cannot open the key\n");
        return 1;
    }
    ::RegDeleteValueW(key, L"AppsUseLightTheme");
    report("missing", window);
    // 2 is neither 0 nor 1, and the expected output shows it read back unchanged as 2.
    for (const DWORD value : {DWORD{0}, DWORD{1}, DWORD{2}}) {
        ::RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        char name[16];
        std::snprintf(name, sizeof(name), "dword %lu", static_cast<unsigned long>(value));
        report(name, window);
    }
    // sizeof counts the terminating zero. A REG_SZ "0" must still come out as none, because only a
    // DWORD counts.
    const wchar_t text[] = L"0";
    ::RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
    report("string", window);
    ::RegDeleteValueW(key, L"AppsUseLightTheme");
    ::RegCloseKey(key);
    ::DestroyWindow(window);
    std::fflush(stdout);
    return 0;
}
