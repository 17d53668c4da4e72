// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/app_exception.h"
#include "app/utils/receipt_builder.h"

#include "tests/unit/receipt/receipt_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvel::receipt {
namespace {

using test::rules;
using test::run;
using test::sampleInvoice;
using test::textRuns;
using test::texts;

// A tolerance for positions built with the same arithmetic as the layout itself.
constexpr double kEps = 1e-6;
// The 4 mm left margin in points, at 72 points per inch and 25.4 mm per inch: about 11.339 pt.
constexpr double kContentLeft = 4 * 72 / 25.4;

// The content's right edge sits 8 mm in from the page edge. On 80 mm paper, 226.772 - 22.677 -
// 11.339 leaves 192.756 pt of content, which is the rule width checked below.
double contentRight(const PageLayout& page)
{
    return page.width - 8 * 72 / 25.4;
}
double centreOf(const TextRun& r)
{
    return r.x + r.width / 2;
}
// Runs stack with no gap, so the next run's top is this bottom plus any spacer.
double bottomOf(const TextRun& r)
{
    return r.top + r.style.lineHeight();
}

// A run laid out where the row's vertical centre is.
double middleOf(const TextRun& r)
{
    return r.top + r.style.lineHeight() / 2;
}

TEST(ReceiptLayout, FullInvoiceLineByLine)
{
    // 80 mm paper. texts lists runs in layout order. A label and its value are separate runs, and
    // an item row gives its name, quantity and amount as three runs, followed by its price line
    // when it has one.
    const PageLayout page = ReceiptBuilder::layoutInvoice(sampleInvoice(), 80);
    const QStringList expected = {
        QStringLiteral("Green Leaf Cafe"),
        QStringLiteral("12 Market Road, Pune"),
        QStringLiteral("020 2612 3456"),
        QStringLiteral("INVOICE"),
        QStringLiteral("INV-1001"),
        QStringLiteral("Date    : "),
        QStringLiteral("04/03/2025 09:05"),
        QStringLiteral("Customer: "),
        QStringLiteral("Asha Verma"),
        QStringLiteral("Phone   : "),
        QStringLiteral("+91 98450 12345"),
        QStringLiteral("Item"),
        QStringLiteral("Qty"),
        QStringLiteral("Amount"),
        QStringLiteral("Masala Chai"),
        QStringLiteral("2"),
        QStringLiteral("25.00"),
        QStringLiteral("  @12.50 each"),
        QStringLiteral("Veg Sandwich"),
        QStringLiteral("1"),
        QStringLiteral("80.00"),
        QStringLiteral("Subtotal"),
        QStringLiteral("105.00"),
        QStringLiteral("Discount"),
        QStringLiteral("-10.00"),
        QStringLiteral("Tax"),
        QStringLiteral("5.25"),
        QStringLiteral("TOTAL"),
        QStringLiteral("100.25"),
        QStringLiteral("Payment : "),
        QStringLiteral("UPI"),
        QStringLiteral("Note    : "),
        QStringLiteral("Less sugar"),
        QStringLiteral("Thank you for your business!"),
    };
    EXPECT_EQ(texts(page), expected);

    // Rules: under the vendor block, under the customer block, under the header row, under the
    // items, above TOTAL, under TOTAL.
    const std::vector<RuleRun> lines = rules(page);
    // Each rule spans the content, 68 mm ≈ 192.756 pt, starts at the left margin and is 1 pt high.
    ASSERT_EQ(lines.size(), 6u);
    for (const RuleRun& rule : lines) {
        EXPECT_NEAR(rule.x, kContentLeft, kEps);
        EXPECT_NEAR(rule.width, 192.7559, 1e-3);
        EXPECT_DOUBLE_EQ(rule.height, 1.0);
    }
    EXPECT_LT(lines[0].top, run(page, QStringLiteral("INVOICE")).top);
    // The spacer below a rule is measured from the rule's bottom, which is its top plus its 1 pt
    // height.
    EXPECT_NEAR(run(page, QStringLiteral("INVOICE")).top, lines[0].top + 1 + 3, kEps);
    EXPECT_NEAR(lines[2].top, bottomOf(run(page, QStringLiteral("Item"))), kEps);
    // The rule above TOTAL sits directly under Tax, and TOTAL starts right under that rule, with
    // no spacers between them. Only the rule under TOTAL is 4 pt further down.
    EXPECT_NEAR(lines[4].top, bottomOf(run(page, QStringLiteral("Tax"))), kEps);
    EXPECT_NEAR(run(page, QStringLiteral("TOTAL")).top, lines[4].top + 1, kEps);
    EXPECT_NEAR(lines[5].top, bottomOf(run(page, QStringLiteral("TOTAL"))) + 4, kEps);

    // The column starts at the top margin; spacers sit between the blocks exactly.
    EXPECT_NEAR(run(page, QStringLiteral("Green Leaf Cafe")).top, 2 * 72 / 25.4, kEps);
    EXPECT_NEAR(run(page, QStringLiteral("12 Market Road, Pune")).top,
                bottomOf(run(page, QStringLiteral("Green Leaf Cafe"))) + 2, kEps);
    EXPECT_NEAR(run(page, QStringLiteral("020 2612 3456")).top,
                bottomOf(run(page, QStringLiteral("12 Market Road, Pune"))) + 1, kEps);
    EXPECT_NEAR(lines[0].top, bottomOf(run(page, QStringLiteral("020 2612 3456"))) + 4, kEps);
    EXPECT_NEAR(run(page, QStringLiteral("Thank you for your business!")).top,
                bottomOf(run(page, QStringLiteral("Less sugar"))) + 6, kEps);
}

TEST(ReceiptLayout, StylesOfEachLine)
{
    const PageLayout page = ReceiptBuilder::layoutInvoice(sampleInvoice(), 80);
    // Sizes are 11.9, 9.35, 7.65 and 6.8 pt. Headings and TOTAL are bold, the price line is the
    // smallest, and a bold label carries a plain value.
    const std::pair<const char*, TextStyle> cases[] = {
        {"Green Leaf Cafe", {Face::courierBold, 11.9}},
        {"12 Market Road, Pune", {Face::courier, 7.65}},
        {"INVOICE", {Face::courierBold, 9.35}},
        {"INV-1001", {Face::courier, 7.65}},
        {"Date    : ", {Face::courierBold, 7.65}},
        {"04/03/2025 09:05", {Face::courier, 7.65}},
        {"Item", {Face::courierBold, 7.65}},
        {"Masala Chai", {Face::courier, 7.65}},
        {"  @12.50 each", {Face::courier, 6.8}},
        {"Subtotal", {Face::courier, 7.65}},
        {"105.00", {Face::courier, 7.65}},
        {"TOTAL", {Face::courierBold, 9.35}},
        {"100.25", {Face::courierBold, 9.35}},
        {"Thank you for your business!", {Face::courierBold, 7.65}},
    };
    for (const auto& [text, style] : cases) {
        EXPECT_EQ(run(page, QString::fromUtf8(text)).style, style) << text;
    }
}

TEST(ReceiptLayout, CentredAndRightAlignedText)
{
    const PageLayout page = ReceiptBuilder::layoutInvoice(sampleInvoice(), 80);
    // Centred runs have their middle at the content's middle, not the page's, because the left and
    // right margins differ.
    const double middle = (kContentLeft + contentRight(page)) / 2;
    for (const char* text : {"Green Leaf Cafe", "INVOICE", "INV-1001", "Thank you for your business!"}) {
        EXPECT_NEAR(centreOf(run(page, QString::fromUtf8(text))), middle, kEps) << text;
    }
    for (const char* text : {"Amount", "25.00", "105.00", "-10.00", "100.25"}) {
        const TextRun r = run(page, QString::fromUtf8(text));
        EXPECT_NEAR(r.x + r.width, contentRight(page), kEps) << text;
    }
    for (const char* text : {"Item", "Masala Chai", "Subtotal", "TOTAL", "  @12.50 each"}) {
        EXPECT_NEAR(run(page, QString::fromUtf8(text)).x, kContentLeft, kEps) << text;
    }
}

TEST(ReceiptLayout, TitleDependsOnTypeExactly)
{
    // Only the exact lowercase "order" selects the order title; any other case, and empty text,
    // give INVOICE.
    const std::pair<const char*, const char*> cases[] = {{"order", "ORDER RECEIPT"},
                                                         {"invoice", "INVOICE"},
                                                         {"Order", "INVOICE"},
                                                         {"", "INVOICE"},
                                                         {"ORDER", "INVOICE"}};
    for (const auto& [type, title] : cases) {
        InvoiceData invoice = sampleInvoice();
        invoice.type = QString::fromUtf8(type);
        // On 58 mm paper the vendor name, address and phone come first, so the title is the fourth
        // run.
        const QStringList lines = texts(ReceiptBuilder::layoutInvoice(invoice, 58));
        EXPECT_EQ(lines.at(3), QString::fromUtf8(title)) << type;
    }
}

TEST(ReceiptLayout, LabelsLineUpAndValuesStartAfterThem)
{
    const PageLayout page = ReceiptBuilder::layoutInvoice(sampleInvoice(), 80);
    // A character is 0.6 of the font size wide in these faces: 10 × 0.6 × 7.65 = 45.9 pt for each
    // ten-character label.
    const double labelWidth = 10 * 0.6 * 7.65; // "Date    : " in Courier-Bold 7.65
    for (const char* label : {"Date    : ", "Customer: ", "Phone   : ", "Payment : ", "Note    : "}) {
        const TextRun r = run(page, QString::fromUtf8(label));
        EXPECT_NEAR(r.x, kContentLeft, kEps) << label;
        EXPECT_NEAR(r.width, labelWidth, kEps) << label;
    }
    for (const char* value : {"04/03/2025 09:05", "Asha Verma", "+91 98450 12345", "UPI", "Less sugar"}) {
        EXPECT_NEAR(run(page, QString::fromUtf8(value)).x, kContentLeft + labelWidth, kEps) << value;
    }
}

TEST(ReceiptLayout, LongCustomerNameWrapsInItsCellWithTheLabelCentred)
{
    InvoiceData invoice = sampleInvoice();
    invoice.customerName = QStringLiteral("Sri Venkateswara Enterprises and Traders Private Limited");
    const PageLayout page = ReceiptBuilder::layoutInvoice(invoice, 58);
    // 58 mm: 130.39 pt of content minus the 45.9 pt label leaves 18 characters of 4.59 pt.
    const QStringList expected = {QStringLiteral("Sri Venkateswara"), QStringLiteral("Enterprises and"),
                                  QStringLiteral("Traders Private"), QStringLiteral("Limited")};
    // Each wrapped line starts at the value column and directly under the one before. The label's
    // middle matches the middle of the whole block.
    std::vector<TextRun> lines;
    for (const QString& text : expected) {
        lines.push_back(run(page, text));
        EXPECT_NEAR(lines.back().x, kContentLeft + 45.9, kEps) << qPrintable(text);
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].top, bottomOf(lines[i - 1]), kEps);
    }
    const TextRun label = run(page, QStringLiteral("Customer: "));
    EXPECT_NEAR(middleOf(label), (lines.front().top + bottomOf(lines.back())) / 2, kEps);
    // The next row starts below the whole value.
    EXPECT_NEAR(run(page, QStringLiteral("Phone   : ")).top, bottomOf(lines.back()), kEps);
}

