// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "raw_spooler.h"

#include <cstdint>
#include <string>

namespace korvel::printer {

inline constexpr char kDocumentName[] = "BillingReceipt";

// Sends the image as ESC/POS raster bands in one RAW job. On failure errorText
// (replacing what was there) says which step failed. The cut's outcome is not
// tested: once every band is in the job the print counts as handed over.
bool RasterPrintEscPos(RawSpooler& spooler, const std::string& printerName, const std::uint8_t* bgra, int widthPx,
                       int heightPx, std::string& errorText);

} // namespace korvel::printer
