// SPDX-License-Identifier: GPL-3.0-or-later
#include "win_strings.h"

#include <windows.h>

#include <vector>

namespace korvel::printer {

std::wstring Utf8ToWide(const std::string& utf8)
{
    // Returns early on an empty input, because with -1 the count would be 1, for the NUL alone.
    if (utf8.empty()) {
        return {};
    }
    // -1: up to the terminating NUL, which the count includes.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    std::vector<wchar_t> buffer(static_cast<std::size_t>(needed));
    // Because the length is -1, conversion stops at the first NUL, so anything after an embedded
    // NUL is dropped.
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, buffer.data(), needed);
    // The count includes the NUL: for example, "abc" gives needed 4, and the string keeps 3
    // characters.
    return std::wstring(buffer.data(), static_cast<std::size_t>(needed - 1));
}

std::string WideToUtf8(const wchar_t* wide)
{
    if (wide == nullptr) {
        return {};
    }
    const int needed = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<std::size_t>(needed));
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, buffer.data(), needed, nullptr, nullptr);
    // The terminating NUL is trimmed here the same way as in Utf8ToWide.
    return std::string(buffer.data(), static_cast<std::size_t>(needed - 1));
}

} // namespace korvel::printer
