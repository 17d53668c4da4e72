// SPDX-License-Identifier: GPL-3.0-or-later
#include "escpos_stream.h"

#include <algorithm>

namespace korvel::printer {

// Packs eight dots into each byte and rounds up. A 576-dot head needs 72 bytes per row, and so
// does a 570-dot image, whose last byte per row then carries six padding bits.
std::size_t EscPosBytesPerRow(int widthPx)
{
    return (static_cast<std::size_t>(widthPx) + 7) / 8;
}

// The last band of an image is shorter than the rest: 600 rows give bands of 256, 256 and 88 rows,
// starting at 0, 256 and 512.
int EscPosBandRows(int heightPx, int bandStart)
{
    return std::min(kEscPosMaxBandRows, heightPx - bandStart);
}

namespace {

// The pixel is in BGRA order. The truncated mean of its three colour bytes decides the dot, so
// (150, 150, 200) averages 166 and prints, while (180, 180, 180) does not.
bool prints(const std::uint8_t* pixel)
{
    const unsigned sum = unsigned{pixel[0]} + unsigned{pixel[1]} + unsigned{pixel[2]};
    return sum / 3 < 180;
}

// Splits a count into the low-byte-first pair that the command headers carry; 72 gives 0x48 then
// 0x00, and bits above 16 are dropped.
std::uint8_t low(std::size_t n)
{
    return static_cast<std::uint8_t>(n & 0xFF);
}
std::uint8_t high(std::size_t n)
{
    return static_cast<std::uint8_t>((n >> 8) & 0xFF);
}

// Converts milliseconds to the 2 ms steps of ESC p, truncating and clamping to one byte: 120 ms
// gives 60, 241 ms gives 120, anything from 510 ms up gives 255, and a negative time gives 0.
std::uint8_t pulseSteps(int ms)
{
    return static_cast<std::uint8_t>(std::clamp(ms / 2, 0, 255));
}

} // namespace

std::vector<std::uint8_t> BuildEscPosBand(const std::uint8_t* bgra, int widthPx, int heightPx, int bandStart)
{
    const std::size_t bytesPerRow = EscPosBytesPerRow(widthPx);
    const int rows = EscPosBandRows(heightPx, bandStart);
    std::vector<std::uint8_t> band;
    // The reserve matches the eight header bytes plus one data byte per row per byte-column.
    band.reserve(8 + static_cast<std::size_t>(rows) * bytesPerRow);
    // GS v 0 with mode 0, then the row length in bytes and the row count, each low byte first.
    band.insert(band.end(), {0x1D, 0x76, 0x30, 0x00, low(bytesPerRow), high(bytesPerRow),
                             low(static_cast<std::size_t>(rows)), high(static_cast<std::size_t>(rows))});
    const auto width = static_cast<std::size_t>(widthPx);
    for (int r = 0; r < rows; ++r) {
        // Rows are tightly packed at four bytes per pixel with no stride padding, and the band's
        // first row is image row bandStart.
        const std::uint8_t* row = bgra + static_cast<std::size_t>(bandStart + r) * width * 4;
        for (std::size_t x0 = 0; x0 < width; x0 += 8) {
            // The last group of a row can be shorter than eight pixels; its missing bits stay 0,
            // which is the padding that EscPosBytesPerRow counted.
            const std::size_t end = std::min(width, x0 + 8);
            std::uint8_t byte = 0;
            for (std::size_t x = x0; x < end; ++x) {
                if (prints(row + x * 4)) {
                    // The leftmost pixel of each group lands in the most significant bit: pixel 10
                    // in the group starting at 8 sets 0x20.
                    byte |= static_cast<std::uint8_t>(0x80u >> (x - x0));
                }
            }
            band.push_back(byte);
        }
    }
    return band;
}

std::vector<std::uint8_t> BuildEscStarBand(const std::uint8_t* bgra, int widthPx, int heightPx, int bandStart)
{
    const auto width = static_cast<std::size_t>(widthPx);
    // The same clamp as EscPosBandRows but at 24 rows, so a 100-row image ends with a band of 4
    // real rows starting at row 96.
    const int rows = std::min(kEscStarBandRows, heightPx - bandStart);
    std::vector<std::uint8_t> band;
    // Five header bytes, three bytes per column, and the closing line feed.
    band.reserve(5 + width * 3 + 1);
    // ESC * with mode 33, then the column count low byte first; unlike GS v 0, this count is in
    // dots, not bytes.
    band.insert(band.end(), {0x1B, 0x2A, 33, low(width), high(width)});
    for (std::size_t x = 0; x < width; ++x) {
        for (int slice = 0; slice < 3; ++slice) {
            std::uint8_t byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                // Slice 0 holds band rows 0 to 7 and slice 2 holds rows 16 to 23; row 13 is bit 5
                // of slice 1, set as 0x04.
                const int r = slice * 8 + bit;
                // Rows at or past rows are skipped rather than read, so the last band never reads
                // beyond the image.
                if (r < rows && prints(bgra + (static_cast<std::size_t>(bandStart + r) * width + x) * 4)) {
                    byte |= static_cast<std::uint8_t>(0x80u >> bit);
                }
            }
            band.push_back(byte);
        }
    }
    // The line feed prints the band and advances the paper by the spacing that the prologue set.
    band.push_back(0x0A);
    return band;
}