// With no items, the rule under the header row and the rule under the items meet. The second
// starts 1 pt below the first, at its bottom, and Subtotal follows 2 pt later.
TEST(ReceiptLayout, ReceiptWithoutItemsHasTwoRulesTogether)
{
    InvoiceData invoice = sampleInvoice();
    invoice.items.clear();
    const PageLayout page = ReceiptBuilder::layoutInvoice(invoice, 80);
    const std::vector<RuleRun> lines = rules(page);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NEAR(lines[2].top, bottomOf(run(page, QStringLiteral("Item"))), kEps);
    EXPECT_NEAR(lines[3].top, lines[2].top + 1, kEps);
    EXPECT_NEAR(run(page, QStringLiteral("Subtotal")).top, lines[3].top + 1 + 2, kEps);
}

TEST(ReceiptLayout, ItemNamesCutAtTwentyUtf16Units)
{
    // A name longer than 20 UTF-16 units keeps 19 of them and ends in "."; 20 units fit as they
    // are. An empty name gives no name run, so the quantity "1" follows the header directly.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("ABCDEFGHIJKLMNOPQRST"), QStringLiteral("ABCDEFGHIJKLMNOPQRST")},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"), QStringLiteral("ABCDEFGHIJKLMNOPQRS.")},
        {QStringLiteral("Paneer Butter Masala Large"), QStringLiteral("Paneer Butter Masal.")},
        {QString(), QString()},
    };
    for (const auto& [name, printed] : cases) {
        InvoiceData invoice = sampleInvoice();
        invoice.items = {InvoiceItem{name, 1, 10, 10}};
        const QStringList lines = texts(ReceiptBuilder::layoutInvoice(invoice, 80));
        const qsizetype header = lines.indexOf(QStringLiteral("Amount"));
        if (printed.isEmpty()) {
            EXPECT_EQ(lines.at(header + 1), QStringLiteral("1"));
        } else {
            EXPECT_EQ(lines.at(header + 1), printed) << qPrintable(name);
        }
    }
}

