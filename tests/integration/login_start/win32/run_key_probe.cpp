// SPDX-License-Identifier: GPL-3.0-or-later
// Runs under wine: turns the start at login on and off through the Run key code and prints,
// after each step, whether it counts as on and what the registry itself holds.
#include "app/services/win32/run_key.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using namespace korvel::win32;

const std::wstring kName = L"Korvel Print probe";

std::string narrow(const std::wstring& text)
{
    std::string out;
    for (const wchar_t c : text) {
        out += c < 128 ? static_cast<char>(c) : '?';
    }
    return out;
}

// What the registry holds for the name, read without the code under test.
std::string registryState()
{
    std::string state;
    wchar_t data[512] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kName.c_str(), RRF_RT_ANY, &type, data, &size) == ERROR_SUCCESS) {
        state += type == REG_SZ ? "run=" + narrow(data) : "run=(type " + std::to_string(type) + ")";
    } else {
        state += "run=none";
    }
    BYTE approval[12] = {};
    DWORD approvalSize = sizeof(approval);
    if (::RegGetValueW(HKEY_CURRENT_USER, kStartupApprovedKey, kName.c_str(), RRF_RT_REG_BINARY, nullptr, approval,
                       &approvalSize) == ERROR_SUCCESS) {
        state += " approval=" + std::to_string(approval[0]);
    }
    return state;
}

void report(const char* step, bool ok, const std::wstring& error)
{
    std::printf("%s: %s %s %s%s\n", step, ok ? "ok" : "failed", isRunValueEnabled(kName) ? "on" : "off",
                registryState().c_str(), error.empty() ? "" : (" error=" + narrow(error)).c_str());
}

void setApproval(BYTE first)
{
    const BYTE value[12] = {first};
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kStartupApprovedKey, kName.c_str(), REG_BINARY, value, sizeof(value));
}

} // namespace

int wmain()
{
    std::wstring error;
    removeRunValue(kName, error);
    report("start", true, error);

    const std::wstring line = runCommandLine(L"C:\\Program Files\\Korvel Print\\korvel-print.exe");
    bool ok = setRunValue(kName, line, error);
    report("on", ok, error);

    // Task Manager's Startup page turned it off, then on again.
    setApproval(3);
    report("task manager off", true, error);
    setApproval(2);
    report("task manager on", true, error);
    setApproval(3);
    ok = setRunValue(kName, line, error);
    report("on again", ok, error);

    ok = removeRunValue(kName, error);
    report("off", ok, error);
    ok = removeRunValue(kName, error);
    report("off again", ok, error);

    // An empty command line starts nothing.
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kName.c_str(), REG_SZ, L"", sizeof(wchar_t));
    report("empty", true, error);
    removeRunValue(kName, error);
    std::fflush(stdout);
    return 0;
}