std::vector<std::uint8_t> EscPosPrologue(const EscPosOptions& options)
{
    // ESC @ resets the printer before anything else is sent.
    std::vector<std::uint8_t> bytes(kEscPosInitialise.begin(), kEscPosInitialise.end());
    if (options.raster == EscPosRaster::escstar) {
        // Each line feed then moves the paper by exactly one band, so bands join without gaps.
        bytes.insert(bytes.end(), {0x1B, 0x33, static_cast<std::uint8_t>(kEscStarBandRows)});
    }
    return bytes;
}

std::vector<std::uint8_t> EscPosEpilogue(const EscPosOptions& options)
{
    std::vector<std::uint8_t> bytes;
    if (options.raster == EscPosRaster::escstar) {
        // ESC 2 returns to the default line spacing that the prologue changed.
        bytes.insert(bytes.end(), {0x1B, 0x32});
    }
    if (options.feedLines > 0) {
        // A feed count above 255 is capped to fit the single byte of ESC d; zero or a negative
        // count sends nothing.
        bytes.insert(bytes.end(), {0x1B, 0x64, static_cast<std::uint8_t>(std::min(options.feedLines, 255))});
    }
    // Full and partial cuts differ only in the third byte, 0x41 or 0x42; EscPosCut::none adds no
    // bytes.
    if (options.cut == EscPosCut::full) {
        bytes.insert(bytes.end(), kEscPosCut.begin(), kEscPosCut.end());
    } else if (options.cut == EscPosCut::partial) {
        bytes.insert(bytes.end(), kEscPosPartialCut.begin(), kEscPosPartialCut.end());
    }
    if (options.drawer) {
        const std::vector<std::uint8_t> kick = EscPosDrawerKick(*options.drawer);
        bytes.insert(bytes.end(), kick.begin(), kick.end());
    }
    return bytes;
}

std::vector<std::uint8_t> EscPosDrawerKick(const EscPosPulse& pulse)
{
    // Pin 5 selects m = 1; any other pin value, not only 2, selects m = 0.
    return {0x1B, 0x70, static_cast<std::uint8_t>(pulse.pin == 5 ? 1 : 0), pulseSteps(pulse.onMs),
            pulseSteps(pulse.offMs)};
}

std::vector<std::uint8_t> BuildEscPosStream(const std::uint8_t* bgra, int widthPx, int heightPx,
                                            const EscPosOptions& options)
{
    std::vector<std::uint8_t> stream = EscPosPrologue(options);
    const bool star = options.raster == EscPosRaster::escstar;
    // Band starts advance by the height each command prints, 24 rows for ESC * and 256 for GS v 0.
    // A height of 0 yields only the prologue and the epilogue.
    const int step = star ? kEscStarBandRows : kEscPosMaxBandRows;
    for (int start = 0; start < heightPx; start += step) {
        const std::vector<std::uint8_t> band =
            star ? BuildEscStarBand(bgra, widthPx, heightPx, start) : BuildEscPosBand(bgra, widthPx, heightPx, start);
        stream.insert(stream.end(), band.begin(), band.end());
    }
    const std::vector<std::uint8_t> end = EscPosEpilogue(options);
    stream.insert(stream.end(), end.begin(), end.end());
    return stream;
}

} // namespace korvel::printer