TEST(ReceiptLayout, TwentyCharacterNameWrapsOnNarrowPaper)
{
    InvoiceData invoice = sampleInvoice();
    invoice.items = {InvoiceItem{QStringLiteral("Chicken Tikka Masala"), 1, 10, 10}};
    // 58 mm: (130.39 - 8 - 4.59) × 6 / 9 leaves 17 characters for the name.
    const QStringList lines = texts(ReceiptBuilder::layoutInvoice(invoice, 58));
    // 17 characters fit. The 20-character name is short enough not to be cut, so it wraps at its
    // blank into 13 and 6 characters, followed by the quantity and amount runs.
    const qsizetype header = lines.indexOf(QStringLiteral("Amount"));
    EXPECT_EQ(lines.mid(header + 1, 4), (QStringList{QStringLiteral("Chicken Tikka"), QStringLiteral("Masala"),
                                                     QStringLiteral("1"), QStringLiteral("10.00")}));
}

TEST(ReceiptLayout, PriceLineOnlyAboveQuantityOne)
{
    struct Case {
        double quantity;
        const char* printed;
        bool priceLine;
    };
    // The price line comes three runs after the name, after quantity and amount. It appears for
    // quantities above 1, 1.5 included, and not for 1 or below.
    const Case cases[] = {{2, "2", true}, {1.5, "1.50", true}, {1, "1", false}, {0.5, "0.50", false}, {0, "0", false}};
    for (const Case& c : cases) {
        InvoiceData invoice = sampleInvoice();
        invoice.items = {InvoiceItem{QStringLiteral("Tea"), c.quantity, 12.5, 25}};
        const QStringList lines = texts(ReceiptBuilder::layoutInvoice(invoice, 80));
        const qsizetype name = lines.indexOf(QStringLiteral("Tea"));
        EXPECT_EQ(lines.at(name + 1), QString::fromUtf8(c.printed));
        EXPECT_EQ(lines.at(name + 3) == QStringLiteral("  @12.50 each"), c.priceLine) << c.quantity;
    }
}

