// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/win32/run_key.h"

#include <windows.h>

namespace korvel::win32 {
namespace {

// Formats a reason as "what (err=N)", with N the LSTATUS in decimal, e.g. "Could not write the Run
// key (err=5)".
std::wstring failure(const wchar_t* what, LSTATUS status)
{
    return std::wstring(what) + L" (err=" + std::to_wstring(static_cast<unsigned long>(status)) + L")";
}

// Removes a value of a key under HKEY_CURRENT_USER; a missing key or value is success.
LSTATUS deleteValue(const wchar_t* key, const std::wstring& name)
{
    const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name.c_str());
    // Because a missing value counts as deleted, removing and clearing can be repeated without
    // error; only real failures reach the caller.
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : status;
}

// Clears Task Manager's mark for the name, the second step of turning on and of turning off.
bool clearApproval(const std::wstring& name, std::wstring& error)
{
    const LSTATUS status = deleteValue(kStartupApprovedKey, name);
    if (status != ERROR_SUCCESS) {
        error = failure(L"Could not clear the Startup approval", status);
        return false;
    }
    return true;
}

} // namespace

std::wstring runCommandLine(const std::wstring& executablePath)
{
    // The quotes keep a path with spaces as a single program name, e.g. C:\Program Files\K\k.exe
    // becomes "C:\Program Files\K\k.exe" --hidden.
    return L"\"" + executablePath + L"\" --hidden";
}

bool isRunValueEnabled(const std::wstring& name)
{
    DWORD size = 0;
    // This call only queries the size: with no data buffer, size receives the byte count including
    // the terminator. RRF_NOEXPAND lets a REG_EXPAND_SZ value be read as it is stored.
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(),
                                          RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, &size);
    // An empty string is two bytes of terminator: nothing to run.
    if (status != ERROR_SUCCESS || size <= sizeof(wchar_t)) {
        return false;
    }
    // Any failure to read Task Manager's value, including a missing value, counts as not turned
    // off. Only bit 0 of the first byte is tested, e.g. first byte 3 means off and 2 means on.
    BYTE approval[12] = {};
    DWORD approvalSize = sizeof(approval);
    const LSTATUS approved = ::RegGetValueW(HKEY_CURRENT_USER, kStartupApprovedKey, name.c_str(), RRF_RT_REG_BINARY,
                                            nullptr, approval, &approvalSize);
    return approved != ERROR_SUCCESS || approvalSize == 0 || (approval[0] & 1) == 0;
}

bool setRunValue(const std::wstring& name, const std::wstring& commandLine, std::wstring& error)
{
    // The byte count includes the terminating null, e.g. "ab" gives (2 + 1) * 2 = 6 bytes.
    const DWORD bytes = static_cast<DWORD>((commandLine.size() + 1) * sizeof(wchar_t));
    const LSTATUS status =
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), REG_SZ, commandLine.c_str(), bytes);
    if (status != ERROR_SUCCESS) {
        error = failure(L"Could not write the Run key", status);
        return false;
    }
    // A leftover "disabled" mark would keep the new entry from running. If clearing fails, the Run
    // value stays written but false is returned.
    return clearApproval(name, error);
}

bool removeRunValue(const std::wstring& name, std::wstring& error)
{
    const LSTATUS status = deleteValue(kRunKey, name);
    if (status != ERROR_SUCCESS) {
        error = failure(L"Could not remove the Run key value", status);
        return false;
    }
    // Clearing after removal leaves no orphaned mark that could later disable an entry registered
    // under the same name, such as the installer's.
    return clearApproval(name, error);
}

} // namespace korvel::win32
