// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// UTF-8 <-> UTF-16 with the platform's own conversion; malformed UTF-8 becomes
// replacement characters rather than an error.

#include <string>

namespace korvel::printer {

std::wstring Utf8ToWide(const std::string& utf8);
// A null input or a failed conversion gives an empty string.
std::string WideToUtf8(const wchar_t* wide);

} // namespace korvel::printer