TEST(ReceiptLayout, ItemRowSharesWhatTheQuantityLeavesSixToThree)
{
    InvoiceData invoice = sampleInvoice();
    invoice.items = {InvoiceItem{QStringLiteral("A"), 12, 1, 12345.0}};
    const PageLayout page = ReceiptBuilder::layoutInvoice(invoice, 80);
    // On 80 mm paper the content is 192.756 pt and the quantity cell is 2 × 4.59 = 9.18 pt for
    // "12". With 8 pt of gaps that leaves 175.576 pt, split six parts to the name and three to the
    // amount. The quantity starts 4 pt past the name's 117.05 pt.
    const double width = contentRight(page) - kContentLeft;
    const double qty = 2 * 0.6 * 7.65;
    const double rest = width - 8 - qty;
    const TextRun quantity = run(page, QStringLiteral("12"));
    EXPECT_NEAR(quantity.x, kContentLeft + rest * 6 / 9 + 4, kEps);
    // The header's "Qty" is wider, so its cell starts further left.
    EXPECT_NEAR(run(page, QStringLiteral("Qty")).x, kContentLeft + (width - 8 - 3 * 4.59) * 6 / 9 + 4, kEps);
    // The amount is right-aligned: 8 characters × 4.59 pt end at the content's right edge.
    EXPECT_NEAR(run(page, QStringLiteral("12345.00")).x, contentRight(page) - 8 * 0.6 * 7.65, kEps);
}

