// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/window_updates.h"

namespace korvel {

UpdateOfferMaker windowUpdates()
{
    // Offers no update; the home screen shows only this note, which points to the package manager.
    return NoUpdateOffer::maker(QStringLiteral("Updates of Korvel Print come through the system's package manager"));
}

} // namespace korvel
