// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/raster.h"
#include "app/platform/receipt_painter.h"
#include "app/utils/receipt_builder.h"
#include "tests/fixtures/receipts/sample_receipts.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace korvel {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// A transparent page with the given pixels set.
struct Page {
    int width;
    int height;
    std::vector<std::uint8_t> rgba;

    Page(int w, int h)
        : width(w)
        , height(h)
        , rgba(static_cast<size_t>(w) * h * 4, 0)
    {
    }

    void set(int x, int y, Pixel p)
    {
        std::copy(p.begin(), p.end(), rgba.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 4);
    }
    void fill(Pixel p)
    {
        for (size_t i = 0; i < rgba.size(); i += 4) {
            std::copy(p.begin(), p.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    int contentHeight() const { return findContentHeight(rgba.data(), width, height); }
};

// The painted rows hold the content and the rows the crop keeps, not the whole page.
TEST(Raster, WidthFollowsThePaperAndOnlyTheContentIsPainted)
{
    const std::tuple<int, int> cases[] = {{58, 464}, {80, 639}};
    for (const auto& [mm, width] : cases) {
        const receipt::PageLayout page = ReceiptBuilder::layoutInvoice(fixtures::sampleInvoice(20), mm);
        const PaintedReceipt painted = paintReceipt(page);
        EXPECT_EQ(painted.width, width) << mm;
        EXPECT_EQ(painted.pageHeight, 4795) << mm;
        EXPECT_LT(painted.rows, page.contentBottom * kPrintDpi / 72 + 60) << mm;
        EXPECT_EQ(painted.bgra.size(), static_cast<size_t>(width) * painted.rows * 4);
        EXPECT_EQ(findContentHeight(painted.bgra.data(), width, painted.rows),
                  findContentHeight(painted.bgra.data(), width, painted.rows - 1))
            << "the crop ends inside the painted rows";
    }
}

// A page with nothing on it keeps as many rows as a blank page of the full height would.
TEST(Raster, BlankPageKeepsTheBlankPageRows)
{
    receipt::PageLayout blank;
    blank.width = ReceiptBuilder::pageWidthPoints(58);
    const PaintedReceipt painted = paintReceipt(blank);
    EXPECT_EQ(findContentHeight(painted.bgra.data(), painted.width, painted.rows), 114);
}

TEST(ContentHeight, KeepsThirtyRowsBelowTheLowestContent)
{
    struct Case {
        int row;
        Pixel pixel;
        int expected;
    };
    const Case cases[] = {
        {1000, {0, 0, 0, 255}, 1031},       {0, {0, 0, 0, 255}, 31},
        {4794, {0, 0, 0, 255}, 4795}, // content in the last row keeps every row
        {4780, {0, 0, 0, 255}, 4795}, // never more rows than the page
        {1000, {0, 0, 0, 128}, 1031}, // alpha 128 is content
        {1000, {244, 250, 250, 255}, 1031}, {1000, {245, 245, 245, 255}, 114}, // light grey is blank
        {1000, {0, 0, 0, 127}, 114},                                           // so is alpha below 128
    };
    for (const Case& c : cases) {
        Page page(463, 4795);
        page.set(200, c.row, c.pixel);
        EXPECT_EQ(page.contentHeight(), c.expected) << c.row << " " << int(c.pixel[0]) << " " << int(c.pixel[3]);
    }
}

TEST(ContentHeight, TheLowestContentWinsWhereverItIsInTheRow)
{
    Page page(639, 4795);
    page.set(0, 200, {0, 0, 0, 255});
    page.set(638, 900, {10, 10, 10, 255});
    EXPECT_EQ(page.contentHeight(), 931);
}

TEST(ContentHeight, BlankPages)
{
    struct Case {
        int width;
        int height;
        Pixel fill;
        int expected;
    };
    const Case cases[] = {
        {463, 4795, {0, 0, 0, 0}, 114},         // transparent
        {464, 4795, {255, 255, 255, 255}, 114}, // white
        {639, 4795, {250, 250, 250, 255}, 157},
        {300, 4795, {0, 0, 0, 0}, 100}, // at least 100 rows
        {463, 60, {0, 0, 0, 0}, 60},    // but never more than the page
    };
    for (const Case& c : cases) {
        Page page(c.width, c.height);
        page.fill(c.fill);
        EXPECT_EQ(page.contentHeight(), c.expected) << c.width << "x" << c.height;
    }
}

TEST(Bgra, ConversionTable)
{
    const std::pair<Pixel, Pixel> cases[] = {
        {{10, 20, 30, 255}, {30, 20, 10, 255}},     {{0, 0, 0, 255}, {0, 0, 0, 255}},
        {{10, 20, 30, 0}, {255, 255, 255, 255}},    // transparent is white whatever its colour
        {{0, 0, 0, 128}, {127, 127, 127, 255}},     // (0 × 128 + 255 × 127) / 255 = 127
        {{200, 100, 50, 10}, {246, 248, 252, 255}}, // each byte blended over white, truncated
        {{255, 255, 255, 1}, {255, 255, 255, 255}}, {{0, 0, 0, 254}, {1, 1, 1, 255}},
    };
    for (const auto& [in, out] : cases) {
        const printer::ChannelBytes bgra = rgbaToBgra(in.data(), 1, 1);
        EXPECT_EQ(bgra, printer::ChannelBytes(out.begin(), out.end()))
            << int(in[0]) << "," << int(in[1]) << "," << int(in[2]) << "," << int(in[3]);
    }
}

TEST(Bgra, KeepsOnlyTheTopRows)
{
    Page page(5, 10);
    page.set(1, 2, {1, 2, 3, 255});
    page.set(1, 3, {9, 9, 9, 255});
    const printer::ChannelBytes bgra = rgbaToBgra(page.rgba.data(), 5, 3);
    ASSERT_EQ(bgra.size(), 5u * 3 * 4);
    EXPECT_EQ(bgra[(2 * 5 + 1) * 4 + 0], 3);
    EXPECT_EQ(bgra[(2 * 5 + 1) * 4 + 2], 1);
    for (size_t i = 3; i < bgra.size(); i += 4) {
        EXPECT_EQ(bgra[i], 255);
    }
}

// The crop follows the layout: 30 rows below the bottom of the last line of text.
TEST(ContentHeight, RealReceiptsEndThirtyRowsBelowTheLastLine)
{
    for (const int mm : {58, 80}) {
        for (const int items : {0, 5, 20}) {
            const InvoiceData invoice = fixtures::sampleInvoice(items);
            const receipt::PageLayout layout = ReceiptBuilder::layoutInvoice(invoice, mm);
            const PaintedReceipt painted = paintReceipt(layout);
            const int rows = findContentHeight(painted.bgra.data(), painted.width, painted.rows);
            const double lastLinePx = layout.contentBottom * kPrintDpi / 72;
            // The last glyph pixel lies between the baseline and the descender of the last line.
            EXPECT_GT(rows, lastLinePx + 30 - 8) << mm << " mm, " << items << " items";
            EXPECT_LE(rows, lastLinePx + 31) << mm << " mm, " << items << " items";
        }
    }
}

// Names in other scripts print in their own script, each line shaped and measured with the
// face that draws it: a picture for people to look at, and ink where each line stands.
TEST(Raster, OtherScriptsPrintInTheirOwnScript)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(KORVEL_PREVIEW_DIR)));
    const InvoiceData invoice = fixtures::scriptsInvoice();
    for (const int mm : {58, 80}) {
        const receipt::PageLayout page = ReceiptBuilder::layoutInvoice(invoice, mm);
        PaintedReceipt painted = paintReceipt(page);
        const int width = painted.width;
        const int rows = findContentHeight(painted.bgra.data(), width, painted.rows);
        const QImage image = bgraImage(takeTopRows(std::move(painted), rows), width, rows);
        EXPECT_TRUE(image.save(QStringLiteral(KORVEL_PREVIEW_DIR "/scripts-%1mm.png").arg(mm)));
        for (const char* name : fixtures::kScriptNames) {
            const QString text = QString::fromUtf8(name);
            int found = 0;
            for (const receipt::PlacedBlock& block : page.blocks) {
                const auto* run = std::get_if<receipt::TextRun>(&block);
                if (run == nullptr || !text.startsWith(run->text.left(3))) {
                    continue;
                }
                ++found;
                // Ink inside the run's box, and the box inside the page's margins.
                const QRect box(static_cast<int>(run->x * kPrintDpi / 72), static_cast<int>(run->top * kPrintDpi / 72),
                                static_cast<int>(std::ceil(run->width * kPrintDpi / 72)),
                                static_cast<int>(run->style.lineHeight() * kPrintDpi / 72));
                EXPECT_LE(box.right(), width - 8 * kPrintDpi / 25.4) << name;
                int ink = 0;
                for (int y = box.top(); y <= box.bottom(); ++y) {
                    for (int x = box.left(); x <= box.right(); ++x) {
                        ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
                    }
                }
                EXPECT_GT(ink, 30) << name << " on " << mm << " mm";
                EXPECT_TRUE(run->shaped || text.startsWith(u'Ł')) << name;
            }
            EXPECT_GE(found, 1) << name << " on " << mm << " mm";
        }
    }
}

