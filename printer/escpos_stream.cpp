// SPDX-License-Identifier: GPL-3.0-or-later
#include "escpos_stream.h"

#include <algorithm>

namespace korvel::printer {

std::size_t EscPosBytesPerRow(int widthPx)
{
    return (static_cast<std::size_t>(widthPx) + 7) / 8;
}

int EscPosBandRows(int heightPx, int bandStart)
{
    return std::min(kEscPosMaxBandRows, heightPx - bandStart);
}

namespace {

bool prints(const std::uint8_t* pixel)
{
    const unsigned sum = unsigned{pixel[0]} + unsigned{pixel[1]} + unsigned{pixel[2]};
    return sum / 3 < 180;
}

} // namespace

std::vector<std::uint8_t> BuildEscPosBand(const std::uint8_t* bgra, int widthPx, int heightPx, int bandStart)
{
    const std::size_t bytesPerRow = EscPosBytesPerRow(widthPx);
    const int rows = EscPosBandRows(heightPx, bandStart);
    std::vector<std::uint8_t> band;
    band.reserve(8 + static_cast<std::size_t>(rows) * bytesPerRow);
    band.insert(band.end(), {0x1D, 0x76, 0x30, 0x00, static_cast<std::uint8_t>(bytesPerRow & 0xFF),
                             static_cast<std::uint8_t>((bytesPerRow >> 8) & 0xFF),
                             static_cast<std::uint8_t>(rows & 0xFF), static_cast<std::uint8_t>((rows >> 8) & 0xFF)});
    const auto width = static_cast<std::size_t>(widthPx);
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* row = bgra + static_cast<std::size_t>(bandStart + r) * width * 4;
        for (std::size_t x0 = 0; x0 < width; x0 += 8) {
            const std::size_t end = std::min(width, x0 + 8);
            std::uint8_t byte = 0;
            for (std::size_t x = x0; x < end; ++x) {
                if (prints(row + x * 4)) {
                    byte |= static_cast<std::uint8_t>(0x80u >> (x - x0));
                }
            }
            band.push_back(byte);
        }
    }
    return band;
}

std::vector<std::uint8_t> BuildEscPosStream(const std::uint8_t* bgra, int widthPx, int heightPx)
{
    std::vector<std::uint8_t> stream(kEscPosInitialise.begin(), kEscPosInitialise.end());
    for (int start = 0; start < heightPx; start += kEscPosMaxBandRows) {
        const std::vector<std::uint8_t> band = BuildEscPosBand(bgra, widthPx, heightPx, start);
        stream.insert(stream.end(), band.begin(), band.end());
    }
    stream.insert(stream.end(), kEscPosCut.begin(), kEscPosCut.end());
    return stream;
}

} // namespace korvel::printer
