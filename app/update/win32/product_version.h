// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace korvel {

// The ProductVersion text of the executable's version resource (its first translation);
// empty when the file has no readable version resource.
std::wstring productVersionOf(const std::wstring& executablePath);

} // namespace korvel
