// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/platform/raster.h"
#include "app/utils/layout_tree.h"
#include "printer/channel_value.h"

namespace korvel {

// A receipt painted at print resolution: opaque pixels in blue, green, red, 255 order (what the
// printer takes), rows top to bottom with nothing between them. Only the rows the content needs
// are painted, with room for the blank rows the crop keeps; the page itself may be far taller.
struct PaintedReceipt {
    int width = 0;      // the page width in pixels
    int pageHeight = 0; // the page height in pixels, as a rasteriser of the whole page gives it,
                        // or as the crop needs it when the page grew to its content
    int rows = 0;       // rows painted, at most pageHeight
    printer::ChannelBytes bgra;
};

// Paints the positioned runs and rules of a page, the same ones the PDF writer draws, with the
// fonts compiled into the program. Sizes are points × dpi / 72 rounded to whole pixels. Needs a
// QGuiApplication; may run on any thread. Throws AppException for a page without size.
PaintedReceipt paintReceipt(const receipt::PageLayout& page, int dpi = kPrintDpi);

// Keeps the top rows of a painted receipt: what the printer gets.
printer::ChannelBytes takeTopRows(PaintedReceipt&& painted, int rows);

} // namespace korvel
