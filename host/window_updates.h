// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/screens/update_offer.h"

namespace korvel {

// How the window's home screen gets updates in this build: from the program's own updater,
// or, in a build a package manager installs, a note that updates come from there. CMake picks
// the file (KORVEL_SELF_UPDATE).
UpdateOfferMaker windowUpdates();

} // namespace korvel
