// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

namespace korvel {

// Whether the window application starts, hidden in the tray, when the user logs in. Kept
// where the desktop itself looks, so the desktop's own start-up settings show and change the
// same thing: an XDG autostart entry on Linux, the user's Run key on Windows.
class LoginStart {
public:
    // What a login-time start passes: the window stays in the tray.
    static inline const QString kHiddenArgument = QStringLiteral("--hidden");

    virtual ~LoginStart() = default;
    virtual bool isEnabled() const = 0;
    // Throws an AppException with the reason when the system refuses the change.
    virtual void setEnabled(bool enabled) = 0;
};

// The platform's, starting the running executable.
std::unique_ptr<LoginStart> createPlatformLoginStart();

} // namespace korvel
