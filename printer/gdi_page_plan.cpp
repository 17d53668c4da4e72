// SPDX-License-Identifier: GPL-3.0-or-later
#include "gdi_page_plan.h"

#include <climits>
#include <cstdlib>

namespace korvel::printer {

// Works on magnitudes and restores the sign afterwards, so halves round away from zero. 600 * 254
// / 203 is 750.7 and gives 751, and -5 * 1 / 2 gives -3. The product of two ints always fits in 64
// bits.
int MulDiv(int a, int b, int c)
{
    if (c == 0) {
        return -1;
    }
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const std::uint64_t num = static_cast<std::uint64_t>(std::llabs(product));
    const std::uint64_t den = static_cast<std::uint64_t>(std::llabs(static_cast<std::int64_t>(c)));
    const std::uint64_t rounded = (num + den / 2) / den;
    if (rounded > static_cast<std::uint64_t>(INT_MAX)) {
        return -1;
    }
    const int magnitude = static_cast<int>(rounded);
    return negative ? -magnitude : magnitude;
}

PaperSize PaperForImage(int widthPx, int heightPx, int dpi)
{
    // There are 254 tenths of a millimetre per inch. A 576 by 2000 image at 203 dpi gives a paper
    // 721 wide and 2502 long; a dpi of 0 makes both -1.
    return {MulDiv(heightPx, 254, dpi), MulDiv(widthPx, 254, dpi)};
}

DeviceSize ScaleToDevice(int widthPx, int heightPx, int dpi, int logPixelsX, int logPixelsY)
{
    if (logPixelsX <= 0) {
        logPixelsX = dpi;
    }
    if (logPixelsY <= 0) {
        logPixelsY = dpi;
    }
    // Example: 576 px at 203 dpi on a 600 dpi device comes to 1702 device pixels wide.
    return {MulDiv(widthPx, logPixelsX, dpi), MulDiv(heightPx, logPixelsY, dpi)};
}

bool PageTooShort(int vertRes, int destH)
{
    // A VERTRES of 0 or less counts as too short, the same as a page shorter than destH; equal
    // heights fit.
    return vertRes <= 0 || vertRes < destH;
}

std::string PageTooShortMessage(int vertRes, int destH)
{
    return "GDI VERTRES(" + std::to_string(vertRes) + ") < destH(" + std::to_string(destH) +
           "): switching to ESC/POS raster";
}

std::string PaperTooLargeMessage(const PaperSize& paper)
{
    return "GDI paper " + std::to_string(paper.widthTenthsMm) + "x" + std::to_string(paper.lengthTenthsMm) +
           " (0.1 mm) exceeds the driver's 32767 limit: switching to ESC/POS raster";
}

} // namespace korvel::printer
