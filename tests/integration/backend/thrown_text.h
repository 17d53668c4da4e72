// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/app_exception.h"

#include <QString>

namespace korvel::test {

// The text form of what `action` throws (as a job or a screen would show it), or "" when it
// throws nothing.
template <typename Action>
QString thrownText(Action&& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return {};
}

} // namespace korvel::test
