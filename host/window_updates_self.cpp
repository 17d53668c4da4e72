// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/window_updates.h"

#include "app/update/update_service.h"

namespace korvel {

UpdateOfferMaker windowUpdates()
{
    // Hands the home screen the program's own update service as its offer maker.
    return updateServiceMaker();
}

} // namespace korvel
