// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/strings.h"

#include <string_view>

namespace korvel {

// How deep a JSON document from outside may nest. The reader itself keeps its own stack, but
// copying, printing and comparing a value recurse once per level, so a document a few hundred
// kilobytes long and 100,000 levels deep would pass the reader and then overflow the stack
// wherever it is used. No body, reply or settings value this program reads comes near 64.
inline constexpr int kMaxJsonDepth = 64;

// Json::parse for every document that comes from outside the process: a document nested deeper
// than kMaxJsonDepth is a Json::parse_error like any other malformed one, raised before a value
// is built; so is a number too large for a double.
Json parseJson(std::string_view text);

} // namespace korvel
