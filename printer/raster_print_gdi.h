// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gdi_device.h"

#include <cstdint>
#include <string>

namespace korvel::printer {

// One page through the driver, of the image's size at dpi, drawn at the device's
// resolution. Returns false with switchToEscPos set when the driver's page is
// shorter than the image (or the image cannot be described to the driver at all);
// every other failure leaves it false.
bool RasterPrintGdi(GdiDevice& device, const std::string& printerName, const std::uint8_t* bgra, int widthPx,
                    int heightPx, int dpi, bool& switchToEscPos, std::string& errorText);

} // namespace korvel::printer