// The amount cell holds 12 characters; a 14-character amount stays whole, the amount column
// takes its width and the name the rest.
TEST(ReceiptLayout, AnAmountWiderThanItsShareWidensTheColumn)
{
    InvoiceData invoice = sampleInvoice();
    invoice.items = {InvoiceItem{QStringLiteral("A"), 12, 1, 12345678901.0}, InvoiceItem{QStringLiteral("B"), 1, 1, 5}};
    // The amount's share is 175.576 × 3 / 9 = 58.5 pt. The 14-character amount needs 14 × 4.59 =
    // 64.26 pt, so the column widens to that width and the name keeps the rest.
    const PageLayout page = ReceiptBuilder::layoutInvoice(invoice, 80);
    const double width = contentRight(page) - kContentLeft;
    const double amount = 14 * 0.6 * 7.65;
    EXPECT_NEAR(run(page, QStringLiteral("12345678901.00")).x, contentRight(page) - amount, kEps);
    EXPECT_NEAR(run(page, QStringLiteral("12")).x, kContentLeft + (width - 8 - 2 * 0.6 * 7.65 - amount) + 4, kEps);
    // The other rows' amounts line up at the same right edge, in the same column.
    EXPECT_NEAR(run(page, QStringLiteral("5.00")).x, contentRight(page) - 4 * 0.6 * 7.65, kEps);
    // Quantities are right-aligned in their cell, so "1" starts one character width to the right
    // of "12".
    EXPECT_NEAR(run(page, QStringLiteral("1")).x, run(page, QStringLiteral("12")).x + 0.6 * 7.65, kEps);
}

TEST(ReceiptLayout, DiscountAndTaxRowsOnlyWhenPositive)
{
    struct Case {
        double discount;
        double tax;
        bool discountRow;
        bool taxRow;
    };
    // Rows appear only for values above zero, and negative values are hidden like zero. Subtotal
    // prints in every case.
    const Case cases[] = {{0, 0, false, false},
                          {5, 0, true, false},
                          {0, 3, false, true},
                          {-1, -2, false, false},
                          {0.01, 0.01, true, true}};
    for (const Case& c : cases) {
        InvoiceData invoice = sampleInvoice();
        invoice.discount = c.discount;
        invoice.tax = c.tax;
        const QStringList lines = texts(ReceiptBuilder::layoutInvoice(invoice, 80));
        EXPECT_EQ(lines.contains(QStringLiteral("Discount")), c.discountRow) << c.discount;
        EXPECT_EQ(lines.contains(QStringLiteral("Tax")), c.taxRow) << c.tax;
        EXPECT_TRUE(lines.contains(QStringLiteral("Subtotal")));
    }
}

TEST(ReceiptLayout, OptionalLinesLeftOutWithTheirSpacers)
{
    // An empty QString and nullopt both leave a line out together with its spacer. Without address
    // and phone the title is the second run and the first rule is 4 pt under the name. Without a
    // note, the closing line is 6 pt under the payment value.
    InvoiceData invoice = sampleInvoice();
    invoice.vendorAddress = QString();
    invoice.vendorPhone = std::nullopt;
    invoice.customerPhone = QString();
    invoice.notes = std::nullopt;
    const PageLayout page = ReceiptBuilder::layoutInvoice(invoice, 80);
    const QStringList lines = texts(page);
    EXPECT_FALSE(lines.contains(QStringLiteral("Phone   : ")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Note    : ")));
    EXPECT_EQ(lines.at(1), QStringLiteral("INVOICE"));
    EXPECT_NEAR(rules(page).front().top, bottomOf(run(page, QStringLiteral("Green Leaf Cafe"))) + 4, kEps);
    EXPECT_NEAR(run(page, QStringLiteral("Thank you for your business!")).top,
                bottomOf(run(page, QStringLiteral("UPI"))) + 6, kEps);
}

TEST(ReceiptLayout, EmptyDateLeavesAnEmptyValue)
{
    InvoiceData invoice = sampleInvoice();
    invoice.date = QString();
    const PageLayout page = ReceiptBuilder::layoutInvoice(invoice, 80);
    const QStringList lines = texts(page);
    // The Date label is kept, and the next text run after it is already the Customer label.
    EXPECT_EQ(lines.at(lines.indexOf(QStringLiteral("Date    : ")) + 1), QStringLiteral("Customer: "));
}

TEST(ReceiptLayout, PaperWidthChangesOnlyWidths)
{
    const PageLayout narrow = ReceiptBuilder::layoutInvoice(sampleInvoice(), 58);
    const PageLayout wide = ReceiptBuilder::layoutInvoice(sampleInvoice(), 80);
    // These are 58 mm and 80 mm in points. The page is 600 mm high on both, and the rules span 46
    // mm and 68 mm of content.
    EXPECT_NEAR(narrow.width, 164.409, 1e-3);
    EXPECT_NEAR(wide.width, 226.772, 1e-3);
    EXPECT_NEAR(narrow.height, 1700.787, 1e-3);
    EXPECT_NEAR(wide.height, 1700.787, 1e-3);
    EXPECT_NEAR(rules(narrow).front().width, 130.394, 1e-3);
    EXPECT_NEAR(rules(wide).front().width, 192.756, 1e-3);
    // Nothing wraps in the sample on either paper, so every line has the same style and height.
    const std::vector<TextRun> a = textRuns(narrow);
    const std::vector<TextRun> b = textRuns(wide);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].style, b[i].style);
        EXPECT_NEAR(a[i].top, b[i].top, kEps);
    }
}

