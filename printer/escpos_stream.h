// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ESC/POS raster job: ESC @, the image as GS v 0 bands of at most 256 rows, and a
// full cut. One image pixel is one printer dot; no scaling and no dpi.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel::printer {

inline constexpr std::array<std::uint8_t, 2> kEscPosInitialise{0x1B, 0x40};
inline constexpr std::array<std::uint8_t, 4> kEscPosCut{0x1D, 0x56, 0x41, 0x00};
inline constexpr int kEscPosMaxBandRows = 256;
// GS v 0 carries the row length in 16 bits.
inline constexpr std::size_t kEscPosMaxBytesPerRow = 0xFFFF;

std::size_t EscPosBytesPerRow(int widthPx);

// Rows in the band starting at bandStart: min(256, heightPx - bandStart).
int EscPosBandRows(int heightPx, int bandStart);

// One band, header and data, in a buffer sized exactly for it. A pixel prints when
// (b + g + r) / 3 < 180; alpha is ignored; padding bits are 0.
std::vector<std::uint8_t> BuildEscPosBand(const std::uint8_t* bgra, int widthPx, int heightPx, int bandStart);

// The whole job stream, as RasterPrintEscPos sends it.
std::vector<std::uint8_t> BuildEscPosStream(const std::uint8_t* bgra, int widthPx, int heightPx);

} // namespace korvel::printer
