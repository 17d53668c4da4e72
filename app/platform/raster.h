#pragma once

#include "host/printer/channel_value.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace korvel {

inline constexpr int kPrintDpi = 203;

// One rasterised page: width × height pixels of four bytes in the order red, green, blue, alpha
// (not premultiplied), rows top to bottom with nothing between them.
struct RgbaRaster {
    QImage image; // Format_RGBA8888, whose rows are exactly width × 4 bytes

    int width() const { return image.width(); }
    int height() const { return image.height(); }
    const std::uint8_t* pixels() const { return image.constBits(); }
};

// Rasterises page 0 of a PDF with Qt PDF at the given resolution. The pixel width is the page
// width in points × dpi / 72 rounded to the nearest pixel (the height likewise). Throws
// AppException when the document cannot be read, has no page or does not render.
RgbaRaster rasterizePdf(const QByteArray& pdf, int dpi = kPrintDpi);

// Rows to keep: down to 30 blank rows below the lowest content pixel, limited to 1..height.
// A blank page keeps width × 50 / 203 rows, limited to 100..height. A pixel is blank when its
// alpha is below 128 or its red, green and blue are all 245 or more.
int findContentHeight(const std::uint8_t* rgba, int width, int height);

// The top rows as blue, green, red, 255, each pixel blended over white by its alpha in integer
// arithmetic.
printer::ChannelBytes rgbaToBgra(const std::uint8_t* rgba, int width, int rows);

// What the printer gets, as an image (a deep copy), for previews and the render command.
QImage bgraImage(const printer::ChannelBytes& bgra, int width, int rows);

} // namespace korvel