// Text the standard fonts cannot encode keeps its characters and is measured as drawn: it is
// centred by its measured width, and text the standard fonts encode still counts characters.
TEST(ReceiptLayout, TextInOtherScriptsKeepsItsCharacters)
{
    InvoiceData invoice = sampleInvoice();
    invoice.vendorName = QString::fromUtf8("Café 東京");
    invoice.items = {InvoiceItem{QString::fromUtf8("Tea ☕"), 1, 1, 1}};
    const PageLayout page = ReceiptBuilder::layoutInvoice(invoice, 80);
    // Text outside code page 1252 is marked shaped and measured rather than counted in characters.
    // It is still centred on the content's middle, 192.756 / 2 past the left margin. INVOICE is
    // counted: 7 × 9.35 × 0.6.
    const TextRun heading = run(page, QString::fromUtf8("Café 東京"));
    EXPECT_TRUE(heading.shaped);
    EXPECT_GT(heading.width, 0);
    EXPECT_NEAR(heading.x + heading.width / 2, kContentLeft + 192.756 / 2, 1e-3);
    EXPECT_TRUE(run(page, QString::fromUtf8("Tea ☕")).shaped);
    EXPECT_FALSE(run(page, QStringLiteral("INVOICE")).shaped);
    EXPECT_NEAR(run(page, QStringLiteral("INVOICE")).width, 7 * 9.35 * 0.6, kEps);
}

// Long names in other scripts wrap by measured width, inside their cell, breaking at blanks
// and never inside a cluster.
TEST(ReceiptLayout, OtherScriptsWrapByMeasuredWidth)
{
    const char* const names[] = {"राम कुमार शर्मा वर्मा", "Παπαδόπουλος Σπυρίδων", "محمد عبد الله الأحمد"};
    for (const char* name : names) {
        InvoiceData invoice = sampleInvoice();
        invoice.customerName = QString::fromUtf8(name);
        const PageLayout page = ReceiptBuilder::layoutInvoice(invoice, 58);
        // The value column starts where the label ends. Each shaped run must fit between that
        // point and the right edge of the 58 mm content, 130.394 pt past the left margin.
        const double valueLeft =
            run(page, QStringLiteral("Customer: ")).x + run(page, QStringLiteral("Customer: ")).width;
        QString printed;
        for (const TextRun& r : textRuns(page)) {
            if (r.shaped) {
                EXPECT_GE(r.x, valueLeft - kEps) << name;
                EXPECT_LE(r.x + r.width, kContentLeft + 130.394 + kEps) << name;
                // Joined with single blanks, the runs rebuild the name, which shows the breaks
                // fell at blanks and no character was dropped or repeated.
                printed += (printed.isEmpty() ? QString() : QStringLiteral(" ")) + r.text;
            }
        }
        EXPECT_EQ(printed, QString::fromUtf8(name)) << name;
    }
}

// Every generated item has quantity 2, so each one takes its row plus a price line.
InvoiceData invoiceWithItems(int count)
{
    InvoiceData invoice = sampleInvoice();
    invoice.items.clear();
    for (int i = 0; i < count; ++i) {
        invoice.items.append(InvoiceItem{QStringLiteral("Item %1").arg(i), 2, 1, 2});
    }
    return invoice;
}

// A receipt taller than 600 mm is never cut: the page grows to hold it and its bottom margin.
TEST(ReceiptLayout, ContentTallerThanThePageGrowsThePage)
{
    // Both 250 and 600 items overflow 600 mm (1700.787 pt) on 58 mm paper. The page then ends 2 mm
    // below the content, and a single copy of the last item's name shows nothing was lost or
    // repeated.
    for (const int items : {250, 600}) {
        const PageLayout page = ReceiptBuilder::layoutInvoice(invoiceWithItems(items), 58);
        EXPECT_GT(page.height, 1700.787) << items;
        EXPECT_NEAR(page.height, page.contentBottom + mmToPoints(2), 1e-9) << items;
        EXPECT_TRUE(texts(page).contains(QStringLiteral("TOTAL"))) << items;
        EXPECT_EQ(texts(page).last(), QStringLiteral("Thank you for your business!")) << items;
        EXPECT_EQ(texts(page).count(QStringLiteral("Item %1").arg(items - 1)), 1) << items;
    }
}