// 250 lines: the page grows past 600 mm, nothing is cut, and TOTAL prints near the end.
TEST(Raster, LongReceiptPrintsWhole)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(KORVEL_PREVIEW_DIR)));
    const receipt::PageLayout page = ReceiptBuilder::layoutInvoice(fixtures::sampleInvoice(250), 80);
    PaintedReceipt painted = paintReceipt(page);
    EXPECT_GT(painted.pageHeight, 4795);
    const int width = painted.width;
    const int rows = findContentHeight(painted.bgra.data(), width, painted.rows);
    EXPECT_GT(rows, 4795);
    const QImage image = bgraImage(takeTopRows(std::move(painted), rows), width, rows);
    EXPECT_TRUE(image.save(QStringLiteral(KORVEL_PREVIEW_DIR "/receipt-250-items-80mm.png")));
    const auto total = std::find_if(page.blocks.begin(), page.blocks.end(), [](const receipt::PlacedBlock& block) {
        const auto* run = std::get_if<receipt::TextRun>(&block);
        return run != nullptr && run->text == u"TOTAL";
    });
    ASSERT_NE(total, page.blocks.end());
    const auto& run = std::get<receipt::TextRun>(*total);
    const int baseline = static_cast<int>(std::lround(run.baseline * kPrintDpi / 72));
    ASSERT_LT(baseline, rows);
    int ink = 0;
    for (int y = baseline - 20; y < baseline; ++y) {
        for (int x = 0; x < 100; ++x) {
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 50) << "TOTAL at row " << baseline;
}

