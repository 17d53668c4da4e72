// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace korvel::printer::test {

// A BGRA image filled with one colour.
inline std::vector<std::uint8_t> solidImage(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                                            std::uint8_t a = 255)
{
    // The size is taken in std::size_t before multiplying, so width × height × 4 is never computed
    // in int. The bytes of each pixel go blue, green, red, alpha.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = b;
        pixels[i + 1] = g;
        pixels[i + 2] = r;
        pixels[i + 3] = a;
    }
    return pixels;
}

inline void setPixel(std::vector<std::uint8_t>& pixels, int width, int x, int y, std::uint8_t b, std::uint8_t g,
                     std::uint8_t r, std::uint8_t a = 255)
{
    // Row-major with four bytes per pixel: pixel (x, y) starts at (y × width + x) × 4.
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    pixels[at] = b;
    pixels[at + 1] = g;
    pixels[at + 2] = r;
    pixels[at + 3] = a;
}

// A deterministic pattern with dark and light pixels and varied alpha.
inline std::vector<std::uint8_t> patternImage(int width, int height)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    // A fixed seed and a linear congruential step make every call with the same size return the
    // same bytes. Each byte, alpha included, takes bits 16 to 23 of the new state.
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        state = state * 1103515245u + 12345u;
        pixels[i] = static_cast<std::uint8_t>(state >> 16);
    }
    return pixels;
}

} // namespace korvel::printer::test
