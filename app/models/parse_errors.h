// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace korvel {

// A reply or payload that cannot be read at all: bytes that are invalid in their character
// set, or text that is not JSON. Its text becomes a failed job's error or a login message, so
// it says what was wrong in plain words.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON value of the wrong kind where the reader cannot fall back to a default: a container
// that is not one, or a login reply missing its token.
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace korvel
