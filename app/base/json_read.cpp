// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/json_read.h"

#include <string>

namespace korvel {
namespace {

// The byte (1-based, as the reader counts) where the nesting first goes past the limit, or 0.
// Brackets inside strings do not count; whether the rest is valid JSON is the reader's concern.
size_t firstTooDeepByte(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > kMaxJsonDepth) {
                return i + 1;
            }
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return 0;
}

} // namespace

Json parseJson(std::string_view text)
{
    if (const size_t byte = firstTooDeepByte(text); byte != 0) {
        throw Json::parse_error::create(101, byte, "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels",
                                        nullptr);
    }
    try {
        return Json::parse(text);
    } catch (const Json::out_of_range& e) {
        // A number too large for a double ("1e999") is as malformed as any other syntax error to
        // every caller, which expects a parse error and nothing else from the reader.
        throw Json::parse_error::create(101, 0, e.what(), nullptr);
    }
}

} // namespace korvel
