// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/channel_value.h"

#include <QImage>

#include <cstdint>

namespace korvel {

inline constexpr int kPrintDpi = 203;

// The crop keeps this many blank rows below the lowest printed row: room for the tear bar or
// the cutter.
inline constexpr int kBlankRowsBelowInk = 30;

// What a blank page keeps: width × 50 / 203 rows, at least 100.
int blankPageRows(int width);

// Rows to keep: down to kBlankRowsBelowInk blank rows below the lowest content pixel, limited
// to 1..height.
// A blank page keeps width × 50 / 203 rows, limited to 100..height. A pixel is blank when its
// alpha is below 128 or its red, green and blue are all 245 or more, a test that reads the same
// in either colour order.
int findContentHeight(const std::uint8_t* rgba, int width, int height);

// The top rows as blue, green, red, 255, each pixel blended over white by its alpha in integer
// arithmetic: (c × a + 255 × (255 − a)) / 255, truncated.
printer::ChannelBytes rgbaToBgra(const std::uint8_t* rgba, int width, int rows);

// What the printer gets, as an image (a deep copy), for previews and the render command.
QImage bgraImage(const printer::ChannelBytes& bgra, int width, int rows);

} // namespace korvel
