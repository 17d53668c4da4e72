// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ESC/POS raster job: ESC @, the image as GS v 0 bands of at most 256 rows (or ESC *
// bit-image bands of 24 rows for heads without GS v 0), the feed, the cut and the cash
// drawer's kick, as the printer's profile asks. One image pixel is one printer dot; no
// scaling and no dpi: the image is rendered for the head already.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvel::printer {

inline constexpr std::array<std::uint8_t, 2> kEscPosInitialise{0x1B, 0x40};
inline constexpr std::array<std::uint8_t, 4> kEscPosCut{0x1D, 0x56, 0x41, 0x00};
inline constexpr std::array<std::uint8_t, 4> kEscPosPartialCut{0x1D, 0x56, 0x42, 0x00};
inline constexpr int kEscPosMaxBandRows = 256;
// ESC * 33 (24-dot double density) prints 24 rows a pass.
inline constexpr int kEscStarBandRows = 24;
// GS v 0 carries the row length in 16 bits.
inline constexpr std::size_t kEscPosMaxBytesPerRow = 0xFFFF;

enum class EscPosRaster { gsv0, escstar };
enum class EscPosCut { full, partial, none };

// ESC p m t1 t2: pin 2 (m = 0) or pin 5 (m = 1), on and off times in 2 ms steps.
struct EscPosPulse {
    int pin = 2;
    int onMs = 120;
    int offMs = 240;
};

struct EscPosOptions {
    EscPosRaster raster = EscPosRaster::gsv0;
    EscPosCut cut = EscPosCut::full;
    int feedLines = 0;                 // ESC d n before the cut
    std::optional<EscPosPulse> drawer; // kicked after the cut
};

std::size_t EscPosBytesPerRow(int widthPx);

// Rows in the band starting at bandStart: min(256, heightPx - bandStart).
int EscPosBandRows(int heightPx, int bandStart);

// One band, header and data, in a buffer sized exactly for it. A pixel prints when
// (b + g + r) / 3 < 180; alpha is ignored; padding bits are 0.
std::vector<std::uint8_t> BuildEscPosBand(const std::uint8_t* bgra, int widthPx, int heightPx, int bandStart);

// One ESC * 33 band of up to 24 rows, followed by the line feed that prints it: per column
// three bytes, top dot in the most significant bit; rows past the image are blank.
std::vector<std::uint8_t> BuildEscStarBand(const std::uint8_t* bgra, int widthPx, int heightPx, int bandStart);

// What comes before the bands (ESC @, and for ESC * a line spacing of one band) and after
// them (the spacing restored, the feed, the cut, the drawer's kick).
std::vector<std::uint8_t> EscPosPrologue(const EscPosOptions& options);
std::vector<std::uint8_t> EscPosEpilogue(const EscPosOptions& options);

// The drawer's kick alone, as a job of its own after a page printed through the driver.
std::vector<std::uint8_t> EscPosDrawerKick(const EscPosPulse& pulse);

// The whole job stream, as RasterPrintEscPos sends it.
std::vector<std::uint8_t> BuildEscPosStream(const std::uint8_t* bgra, int widthPx, int heightPx,
                                            const EscPosOptions& options = {});

} // namespace korvel::printer
