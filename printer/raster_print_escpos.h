// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "escpos_stream.h"
#include "raw_spooler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::printer {

inline constexpr char kDocumentName[] = "BillingReceipt";

// Sends the image as ESC/POS raster bands in one RAW job, ended as the options say. On
// failure errorText (replacing what was there) says which step failed. The outcome of the
// closing write (feed, cut, drawer) is not tested: once every band is in the job the print
// counts as handed over. A spooler that refuses the finished job fails the print, and the
// job is taken back.
bool RasterPrintEscPos(RawSpooler& spooler, const std::string& printerName, const std::uint8_t* bgra, int widthPx,
                       int heightPx, std::string& errorText, const EscPosOptions& options = {});

// A RAW job of a few bytes (the drawer's kick), with the same steps and messages.
bool SendRawJob(RawSpooler& spooler, const std::string& printerName, const std::vector<std::uint8_t>& bytes,
                std::string& errorText);

} // namespace korvel::printer