// Past what a PDF page can hold (200 inches) the receipt cannot print: an error names its length.
TEST(ReceiptLayout, ReceiptLongerThanAPageCanHoldIsAnError)
{
    // 200 inches is 5080 mm. 800 items on 80 mm paper fit within it and 1500 do not; the
    // AppException's text names the length.
    EXPECT_NO_THROW(ReceiptBuilder::layoutInvoice(invoiceWithItems(800), 80));
    try {
        ReceiptBuilder::layoutInvoice(invoiceWithItems(1500), 80);
        FAIL() << "a receipt of 1500 lines laid out";
    } catch (const AppException& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral(" mm long, longer than the 5080 mm a page can hold")))
            << qPrintable(e.text());
    }
}

TEST(ReceiptLayout, TestPageWithNameFallback)
{
    // The shop name is trimmed, and a blank or whitespace-only name falls back to "Korvel Print".
    const std::pair<const char*, const char*> cases[] = {{"Green Leaf Cafe", "Green Leaf Cafe"},
                                                         {"  Corner Shop \t", "Corner Shop"},
                                                         {"", "Korvel Print"},
                                                         {" \n ", "Korvel Print"}};
    for (const auto& [given, name] : cases) {
        const PageLayout page = ReceiptBuilder::layoutTestPage(QString::fromUtf8(given), 80);
        const QStringList expected = {QString::fromUtf8(name),
                                      QStringLiteral("Welcome to ") + QString::fromUtf8(name),
                                      QStringLiteral("*** TEST PRINT ***"),
                                      QStringLiteral("This is a test print from"),
                                      QStringLiteral("the Korvel Print."),
                                      QStringLiteral("Printer is working correctly!")};
        EXPECT_EQ(texts(page), expected) << given;
    }
    const PageLayout page = ReceiptBuilder::layoutTestPage(QStringLiteral("Shop"), 58);
    EXPECT_EQ(run(page, QStringLiteral("Shop")).style, style::heading);
    EXPECT_EQ(run(page, QStringLiteral("Welcome to Shop")).style, style::welcome);
    EXPECT_EQ(run(page, QStringLiteral("*** TEST PRINT ***")).style, style::title);
    const std::vector<RuleRun> lines = rules(page);
    // The first rule is 4 pt under the name, and the welcome line is 4 pt under that rule. The
    // last rule is 6 pt under the final text, and the content ends at that rule's bottom.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[0].top, bottomOf(run(page, QStringLiteral("Shop"))) + 4, kEps);
    EXPECT_NEAR(run(page, QStringLiteral("Welcome to Shop")).top, lines[0].top + 1 + 4, kEps);
    // 29 characters are wider than 58 mm paper's 28: the last line wraps there.
    EXPECT_EQ(texts(page).mid(5), (QStringList{QStringLiteral("Printer is working"), QStringLiteral("correctly!")}));
    EXPECT_NEAR(lines[2].top, bottomOf(run(page, QStringLiteral("correctly!"))) + 6, kEps);
    EXPECT_NEAR(page.contentBottom, lines[2].top + 1, kEps);
}

TEST(ReceiptLayout, PaperTooNarrowForTheMarginsIsAnError)
{
    // 0 mm paper leaves no content at all. 12 mm is exactly the 4 mm plus 8 mm margins, leaving a
    // content width of zero. Both calls throw.
    EXPECT_THROW(ReceiptBuilder::layoutInvoice(sampleInvoice(), 0), std::exception);
    EXPECT_THROW(ReceiptBuilder::buildTestPdf(QString(), 12), std::exception);
}

} // namespace
} // namespace korvel::receipt

