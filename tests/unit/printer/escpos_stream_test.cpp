// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/escpos_stream.h"
#include "test_images.h"

#include <gtest/gtest.h>

namespace korvel::printer {
namespace {

using test::setPixel;
using test::solidImage;

// Each case holds an image size, the row a band starts at, and the 8 bytes the band must open
// with: the GS v 0 command (1D 76 30 00), then bytes per row and the band's rows, each as low byte
// then high byte.
struct HeaderCase {
    int width;
    int height;
    int bandStart;
    std::vector<std::uint8_t> header;
};

// Worked case: 576 x 600 from row 512 leaves 600 - 512 = 88 rows (0x58), and 576 / 8 = 72 bytes
// per row (0x48). A width of 10 rounds up to 2 bytes, and 2049 rounds up to 257, which is 0x0101.
TEST(EscPosStream, BandHeaderCarriesLittleEndianRowBytesAndRows)
{
    // A band holds at most 256 rows, so 600 rows from row 0 give 0x0100 and 257 rows from row 256
    // leave one.
    const std::vector<HeaderCase> cases = {
        {1, 1, 0, {0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x01, 0x00}},
        {384, 10, 0, {0x1D, 0x76, 0x30, 0x00, 0x30, 0x00, 0x0A, 0x00}},
        {576, 600, 0, {0x1D, 0x76, 0x30, 0x00, 0x48, 0x00, 0x00, 0x01}},
        {576, 600, 512, {0x1D, 0x76, 0x30, 0x00, 0x48, 0x00, 0x58, 0x00}},
        {10, 256, 0, {0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x00, 0x01}},
        {10, 257, 256, {0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x01, 0x00}},
        {2049, 1, 0, {0x1D, 0x76, 0x30, 0x00, 0x01, 0x01, 0x01, 0x00}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " @" << c.bandStart);
        // A white image is used so that the header, not the pixel bits, is under test. The header
        // must not depend on the content.
        const auto pixels = solidImage(c.width, c.height, 255, 255, 255);
        const auto band = BuildEscPosBand(pixels.data(), c.width, c.height, c.bandStart);
        ASSERT_GE(band.size(), 8u);
        EXPECT_EQ(std::vector<std::uint8_t>(band.begin(), band.begin() + 8), c.header);
        const std::size_t rows = static_cast<std::size_t>(EscPosBandRows(c.height, c.bandStart));
        // The band's length is its header plus whole padded rows, with nothing after them.
        EXPECT_EQ(band.size(), 8 + rows * EscPosBytesPerRow(c.width));
        // The capacity must equal the size, so the builder has to reserve the exact length up
        // front instead of growing the buffer.
        EXPECT_EQ(band.capacity(), band.size()) << "band buffer sized exactly";
    }
}

// A pixel prints when the integer mean of its blue, green and red bytes is below 180. For example,
// 179+179+180 = 538, and 538 / 3 = 179, so it prints. Alpha never changes the result.
TEST(EscPosStream, ThresholdIsAverageBelow180AndIgnoresAlpha)
{
    // The fields are in blue, green, red, alpha order, the same order as the image bytes.
    struct Pixel {
        std::uint8_t b, g, r, a;
        bool prints;
    };
    const std::vector<Pixel> pixels = {
        {0, 0, 0, 0, true},                                  // black with alpha 0 still prints
        {179, 180, 181, 255, false},                         // averages 180
        {179, 179, 180, 255, true},                          // averages 179
        {255, 255, 255, 0, false},   {255, 0, 0, 255, true}, // 85
        {255, 255, 30, 255, false},                          // 540 / 3 = 180
    };
    for (const Pixel& p : pixels) {
        auto image = solidImage(1, 1, p.b, p.g, p.r, p.a);
        const auto band = BuildEscPosBand(image.data(), 1, 1, 0);
        // A 1 x 1 image makes one band: 8 header bytes and one data byte, in which the pixel is
        // the top bit, 0x80.
        ASSERT_EQ(band.size(), 9u);
        EXPECT_EQ(band[8], p.prints ? 0x80 : 0x00)
            << int(p.b) << "," << int(p.g) << "," << int(p.r) << " a=" << int(p.a);
    }
}

// Pixel x goes to bit 7 - x % 8 of byte x / 8 in its row. Pixels 0 and 3 set bits 7 and 4 of byte
// 0, and pixel 9 sets bit 6 of byte 1.
TEST(EscPosStream, BitsAreMostSignificantFirstAndPaddingStaysZero)
{
    // Width 10: pixels 0, 3 and 9 dark; the low six bits of byte 2 are padding.
    auto image = solidImage(10, 2, 0, 0, 0);
    for (int x = 0; x < 10; ++x) {
        if (x != 0 && x != 3 && x != 9) {
            setPixel(image, 10, x, 0, 255, 255, 255);
        }
    }
    // Two rows of 2 bytes each follow the 8-byte header.
    const auto band = BuildEscPosBand(image.data(), 10, 2, 0);
    ASSERT_EQ(band.size(), 8u + 2 * 2);
    EXPECT_EQ(band[8], 0b1001'0000);
    EXPECT_EQ(band[9], 0b0100'0000);
    // Row 1 is all black: ten set bits, padding still zero.
    EXPECT_EQ(band[10], 0xFF);
    EXPECT_EQ(band[11], 0b1100'0000);
}

// The stream is ESC @ (1B 40), then the bands in order, then the full cut GS V A 0. For 600 rows
// this gives 2 + 3 x 8 header bytes + 600 x 72 row bytes + 4 bytes.
TEST(EscPosStream, WholeStreamIsInitialiseBandsAndCut)
{
    const int width = 576;
    const int height = 600;
    const auto white = solidImage(width, height, 255, 255, 255);
    const auto stream = BuildEscPosStream(white.data(), width, height);
    const std::size_t rowBytes = 72;
    ASSERT_EQ(stream.size(), 2 + 3 * 8 + height * rowBytes + 4);
    EXPECT_EQ(stream[0], 0x1B);
    EXPECT_EQ(stream[1], 0x40);
    std::size_t at = 2;
    // 600 rows split into bands of at most 256 rows: 256 + 256 + 88.
    for (int rows : {256, 256, 88}) {
        const std::vector<std::uint8_t> header{0x1D,
                                               0x76,
                                               0x30,
                                               0x00,
                                               0x48,
                                               0x00,
                                               static_cast<std::uint8_t>(rows & 0xFF),
                                               static_cast<std::uint8_t>(rows >> 8)};
        EXPECT_EQ(std::vector<std::uint8_t>(stream.begin() + at, stream.begin() + at + 8), header);
        at += 8;
        for (std::size_t i = 0; i < rows * rowBytes; ++i) {
            ASSERT_EQ(stream[at + i], 0) << "white prints nothing";
        }
        at += rows * rowBytes;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(stream.begin() + at, stream.end()),
              (std::vector<std::uint8_t>{0x1D, 0x56, 0x41, 0x00}));
}

// With width 8 each row is exactly one byte, so the data bytes after the headers map one to one
// onto image rows. The 300 rows cross the band boundary at row 256.
TEST(EscPosStream, BandRowsTakeTheImageRowsInOrder)
{
    // One dark pixel per row, at x = row % 8, across a band boundary.
    const int width = 8;
    const int height = 300;
    auto image = solidImage(width, height, 255, 255, 255);
    for (int y = 0; y < height; ++y) {
        setPixel(image, width, y % 8, y, 0, 0, 0);
    }
    const auto stream = BuildEscPosStream(image.data(), width, height);
    std::vector<std::uint8_t> rows;
    // Skip ESC @ and the first header to take band 1's 256 rows. Then skip the second header and
    // stop before the 4-byte cut to take the last 44 rows.
    rows.insert(rows.end(), stream.begin() + 2 + 8, stream.begin() + 2 + 8 + 256);
    rows.insert(rows.end(), stream.begin() + 2 + 8 + 256 + 8, stream.end() - 4);
    ASSERT_EQ(rows.size(), 300u);
    for (int y = 0; y < height; ++y) {
        EXPECT_EQ(rows[static_cast<std::size_t>(y)], 0x80 >> (y % 8)) << "row " << y;
    }
}

} // namespace
} // namespace korvel::printer

namespace korvel::printer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns the last n bytes of the stream. n must not exceed the stream's size.
Bytes tail(const Bytes& stream, std::size_t n)
{
    return Bytes(stream.end() - static_cast<std::ptrdiff_t>(n), stream.end());
}

// The end is written in this order: feed (ESC d n), then cut (GS V with 0x41 for full or 0x42 for
// partial), then the drawer pulse (ESC p m t1 t2). The pin maps to m as 2 to 0 and 5 to 1, and
// each time is halved: 100 and 500 become 50 and 250.
TEST(EscPosStream, TheEndFollowsTheProfileFeedCutAndDrawer)
{
    struct Case {
        const char* name;
        // The options are listed in field order: raster, cut, feed lines, pulse.
        EscPosOptions options;
        Bytes end; // what follows the last band
    };
    const std::vector<Case> cases = {
        {"default: full cut", {}, {0x1D, 0x56, 0x41, 0x00}},
        {"partial cut", {EscPosRaster::gsv0, EscPosCut::partial, 0, std::nullopt}, {0x1D, 0x56, 0x42, 0x00}},
        {"no cut, fed for the tear bar", {EscPosRaster::gsv0, EscPosCut::none, 4, std::nullopt}, {0x1B, 0x64, 4}},
        {"no cut, no feed", {EscPosRaster::gsv0, EscPosCut::none, 0, std::nullopt}, {}},
        {"feed, cut, then the drawer on pin 5",
         {EscPosRaster::gsv0, EscPosCut::full, 3, EscPosPulse{5, 100, 500}},
         {0x1B, 0x64, 3, 0x1D, 0x56, 0x41, 0x00, 0x1B, 0x70, 1, 50, 250}},
        {"drawer on pin 2",
         {EscPosRaster::gsv0, EscPosCut::none, 0, EscPosPulse{2, 120, 240}},
         {0x1B, 0x70, 0, 60, 120}},
    };
    // A 16 x 3 white image is 2 bytes per row and a single 3-row band, so every case has 6 data
    // bytes.
    const auto pixels = solidImage(16, 3, 255, 255, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscPosEpilogue(c.options), c.end);
        const Bytes stream = BuildEscPosStream(pixels.data(), 16, 3, c.options);
        // ESC @, one band of 3 rows of 2 bytes, the end.
        ASSERT_EQ(stream.size(), 2 + 8 + 6 + c.end.size());
        EXPECT_EQ(tail(stream, c.end.size()), c.end);
    }
}

// ESC * mode 33 sends a band of 24 rows as 3 bytes per column, with the top dot in the high bit of
// the first byte. Column 0 is therefore 0x80 0x00 0x01. Rows past the image are sent as zeros.
// Each band ends with LF (0x0A).
TEST(EscPosStream, EscStarBandsAre24RowColumnsWithTheTopDotFirst)
{
    // 3 columns, 30 rows: two bands (24 and 6 rows). Column 0 dark at rows 0 and 23; column 2
    // dark at row 24 (the second band's first row); column 1 blank.
    const int width = 3;
    const int height = 30;
    auto pixels = solidImage(width, height, 255, 255, 255);
    setPixel(pixels, width, 0, 0, 0, 0, 0);
    setPixel(pixels, width, 0, 23, 0, 0, 0);
    setPixel(pixels, width, 2, 24, 0, 0, 0);
    EscPosOptions options;
    // Only the raster mode changes here, so the end stays the default full cut.
    options.raster = EscPosRaster::escstar;
    const Bytes stream = BuildEscPosStream(pixels.data(), width, height, options);
    // ESC 3 24 makes each LF advance exactly one 24-row band, and ESC 2 restores the default
    // spacing before the cut.
    const Bytes expected = {0x1B, 0x40, 0x1B, 0x33, 24, // ESC @, line spacing of one band
                            0x1B, 0x2A, 33,   3,    0,  0x80, 0, 0x01, 0, 0, 0, 0,    0, 0, 0x0A, // band 1
                            0x1B, 0x2A, 33,   3,    0,  0,    0, 0,    0, 0, 0, 0x80, 0, 0, 0x0A, // band 2
                            0x1B, 0x32, // default spacing again
                            0x1D, 0x56, 0x41, 0x00};
    EXPECT_EQ(stream, expected);
}

} // namespace
} // namespace korvel::printer
