// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/strings.h"

#include <QString>

#include <optional>

namespace korvel {

enum class PaperWidth { mm58, mm80 };

// How the receipt ends: GS V full or partial cut, or no cut for printers without a cutter.
enum class CutMode { full, partial, none };
// GS v 0 raster, or ESC * bit-image bands for heads that lack GS v 0.
enum class RasterCommand { gsv0, escstar };

// The cash drawer's kick pulse (ESC p): which connector pin and how long it is driven.
struct DrawerKick {
    int pin = 2; // 2 or 5
    int onMs = 120;
    int offMs = 240;

    friend bool operator==(const DrawerKick&, const DrawerKick&) = default;
};

// What the printer's head and mechanism are: the receipt is rendered for this, not for the
// paper. Paper is wider than the head (a 58 mm roll under a 48 mm head), so a raster as wide as
// the paper puts ink where no dot can print.
struct PrinterProfile {
    int dotsPerLine = 576;
    int dpi = 203;
    CutMode cut = CutMode::full;
    int feedLines = 0; // fed before the cut
    RasterCommand rasterCommand = RasterCommand::gsv0;
    std::optional<DrawerKick> drawer; // kicked after a printed invoice

    static constexpr int kMinDots = 64;
    static constexpr int kMaxDots = 2048;
    static constexpr int kMinDpi = 100;
    static constexpr int kMaxDpi = 600;
    static constexpr int kMaxFeedLines = 255;
    static constexpr int kMaxPulseMs = 510; // ESC p counts in 2 ms steps, one byte each

    // The common head for a paper width: 384 dots for 58 mm, 576 for 80 mm, both at 203 dpi.
    static PrinterProfile defaultFor(PaperWidth paper);

    // The head's printable width in millimetres.
    double widthMm() const;

    // Writes the profile's members into a printer object.
    void writeTo(Json& object) const;
    // Whether the object carries any profile member at all.
    static bool presentIn(const Json& object);
    // The members found in the object over the defaults for the paper; a member of the wrong
    // kind or out of range keeps its default. Unknown members are ignored.
    static PrinterProfile readFrom(const Json& object, PaperWidth paper);

    friend bool operator==(const PrinterProfile&, const PrinterProfile&) = default;
};

QString cutModeName(CutMode cut);
QString rasterCommandName(RasterCommand command);

} // namespace korvel
