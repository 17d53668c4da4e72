// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Linux's counterpart of the GDI page: one PWG raster page of the image's own size at
// its dpi, sent to the queue as image/pwg-raster. The queue "cannot take the page"
// (switchToEscPos) when it does not accept PWG raster, as with a raw queue, or when
// its longest custom media is shorter than the image; resolvedQueue then names the queue it
// looked up, so the ESC/POS job that follows need not look it up again.

#include <cstdint>
#include <string>

namespace korvel::printer {

bool CupsPrintDriverPage(const std::string& printerName, const std::uint8_t* bgra, int widthPx, int heightPx, int dpi,
                         bool& switchToEscPos, std::string& errorText, int& jobId, std::string& resolvedQueue);

} // namespace korvel::printer