// Writes what the printer would get for people to look at, and checks it is black on white.
TEST(Raster, PreviewsForPeopleToLookAt)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(KORVEL_PREVIEW_DIR)));
    const std::tuple<QString, receipt::PageLayout> documents[] = {
        {QStringLiteral("receipt-58mm.png"), ReceiptBuilder::layoutInvoice(fixtures::sampleInvoice(20), 58)},
        {QStringLiteral("receipt-80mm.png"), ReceiptBuilder::layoutInvoice(fixtures::sampleInvoice(20), 80)},
        {QStringLiteral("test-page-58mm.png"), ReceiptBuilder::layoutTestPage(QStringLiteral("Green Leaf Cafe"), 58)},
        {QStringLiteral("test-page-80mm.png"), ReceiptBuilder::layoutTestPage(QString(), 80)},
    };
    for (const auto& [name, page] : documents) {
        PaintedReceipt painted = paintReceipt(page);
        const int width = painted.width;
        const int rows = findContentHeight(painted.bgra.data(), width, painted.rows);
        const QImage image = bgraImage(takeTopRows(std::move(painted), rows), width, rows);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QStringLiteral(KORVEL_PREVIEW_DIR "/") + name)) << qPrintable(name);
        int black = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                black += qGray(image.pixel(x, y)) < 64 ? 1 : 0;
            }
        }
        EXPECT_GT(black, 1000) << qPrintable(name);
        // The right margin stays blank: nothing is painted in the last 8 mm.
        const int marginStart =
            static_cast<int>(std::floor(image.width() * (1 - 8.0 / (name.contains(QStringLiteral("58")) ? 58 : 80))));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = marginStart + 1; x < image.width(); ++x) {
                ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << qPrintable(name) << " " << x << "," << y;
            }
        }
    }
}

