// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils/receipt_builder.h"

#include "app/base/app_exception.h"
#include "app/utils/column_layout.h"
#include "app/utils/date_format.h"
#include "app/utils/number_format.h"
#include "app/utils/pdf_writer.h"

#include <algorithm>
#include <cmath>

namespace korvel {

using namespace receipt;

namespace {

// A name longer than this is cut to 19 characters plus '.'. For example, a 25-character name
// prints as 20.
constexpr qsizetype kNameLimit = 20;
constexpr double kItemGap = 4;

// An absent value and an empty one are treated alike, so the optional line and its spacer are both
// skipped.
bool nonEmpty(const std::optional<QString>& text)
{
    return text.has_value() && !text->isEmpty();
}

void addText(Column& column, QString text, TextStyle style, Align align = Align::left)
{
    column.emplace_back(TextNode{std::move(text), style, align});
}

void addSpacer(Column& column, double height)
{
    column.emplace_back(SpacerNode{height});
}
void addRule(Column& column)
{
    column.emplace_back(RuleNode{});
}

// Name flex 6, gap, quantity at its natural width, gap, amount flex 3. The amount column is at
// least as wide as its widest figure, so no amount breaks and the column's figures line up.
RowNode itemRow(TextNode name, TextNode quantity, TextNode amount, double amountColumn)
{
    return RowNode{{RowCell::flexible(6, std::move(name)), RowCell::gap(kItemGap),
                    RowCell::natural(std::move(quantity)), RowCell::gap(kItemGap),
                    RowCell::figure(RowCell::flexible(3, std::move(amount)), amountColumn)}};
}

// Takes the widest of the bold "Amount" header and each formatted item total. Every item row, the
// header included, gets this width, so the figures line up.
double amountColumnWidth(const InvoiceData& invoice)
{
    double widest = naturalWidth(TextNode{QStringLiteral("Amount"), style::bodyBold, Align::right});
    for (const InvoiceItem& item : invoice.items) {
        widest = std::max(widest, naturalWidth(TextNode{formatAmount(item.total), style::body, Align::right}));
    }
    return widest;
}

// The limit counts UTF-16 code units, not graphemes.
QString itemName(const QString& name)
{
    return name.size() > kNameLimit ? name.left(kNameLimit - 1) + QLatin1Char('.') : name;
}

} // namespace

// For example, 80 mm gives about 226.8 points and 58 mm about 164.4.
double ReceiptBuilder::pageWidthPoints(int paperWidthMm)
{
    return mmToPoints(paperWidthMm);
}

QString ReceiptBuilder::fmtDate_(const QString& text)
{
    return formatReceiptDate(text);
}

// The label keeps its natural width with ": " appended, and the value takes the rest of the row.
// Callers pad labels to 8 characters, so each label cell is 10 Courier characters (45.9 points at
// 7.65) and the values line up.
RowNode ReceiptBuilder::row2_(const QString& label, const QString& value, TextStyle bold, TextStyle regular)
{
    return RowNode{{RowCell::natural(TextNode{label + QStringLiteral(": "), bold, Align::left}),
                    RowCell::flexible(1, TextNode{value, regular, Align::left})}};
}

// The label fills the row and the value keeps its natural width, right-aligned in a figure cell.
RowNode ReceiptBuilder::totalRow_(const QString& label, const QString& value, Face font, double fontSize)
{
    const TextStyle style{font, fontSize};
    return RowNode{{RowCell::flexible(1, TextNode{label, style, Align::left}),
                    RowCell::figure(RowCell::natural(TextNode{value, style, Align::right}))}};
}

// Nodes are added in printed order, top to bottom. Each rule is set off by spacers above and below
// it.
Column ReceiptBuilder::buildInvoiceContent_(const InvoiceData& invoice)
{
    Column c;
    addText(c, invoice.vendorName, style::heading, Align::center);
    if (nonEmpty(invoice.vendorAddress)) {
        addSpacer(c, 2);
        addText(c, *invoice.vendorAddress, style::body, Align::center);
    }
    if (nonEmpty(invoice.vendorPhone)) {
        addSpacer(c, 1);
        addText(c, *invoice.vendorPhone, style::body, Align::center);
    }
    addSpacer(c, 4);
    addRule(c);
    addSpacer(c, 3);
    // Only the type "order" gets the order title; any other type prints as an invoice.
    addText(c, invoice.type == QLatin1String("order") ? QStringLiteral("ORDER RECEIPT") : QStringLiteral("INVOICE"),
            style::title, Align::center);
    addText(c, invoice.number, style::body, Align::center);
    addSpacer(c, 4);
    c.emplace_back(row2_(QStringLiteral("Date    "), fmtDate_(invoice.date), style::bodyBold, style::body));
    c.emplace_back(row2_(QStringLiteral("Customer"), invoice.customerName, style::bodyBold, style::body));
    if (nonEmpty(invoice.customerPhone)) {
        c.emplace_back(row2_(QStringLiteral("Phone   "), *invoice.customerPhone, style::bodyBold, style::body));
    }
    addSpacer(c, 4);
    addRule(c);
    addSpacer(c, 2);
    const double amountColumn = amountColumnWidth(invoice);
    c.emplace_back(itemRow(TextNode{QStringLiteral("Item"), style::bodyBold, Align::left},
                           TextNode{QStringLiteral("Qty"), style::bodyBold, Align::center},
                           TextNode{QStringLiteral("Amount"), style::bodyBold, Align::right}, amountColumn));
    addRule(c);
    for (const InvoiceItem& item : invoice.items) {
        c.emplace_back(itemRow(TextNode{itemName(item.name), style::body, Align::left},
                               TextNode{formatQuantity(item.quantity), style::body, Align::center},
                               TextNode{formatAmount(item.total), style::body, Align::right}, amountColumn));
        // The per-unit price line is added only for quantities above 1.
        if (item.quantity > 1) {
            addText(c, QStringLiteral("  @") + formatAmount(item.price) + QStringLiteral(" each"), style::small);
        }
    }
    addRule(c);
    addSpacer(c, 2);
    c.emplace_back(totalRow_(QStringLiteral("Subtotal"), formatAmount(invoice.subtotal), Face::courier));
    // Discount and tax rows appear only when they are positive. The discount is shown with a
    // leading '-'.
    if (invoice.discount > 0) {
        c.emplace_back(
            totalRow_(QStringLiteral("Discount"), QLatin1Char('-') + formatAmount(invoice.discount), Face::courier));
    }
    if (invoice.tax > 0) {
        c.emplace_back(totalRow_(QStringLiteral("Tax"), formatAmount(invoice.tax), Face::courier));
    }
    addRule(c);
    // The total uses the title's bold size, larger than the 7.65 default of the other total rows.
    c.emplace_back(totalRow_(QStringLiteral("TOTAL"), formatAmount(invoice.total), Face::courierBold, 9.35));
    addSpacer(c, 4);
    addRule(c);
    addSpacer(c, 2);
    c.emplace_back(row2_(QStringLiteral("Payment "), invoice.paymentMethod, style::bodyBold, style::body));
    if (nonEmpty(invoice.notes)) {
        c.emplace_back(row2_(QStringLiteral("Note    "), *invoice.notes, style::bodyBold, style::body));
    }
    addSpacer(c, 6);
    addText(c, QStringLiteral("Thank you for your business!"), style::bodyBold, Align::center);
    return c;
}

// The test page uses the same styles and rules as the invoice, so it shows how a real receipt lays
// out on this paper.
Column ReceiptBuilder::buildTestContent_(const QString& name)
{
    Column c;
    addText(c, name, style::heading, Align::center);
    addSpacer(c, 4);
    addRule(c);
    addSpacer(c, 4);
    addText(c, QStringLiteral("Welcome to ") + name, style::welcome, Align::center);
    addSpacer(c, 6);
    addRule(c);
    addSpacer(c, 6);
    addText(c, QStringLiteral("*** TEST PRINT ***"), style::title, Align::center);
    addSpacer(c, 4);
    addText(c, QStringLiteral("This is a test print from"), style::body, Align::center);
    addText(c, QStringLiteral("the Korvel Print."), style::body, Align::center);
    addSpacer(c, 2);
    addText(c, QStringLiteral("Printer is working correctly!"), style::body, Align::center);
    addSpacer(c, 6);
    addRule(c);
    return c;
}

namespace {

// Rejects a page taller than the maximum after layout. For example, 15000 points report as 5292
// mm, against a limit of 5080 mm.
PageLayout checkedLength(PageLayout page)
{
    if (page.height > kMaxPageHeight) {
        throw AppException(QStringLiteral("The receipt is %1 mm long, longer than the %2 mm a page can hold")
                               .arg(std::lround(page.height / kPointsPerMm))
                               .arg(std::lround(kMaxPageHeight / kPointsPerMm)));
    }
    return page;
}

} // namespace

// The paper overloads lay out on the paper's own page. forPaper throws for paper no wider than its
// margins.
PageLayout ReceiptBuilder::layoutInvoice(const InvoiceData& invoice, int paperWidthMm)
{
    return layoutInvoice(invoice, PageFrame::forPaper(paperWidthMm));
}

PageLayout ReceiptBuilder::layoutTestPage(const QString& displayName, int paperWidthMm)
{
    return layoutTestPage(displayName, PageFrame::forPaper(paperWidthMm));
}

PageLayout ReceiptBuilder::layoutInvoice(const InvoiceData& invoice, const PageFrame& frame)
{
    return checkedLength(layoutPage(buildInvoiceContent_(invoice), frame));
}

PageLayout ReceiptBuilder::layoutTestPage(const QString& displayName, const PageFrame& frame)
{
    // A blank or all-space display name falls back to the default name.
    const QString trimmed = displayName.trimmed();
    const QString name = trimmed.isEmpty() ? QStringLiteral("Korvel Print") : trimmed;
    return checkedLength(layoutPage(buildTestContent_(name), frame));
}

// Lays the receipt out on the paper's page, then writes it. Both steps can throw AppException.
QByteArray ReceiptBuilder::buildPdf(const InvoiceData& invoice, int paperWidthMm)
{
    return writePdf(layoutInvoice(invoice, paperWidthMm));
}

QByteArray ReceiptBuilder::buildTestPdf(const QString& displayName, int paperWidthMm)
{
    return writePdf(layoutTestPage(displayName, paperWidthMm));
}

} // namespace korvel
