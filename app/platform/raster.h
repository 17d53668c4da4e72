#pragma once

#include "host/printer/channel_value.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace korvel {

inline constexpr int kPrintDpi = 203;

enum class PixelOrder { rgba, bgra };

// One rasterised page: width × height pixels of four bytes with straight (not premultiplied)
// alpha last, rows top to bottom with nothing between them.
//
// Qt PDF paints blue, green, red, alpha (its ARGB32 on a little-endian machine), and the printer
// wants the same order, so the raster keeps it: turning a 12 MB page into red-green-blue order
// only to swap it back cost more than the whole rest of the pipeline.
struct RgbaRaster {
    QImage image; // Format_ARGB32 (bgra order) or Format_RGBA8888 (rgba order); rows of width × 4 bytes
    PixelOrder order = PixelOrder::rgba;

    int width() const { return image.width(); }
    int height() const { return image.height(); }
    const std::uint8_t* pixels() const { return image.constBits(); }
};

// Rasterises page 0 of a PDF with Qt PDF at the given resolution onto a transparent page. The
// pixel width is the page width in points × dpi / 72 rounded to the nearest pixel (the height
// likewise). Throws AppException when the document cannot be read, has no page or does not render.
RgbaRaster rasterizePdf(const QByteArray& pdf, int dpi = kPrintDpi);

// Rows to keep: down to 30 blank rows below the lowest content pixel, limited to 1..height.
// A blank page keeps width × 50 / 203 rows, limited to 100..height. A pixel is blank when its
// alpha is below 128 or its red, green and blue are all 245 or more, a test that reads the same
// in either colour order.
int findContentHeight(const std::uint8_t* rgba, int width, int height);

// The top rows as blue, green, red, 255, each pixel blended over white by its alpha in integer
// arithmetic: (c × a + 255 × (255 − a)) / 255, truncated.
printer::ChannelBytes rgbaToBgra(const std::uint8_t* rgba, int width, int rows);

// The same for a raster in either order: what the printer gets.
printer::ChannelBytes toPrinterBgra(const RgbaRaster& raster, int rows);

// What the printer gets, as an image (a deep copy), for previews and the render command.
QImage bgraImage(const printer::ChannelBytes& bgra, int width, int rows);

} // namespace korvel
