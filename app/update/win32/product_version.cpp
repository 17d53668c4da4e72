// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/win32/product_version.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace korvel {

std::wstring productVersionOf(const std::wstring& executablePath)
{
    DWORD ignored = 0;
    // A size of 0 means the file has no readable version resource, and the result is empty.
    const DWORD size = GetFileVersionInfoSizeW(executablePath.c_str(), &ignored);
    if (size == 0) {
        return {};
    }
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(executablePath.c_str(), 0, size, block.data())) {
        return {};
    }
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT translationsSize = 0;
    // At least one whole language and code-page pair must be present before the first one is read.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &translationsSize) ||
        translationsSize < sizeof(Translation)) {
        return {};
    }
    wchar_t key[64];
    // The key is built from the first pair as two four-digit lowercase hex numbers, so language
    // 0x0409 with code page 0x04b0 gives "040904b0".
    std::swprintf(key, sizeof key / sizeof key[0], L"\\StringFileInfo\\%04x%04x\\ProductVersion",
                  translations[0].language, translations[0].codePage);
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&value), &length) || value == nullptr ||
        length == 0) {
        return {};
    }
    // The length counts the terminating NUL when there is one.
    std::wstring text(value, length);
    // Trailing NULs are removed, so the text ends at its last visible character.
    while (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return text;
}

} // namespace korvel
