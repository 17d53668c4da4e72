// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

namespace korvel {

// Held by the one running copy of the program for a key, and let go when that process ends,
// however it ends. One implementation per platform: a lock file on Linux, a named mutex on
// Windows.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;

    // The lock, or nullptr when another process holds it. When the system cannot provide one,
    // a lock that holds nothing (with a diagnostic): the program then runs rather than refuse.
    static std::unique_ptr<InstanceLock> acquire(const QString& key);
};

} // namespace korvel
