// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils/receipt_builder.h"

#include "tests/unit/receipt/receipt_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(ReceiptPdf, OnePageWithStandardFontsReferencedNotEmbedded)
{
    const QByteArray documents[] = {ReceiptBuilder::buildPdf(receipt::test::sampleInvoice(), 80),
                                    ReceiptBuilder::buildTestPdf(QStringLiteral("Shop"), 58)};
    for (const QByteArray& pdf : documents) {
        ASSERT_TRUE(pdf.startsWith("%PDF-"));
        EXPECT_TRUE(pdf.contains("/BaseFont /Courier\n") || pdf.contains("/BaseFont /Courier\r") ||
                    pdf.contains("/BaseFont /Courier "));
        EXPECT_TRUE(pdf.contains("/BaseFont /Courier-Bold"));
        EXPECT_TRUE(pdf.contains("/WinAnsiEncoding"));
        EXPECT_FALSE(pdf.contains("/FontFile")); // FontFile, FontFile2, FontFile3: an embedded program
        EXPECT_FALSE(pdf.contains("/FontDescriptor"));
        EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
        EXPECT_TRUE(pdf.contains("/Count 1"));
    }
}

TEST(ReceiptPdf, PageBoxFollowsThePaper)
{
    const std::pair<int, double> cases[] = {{58, 164.409}, {80, 226.772}};
    for (const auto& [mm, points] : cases) {
        const QString pdf = QString::fromLatin1(ReceiptBuilder::buildTestPdf(QString(), mm));
        const QRegularExpressionMatch box =
            QRegularExpression(QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]")).match(pdf);
        ASSERT_TRUE(box.hasMatch()) << mm;
        EXPECT_NEAR(box.captured(1).toDouble(), points, 1e-3);
        EXPECT_NEAR(box.captured(2).toDouble(), 1700.787, 1e-3);
    }
}

TEST(ReceiptPdf, TextIsWrittenInCodePage1252)
{
    InvoiceData invoice = receipt::test::sampleInvoice();
    invoice.vendorName = QString::fromUtf8("Café €");
    const QByteArray pdf = ReceiptBuilder::buildPdf(invoice, 80);
    // libharu writes bytes above 0x7F as octal escapes.
    EXPECT_TRUE(pdf.contains("(Caf\\351 \\200)"));
}

// Runs the standard fonts cannot encode are written with embedded subsets of the faces that
// cover them; everything else stays in the standard Courier.
TEST(ReceiptPdf, OtherScriptsAreWrittenWithEmbeddedSubsets)
{
    InvoiceData invoice = receipt::test::sampleInvoice();
    invoice.vendorName = QString::fromUtf8("Καφέ Σπύρος");
    invoice.customerName = QString::fromUtf8("محمد عبد الله");
    const QByteArray pdf = ReceiptBuilder::buildPdf(invoice, 80);
    EXPECT_TRUE(pdf.contains("/BaseFont /Courier-Bold"));
    EXPECT_TRUE(pdf.contains("/FontFile2"));
    EXPECT_TRUE(pdf.contains("+NotoSans-Bold"));          // the Greek heading, a subset
    EXPECT_TRUE(pdf.contains("+NotoSansArabic-Regular")); // the customer's name
    EXPECT_FALSE(pdf.contains("NotoSansDevanagari"));     // only the faces used
}

// A receipt taller than 600 mm is written whole on one taller page.
TEST(ReceiptPdf, LongReceiptGrowsThePage)
{
    InvoiceData invoice = receipt::test::sampleInvoice();
    invoice.items = QList<InvoiceItem>(250, InvoiceItem{QStringLiteral("Tea"), 2, 1, 2});
    const QString pdf = QString::fromLatin1(ReceiptBuilder::buildPdf(invoice, 80));
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]")).match(pdf);
    ASSERT_TRUE(box.hasMatch());
    EXPECT_GT(box.captured(2).toDouble(), 1700.787);
    EXPECT_TRUE(pdf.contains(QStringLiteral("(TOTAL)")));
}

} // namespace
} // namespace korvel
