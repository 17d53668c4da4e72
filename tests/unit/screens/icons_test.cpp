// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/icons.h"
#include "tests/unit/screens/screen_fixture.h"

#include <QPixmap>
#include <QRawFont>

namespace korvel::test {
namespace {

// The colour most of the painted pixels have, and how many pixels are painted at all.
struct Ink {
    // RGB of the first pixel that reached the highest alpha seen; alpha is dropped so it compares
    // equal to an opaque QColor such as the one the icon was made with.
    QColor colour;
    int pixels = 0;
    // Highest alpha over all pixels; 255 means at least one pixel is fully opaque.
    int maxAlpha = 0;
};

Ink inkOf(const QPixmap& pixmap)
{
    // Converted to non-premultiplied ARGB32 so pixelColor reports the true RGB of partly
    // transparent pixels, whatever format the pixmap had.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Strictly greater, so ties keep the earlier pixel, and faint antialiased edges can
            // never replace the colour of a solid pixel.
            if (c.alpha() > ink.maxAlpha) {
                ink.maxAlpha = c.alpha();
                ink.colour = QColor(c.red(), c.green(), c.blue());
            }
            // Any non-zero alpha counts as painted, faint edges included.
            ink.pixels += c.alpha() > 0 ? 1 : 0;
        }
    }
    return ink;
}

TEST(Icons, EveryIconTheScreensUseIsAGlyphOfTheBundledFont)
{
    ASSERT_FALSE(icons::fontFamily().isEmpty());
    const QRawFont font = QRawFont::fromFont(QFont(icons::fontFamily()));
    for (Icon icon :
         {Icon::arrowBack,     Icon::bluetooth,     Icon::checkCircle,  Icon::chevronRight, Icon::contentCopy,
          Icon::download,      Icon::error,         Icon::info,         Icon::lan,          Icon::link,
          Icon::lock,          Icon::minimize,      Icon::person,       Icon::playArrow,    Icon::powerSettings,
          Icon::print,         Icon::printDisabled, Icon::receiptLong,  Icon::refresh,      Icon::settings,
          Icon::store,         Icon::straighten,    Icon::systemUpdate, Icon::usb,          Icon::visibility,
          Icon::visibilityOff, Icon::wifi}) {
        // The enum's value is the glyph's code point; on failure it is printed in hex.
        EXPECT_TRUE(font.supportsCharacter(QChar(static_cast<char16_t>(icon)))) << std::hex << static_cast<int>(icon);
    }
}

TEST(Icons, DrawnInTheirColourAtEverySizeAndDensity)
{
    const QColor colour(0x1E, 0x5E, 0xA8);
    const QIcon icon = icons::make(Icon::print, colour);
    for (int size : {16, 24, 48}) {
        for (qreal dpr : {1.0, 2.0}) {
            SCOPED_TRACE(QStringLiteral("%1 px at %2x").arg(size).arg(dpr).toStdString());
            const QPixmap pixmap = icon.pixmap(QSize(size, size), dpr);
            // Drawn for the density, not scaled up from a smaller bitmap.
            EXPECT_EQ(pixmap.size(), QSize(size, size) * dpr);
            EXPECT_EQ(pixmap.devicePixelRatio(), dpr);
            const Ink ink = inkOf(pixmap);
            // More than an eighth of the bitmap must be inked: at 48 px and 2x the bitmap is 96×96
            // = 9216 pixels, so over 1152.
            EXPECT_GT(ink.pixels, pixmap.width() * pixmap.height() / 8);
            EXPECT_EQ(ink.maxAlpha, 255);
            EXPECT_EQ(ink.colour, colour);
        }
    }
    // Disabled is the same glyph, faded.
    EXPECT_LT(inkOf(icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled)).maxAlpha, 128);
}

} // namespace
} // namespace korvel::test
