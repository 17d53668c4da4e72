// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvel {

// Painting a receipt needs Qt's fonts, which come with a QGuiApplication. Chooses, before one
// is made and only where the user chose none, a platform that needs no display for the modes
// without a window; on Windows, FreeType fonts, so receipts come out with the same pixels as on
// Linux.
void chooseGuiPlatform(bool hasWindow);

// Whether a window could be shown. Started where no display can be reached (a service session,
// ssh), the window system would abort the process; the print service can still run.
bool displayReachable();

} // namespace korvel
