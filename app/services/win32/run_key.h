// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace korvel::win32 {

// The user's start-at-login list: HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run,
// one string value per program, its data the command line Windows runs at login. Task
// Manager's Startup page turns an entry off without removing it, by a binary value of the
// same name under ...\Explorer\StartupApproved\Run whose first byte is odd.
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kStartupApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// The value name Korvel Print uses in both keys; the installer uses the same.
inline constexpr wchar_t kRunValueName[] = L"Korvel Print";

// The command line registered for the executable: the quoted path and "--hidden".
std::wstring runCommandLine(const std::wstring& executablePath);

// True when the value holds a command line and Task Manager has not turned it off.
bool isRunValueEnabled(const std::wstring& name);

// Registers the command line and clears a Task Manager "disabled" mark; false with the reason
// ("... (err=N)") when the registry refuses.
bool setRunValue(const std::wstring& name, const std::wstring& commandLine, std::wstring& error);

// Removes the value and its Task Manager mark; a value that is not there counts as removed.
bool removeRunValue(const std::wstring& name, std::wstring& error);

} // namespace korvel::win32
