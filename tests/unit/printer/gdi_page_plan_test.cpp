// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/gdi_page_plan.h"

#include <gtest/gtest.h>

namespace korvel::printer {
namespace {

// MulDiv computes a*b/c from a 64-bit product and rounds halves away from zero. For example,
// 576*254/203 = 720.7 gives 721, and 5/-2 = -2.5 gives -3. A zero divisor, or a result too large
// for an int, gives -1.
TEST(GdiPagePlan, MulDivRoundsHalfAwayFromZeroWithA64BitProduct)
{
    struct Case {
        int a, b, c, expected;
    };
    const std::vector<Case> cases = {
        {576, 254, 203, 721},   {1000, 254, 203, 1251}, {576, 300, 203, 851},
        {1000, 300, 203, 1478}, {1, 1, 2, 1},           {-1, 1, 2, -1},
        {3, 1, 2, 2},           {5, 1, -2, -3},         {7, 0, 3, 0},
        {1, 1, 0, -1},          {2147483647, 2, 1, -1}, {2147483647, 2147483647, 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
    }
}

TEST(GdiPagePlan, PaperIsTheImageAtItsDpiInTenthsOfAMillimetre)
{
    // 254 tenths of a millimetre make an inch, so 576 dots at 203 dpi are 576*254/203, which
    // rounds to 721.
    const PaperSize paper = PaperForImage(576, 1000, 203);
    EXPECT_EQ(paper.widthTenthsMm, 721);
    EXPECT_EQ(paper.lengthTenthsMm, 1251);
    EXPECT_TRUE(paper.fitsDevMode());

    // 26188 rows at 203 dpi are 32767.2 tenths: still 32767; one more row is not.
    EXPECT_TRUE(PaperForImage(576, 26188, 203).fitsDevMode());
    EXPECT_EQ(PaperForImage(576, 26188, 203).lengthTenthsMm, 32767);
    EXPECT_FALSE(PaperForImage(576, 26189, 203).fitsDevMode());
    // The width is held to the same limit as the length.
    EXPECT_FALSE(PaperForImage(26189, 10, 203).fitsDevMode());
}

TEST(GdiPagePlan, DeviceSizeScalesEachAxisAndFallsBackToDpi)
{
    struct Case {
        int logX, logY, destW, destH;
    };
    const std::vector<Case> cases = {
        {203, 203, 576, 1000}, {300, 300, 851, 1478}, {0, 0, 576, 1000}, {-5, 600, 576, 2956}, {20, 20, 57, 99},
    };
    for (const Case& c : cases) {
        const DeviceSize d = ScaleToDevice(576, 1000, 203, c.logX, c.logY);
        EXPECT_EQ(d.destW, c.destW) << c.logX;
        EXPECT_EQ(d.destH, c.destH) << c.logY;
    }
}

// The page is too short when VERTRES is below destH, or when it is 0 or below, which covers a 0 x
// 0 page. An equal height is enough.
TEST(GdiPagePlan, PageIsTooShortOnlyWhenStrictlySmallerOrUnknown)
{
    EXPECT_FALSE(PageTooShort(1000, 1000));
    EXPECT_FALSE(PageTooShort(1001, 1000));
    EXPECT_TRUE(PageTooShort(999, 1000));
    EXPECT_TRUE(PageTooShort(0, 0));
    EXPECT_TRUE(PageTooShort(-3, 10));
    EXPECT_EQ(PageTooShortMessage(0, 1478), "GDI VERTRES(0) < destH(1478): switching to ESC/POS raster");
    EXPECT_EQ(PageTooShortMessage(-1, 5), "GDI VERTRES(-1) < destH(5): switching to ESC/POS raster");
}

} // namespace
} // namespace korvel::printer
