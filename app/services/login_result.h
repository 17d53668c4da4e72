// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace korvel {

// What a successful vendor login gives back. The token is kept exactly as sent (no prefix).
struct LoginResult {
    QString token;
    QString businessName;
    QString email;

    friend bool operator==(const LoginResult&, const LoginResult&) = default;
};

} // namespace korvel
