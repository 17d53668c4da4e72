// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The arithmetic and decisions of the GDI page, apart from Windows so they are
// tested on every platform.

#include <cstdint>
#include <string>

namespace korvel::printer {

// Windows' MulDiv: a * b / c with a 64-bit product, rounded half away from zero;
// -1 when c is 0 or the result does not fit in 32 bits.
int MulDiv(int a, int b, int c);

// The largest value of DEVMODE's 16-bit paper fields (tenths of a millimetre).
inline constexpr int kMaxPaperTenthsMm = 32767;

struct PaperSize {
    int lengthTenthsMm = 0;
    int widthTenthsMm = 0;

    bool fitsDevMode() const { return lengthTenthsMm <= kMaxPaperTenthsMm && widthTenthsMm <= kMaxPaperTenthsMm; }
};

// The image's own size at dpi, in tenths of a millimetre.
PaperSize PaperForImage(int widthPx, int heightPx, int dpi);

struct DeviceSize {
    int destW = 0;
    int destH = 0;
};

// The image scaled to device pixels; a resolution of 0 or less counts as dpi.
DeviceSize ScaleToDevice(int widthPx, int heightPx, int dpi, int logPixelsX, int logPixelsY);

// The driver's printable page is too short for the image (strictly smaller).
bool PageTooShort(int vertRes, int destH);

std::string PageTooShortMessage(int vertRes, int destH);
std::string PaperTooLargeMessage(const PaperSize& paper);

} // namespace korvel::printer
