// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/http/caller.h"

namespace korvel::http {

// Only the first call emits gone(); any later call returns at once.
void Caller::markGone()
{
    if (!connected_) {
        return;
    }
    connected_ = false;
    Q_EMIT gone();
}

} // namespace korvel::http
