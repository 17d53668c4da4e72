// SPDX-License-Identifier: GPL-3.0-or-later
// The painted receipt against the raster Qt PDF makes of the receipt's PDF, the way receipts
// were printed before: both thresholded with the ESC/POS rule, they must agree nearly everywhere.
// The comparison is of geometry: where the writer puts each glyph and rule against where the
// painter does, so both draw the same faces.

#include "app/platform/raster.h"
#include "app/platform/receipt_painter.h"
#include "app/utils/pdf_writer.h"
#include "app/utils/receipt_builder.h"
#include "tests/fixtures/pdf_raster/pdf_raster.h"
#include "tests/fixtures/receipts/sample_receipts.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace korvel {
namespace {

struct Cropped {
    int width = 0;
    int rows = 0;
    printer::ChannelBytes bgra;

    // The ESC/POS rule: a dot prints where the mean of red, green and blue is below 180. Rows
    // past the end are blank paper.
    bool dot(int x, int y) const
    {
        if (y >= rows) {
            return false;
        }
        const std::uint8_t* p = bgra.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
        return (p[0] + p[1] + p[2]) / 3 < 180;
    }
};

Cropped painted(const receipt::PageLayout& page)
{
    PaintedReceipt out = paintReceipt(page);
    Cropped c{out.width, findContentHeight(out.bgra.data(), out.width, out.rows), {}};
    c.bgra = takeTopRows(std::move(out), c.rows);
    return c;
}

Cropped fromPdf(const receipt::PageLayout& page)
{
    const QImage raster = fixtures::rasterizePdf(fixtures::withReceiptFacesEmbedded(receipt::writePdf(page)));
    // Qt PDF's page is transparent where nothing is drawn; the crop reads it as RGBA.
    const QImage rgba = raster.convertToFormat(QImage::Format_RGBA8888);
    const int rows = findContentHeight(rgba.constBits(), rgba.width(), rgba.height());
    return {raster.width(), rows, fixtures::pdfRasterToBgra(raster, rows)};
}

TEST(RasterFidelity, PaintedReceiptMatchesThePdfRaster)
{
    const std::tuple<const char*, receipt::PageLayout> pages[] = {
        {"receipt 58 mm", ReceiptBuilder::layoutInvoice(fixtures::sampleInvoice(20), 58)},
        {"receipt 80 mm", ReceiptBuilder::layoutInvoice(fixtures::sampleInvoice(20), 80)},
        {"test page 58 mm", ReceiptBuilder::layoutTestPage(QStringLiteral("Green Leaf Cafe"), 58)},
        {"test page 80 mm", ReceiptBuilder::layoutTestPage(QString(), 80)},
        // Shaped lines reach the PDF as the painter's own glyph outlines.
        {"scripts 80 mm", ReceiptBuilder::layoutInvoice(fixtures::scriptsInvoice(), 80)},
    };
    for (const auto& [name, page] : pages) {
        const Cropped ours = painted(page);
        const Cropped reference = fromPdf(page);
        ASSERT_EQ(ours.width, reference.width) << name;
        EXPECT_LE(std::abs(ours.rows - reference.rows), 3)
            << name << ": " << ours.rows << " against " << reference.rows;
        const int rows = std::max(ours.rows, reference.rows);
        long equal = 0;
        long inked = 0;
        long oursOnly = 0;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < ours.width; ++x) {
                const bool a = ours.dot(x, y);
                const bool b = reference.dot(x, y);
                equal += a == b ? 1 : 0;
                inked += a || b ? 1 : 0;
                oursOnly += a && !b ? 1 : 0;
            }
        }
        {
            // Black where both print, red where only the painted receipt does, blue where only
            // the PDF's raster does.
            QImage diff(ours.width, rows, QImage::Format_RGB32);
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < ours.width; ++x) {
                    const bool a = ours.dot(x, y);
                    const bool b = reference.dot(x, y);
                    diff.setPixel(x, y,
                                  a && b ? qRgb(0, 0, 0)
                                  : a    ? qRgb(255, 0, 0)
                                  : b    ? qRgb(0, 0, 255)
                                         : qRgb(255, 255, 255));
                }
            }
            ASSERT_TRUE(QDir().mkpath(QStringLiteral(KORVEL_PREVIEW_DIR)));
            diff.save(QStringLiteral(KORVEL_PREVIEW_DIR "/fidelity-%1.png")
                          .arg(QString::fromLatin1(name).replace(u' ', u'-')));
        }
        const double total = static_cast<double>(rows) * ours.width;
        const double share = equal / total;
        // The reference carries Courier Prime itself: left to substitute a system font for the
        // standard Courier, PDFium picks Courier Prime Italic where that is installed, and the
        // slant alone costs 2 % of the pixels. What is left is the two rasterisers' own
        // antialiasing along glyph edges, well under 1 %. A glyph placed to the nearest whole
        // pixel instead of the nearest quarter costs about 0.5 %; a run misplaced by a line or a
        // column costs far more.
        EXPECT_GE(share, 0.99) << name;
        // Reported for people tuning the painter: how the differences compare with the ink.
        std::printf("%s: %.2f %% of pixels equal; %ld differ (%ld only painted), %ld inked\n", name, share * 100,
                    static_cast<long>(total) - equal, oursOnly, inked);
    }
}

} // namespace
} // namespace korvel
