// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvel {

int findContentHeight(const std::uint8_t* rgba, int width, int height)
{
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = height - 1; row >= 0; --row) {
        const std::uint8_t* p = rgba + static_cast<size_t>(row) * rowBytes;
        // Most of a receipt page is transparent; such a row is all zero bytes, which an OR over the
        // row finds at memory speed. Only rows with something in them get the pixel test.
        std::uint64_t any = 0;
        size_t i = 0;
        for (; i + 8 <= rowBytes; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            any |= word;
        }
        for (; i < rowBytes; ++i) {
            any |= p[i];
        }
        if (any == 0) {
            continue;
        }
        unsigned content = 0;
        for (size_t i = 0; i < rowBytes; i += 4) {
            const unsigned opaque = p[i + 3] >= 128;
            const unsigned dark = (p[i] < 245) | (p[i + 1] < 245) | (p[i + 2] < 245);
            content |= opaque & dark;
        }
        if (content != 0) {
            return std::clamp(row + 1 + kBlankRowsBelowInk, 1, height);
        }
    }
    return std::min(blankPageRows(width), height);
}

int blankPageRows(int width)
{
    return std::max(width * 50 / 203, 100);
}

namespace {

// (c × a + 255 × (255 − a)) / 255 gives the colour itself at alpha 255 and white at alpha 0;
// those two cover nearly every pixel of a receipt, so they take a whole-pixel shortcut.
template <bool SwapRedBlue>
printer::ChannelBytes blendOverWhite(const std::uint8_t* in, int width, int rows)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(rows);
    printer::ChannelBytes out(count * 4);
    std::uint8_t* o = out.data();
    for (size_t i = 0; i < count; ++i, in += 4, o += 4) {
        const unsigned a = in[3];
        if (a == 0) {
            std::memset(o, 255, 4);
            continue;
        }
        if (a == 255) {
            if constexpr (SwapRedBlue) {
                o[0] = in[2];
                o[1] = in[1];
                o[2] = in[0];
                o[3] = 255;
            } else {
                std::memcpy(o, in, 4);
            }
            continue;
        }
        const unsigned white = 255 * (255 - a);
        o[0] = static_cast<std::uint8_t>((in[SwapRedBlue ? 2 : 0] * a + white) / 255);
        o[1] = static_cast<std::uint8_t>((in[1] * a + white) / 255);
        o[2] = static_cast<std::uint8_t>((in[SwapRedBlue ? 0 : 2] * a + white) / 255);
        o[3] = 255;
    }
    return out;
}

} // namespace

printer::ChannelBytes rgbaToBgra(const std::uint8_t* rgba, int width, int rows)
{
    return blendOverWhite<true>(rgba, width, rows);
}

QImage bgraImage(const printer::ChannelBytes& bgra, int width, int rows)
{
    QImage image(width, rows, QImage::Format_RGB32);
    if (image.isNull() || bgra.size() < static_cast<size_t>(width) * static_cast<size_t>(rows) * 4) {
        return {};
    }
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = bgra.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += 4) {
            out[x] = qRgb(in[2], in[1], in[0]);
        }
    }
    return image;
}

} // namespace korvel