namespace korvel::receipt {
namespace {

using test::run;
using test::sampleInvoice;
using test::textRuns;
using test::texts;

// The head's page: as wide as its dots, the content as wide as on the paper, the margins what
// is left, one part left to two right.
TEST(ReceiptHead, TheMarginsGiveWayAndTheContentKeepsItsWidth)
{
    struct Case {
        const char* name;
        int paper, dots, dpi;
        double content; // points
        double left;
    };
    const double mm = 72 / 25.4;
    // 384 dots at 203 dpi make 384 × 72 / 203 = 136.197 pt. The content keeps 46 mm = 130.394 pt,
    // and the 5.803 pt left over is split 1.934 pt left and 3.869 pt right. A head narrower than
    // the content makes the content the head's width with a left margin of zero; a wider head
    // keeps the paper's 4 mm left margin.
    const std::vector<Case> cases = {
        {"58 mm paper, 384 dots at 203 dpi", 58, 384, 203, 46 * mm, (384 * 72.0 / 203 - 46 * mm) / 3},
        {"80 mm paper, 576 dots at 203 dpi", 80, 576, 203, 68 * mm, (576 * 72.0 / 203 - 68 * mm) / 3},
        {"80 mm paper, 512 dots at 180 dpi", 80, 512, 180, 68 * mm, (512 * 72.0 / 180 - 68 * mm) / 3},
        {"a head narrower than the content", 58, 300, 203, 300 * 72.0 / 203, 0},
        {"a head as wide as the paper keeps the paper's margins", 80, 640, 203, 68 * mm, 4 * mm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageFrame frame = PageFrame::forHead(c.paper, c.dots, c.dpi);
        EXPECT_NEAR(frame.width, c.dots * 72.0 / c.dpi, 1e-9);
        EXPECT_NEAR(frame.contentWidth(), c.content, 1e-6);
        EXPECT_NEAR(frame.marginLeft, c.left, 1e-6);
        // The right margin gets whatever the content and the left margin leave, and must never be
        // negative.
        EXPECT_GE(frame.marginRight, 0);
    }
    // The same receipt wraps the same on the paper and on its head.
    const PageLayout paper = ReceiptBuilder::layoutInvoice(sampleInvoice(), 58);
    const PageLayout head = ReceiptBuilder::layoutInvoice(sampleInvoice(), PageFrame::forHead(58, 384, 203));
    EXPECT_EQ(texts(paper), texts(head));
    EXPECT_NEAR(paper.contentBottom, head.contentBottom, 1e-9);
    for (const TextRun& r : textRuns(head)) {
        EXPECT_LE(r.x + r.width, head.width + 1e-6) << r.text.toStdString();
        EXPECT_GE(r.x, 0);
    }
}

// Amounts of any length stay whole; the label beside them wraps between words but keeps room.
TEST(ReceiptHead, AmountsNeverBreakAndLabelsNeverVanish)
{
    InvoiceData invoice = sampleInvoice();
    invoice.items = {InvoiceItem{QStringLiteral("Wedding cake"), 1, 1250000, 1250000},
                     InvoiceItem{QStringLiteral("Tea"), 1, 12, 12}};
    invoice.subtotal = 1250012;
    // A total of 1.5e21 prints as 25 characters, too long to share a row with TOTAL at 58 mm.
    invoice.total = 1.5e21;
    invoice.tax = 0;
    invoice.discount = 0;
    // The same checks hold for the paper frame and for the head frame.
    for (const PageFrame& frame : {PageFrame::forPaper(58), PageFrame::forHead(58, 384, 203)}) {
        SCOPED_TRACE(frame.width);
        const PageLayout page = ReceiptBuilder::layoutInvoice(invoice, frame);
        const QStringList lines = texts(page);
        for (const char* whole : {"1250000.00", "1250012.00", "1500000000000000000000.00", "TOTAL", "Subtotal"}) {
            EXPECT_TRUE(lines.contains(QString::fromLatin1(whole))) << whole << " not on one line";
        }
        // The item's amount is beside its name, right-aligned with the column's other amount.
        const TextRun big = run(page, QStringLiteral("1250000.00"));
        const TextRun small = run(page, QStringLiteral("12.00"));
        EXPECT_NEAR(big.x + big.width, small.x + small.width, 1e-6);
        EXPECT_NEAR(big.top, run(page, QStringLiteral("Wedding cake")).top, 1e-6);
        // The total too long for a row goes below its label, within the content, right-aligned.
        const TextRun total = run(page, QStringLiteral("1500000000000000000000.00"));
        const TextRun label = run(page, QStringLiteral("TOTAL"));
        EXPECT_GT(total.top, label.top);
        EXPECT_LE(total.x + total.width, frame.marginLeft + frame.contentWidth() + 1e-6);
        EXPECT_GE(total.x, frame.marginLeft - 1e-6);
        // The total may be set smaller than TOTAL's 9.35 pt but not larger.
        EXPECT_LE(total.style.size, 9.35);
    }
}

} // namespace
} // namespace korvel::receipt