// Where a painted raster has ink: its lowest row and its rightmost column.
struct Ink {
    int lowestRow = -1;
    int rightmostColumn = -1;
};
Ink inkOf(const printer::ChannelBytes& bgra, int width, int rows)
{
    Ink ink;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
            // Anything not white, as the crop sees it.
            if (p[0] < 245 || p[1] < 245 || p[2] < 245) {
                ink.lowestRow = y;
                ink.rightmostColumn = std::max(ink.rightmostColumn, x);
            }
        }
    }
    return ink;
}

// Laid out for the head, a receipt is a raster exactly as wide as the head with every dot of
// ink on it, and ends 30 blank rows below its ink however long it is.
TEST(Raster, TheHeadsWidthWithTheInkOnItAndThirtyBlankRowsBelow)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(KORVEL_PREVIEW_DIR)));
    InvoiceData corners = fixtures::sampleInvoice(3);
    corners.items[0].total = 1250000;
    corners.total = 1.5e21;
    struct Case {
        const char* name;
        int paper, dots, dpi;
        InvoiceData invoice;
    };
    const std::vector<Case> cases = {
        {"receipt-58mm-head", 58, 384, 203, fixtures::sampleInvoice(20)},
        {"receipt-80mm-head", 80, 576, 203, fixtures::sampleInvoice(20)},
        {"receipt-80mm-180dpi-head", 80, 512, 180, fixtures::sampleInvoice(20)},
        {"corners-58mm-head", 58, 384, 203, corners},
        {"long-58mm-head", 58, 384, 203, fixtures::sampleInvoice(250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const receipt::PageLayout page =
            ReceiptBuilder::layoutInvoice(c.invoice, receipt::PageFrame::forHead(c.paper, c.dots, c.dpi));
        PaintedReceipt painted = paintReceipt(page, c.dpi);
        ASSERT_EQ(painted.width, c.dots);
        const int rows = findContentHeight(painted.bgra.data(), painted.width, painted.rows);
        const printer::ChannelBytes bgra = takeTopRows(std::move(painted), rows);
        const Ink ink = inkOf(bgra, c.dots, rows);
        EXPECT_EQ(rows - 1 - ink.lowestRow, kBlankRowsBelowInk);
        // Ink ends before the head's last column: what the margin on the right leaves.
        EXPECT_LT(ink.rightmostColumn, c.dots - 1);
        EXPECT_TRUE(bgraImage(bgra, c.dots, rows)
                        .save(QStringLiteral(KORVEL_PREVIEW_DIR "/%1.png").arg(QLatin1String(c.name))));
    }
    // The same 80 mm of layout is the same paper at 180 dpi as at 203: 68 mm of content.
    const receipt::PageFrame at180 = receipt::PageFrame::forHead(80, 512, 180);
    const receipt::PageFrame at203 = receipt::PageFrame::forHead(80, 576, 203);
    EXPECT_NEAR(at180.contentWidth(), at203.contentWidth(), 1e-9);
}

} // namespace
} // namespace korvel
