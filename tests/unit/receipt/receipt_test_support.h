// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/invoice_data.h"
#include "app/utils/layout_tree.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace korvel::receipt::test {

// The figures agree with each other: the item totals 25 + 80 give the subtotal of 105, and 105 +
// 5.25 tax − 10 discount gives the total of 100.25.
inline InvoiceData sampleInvoice()
{
    InvoiceData invoice;
    invoice.number = QStringLiteral("INV-1001");
    invoice.customerName = QStringLiteral("Asha Verma");
    invoice.customerPhone = QStringLiteral("+91 98450 12345");
    invoice.date = QStringLiteral("2025-03-04T09:05:00");
    invoice.vendorName = QStringLiteral("Green Leaf Cafe");
    invoice.vendorAddress = QStringLiteral("12 Market Road, Pune");
    invoice.vendorPhone = QStringLiteral("020 2612 3456");
    // In each item the last number is the product of the two before it (2 × 12.5 = 25, 1 × 80 =
    // 80).
    invoice.items = {
        InvoiceItem{QStringLiteral("Masala Chai"), 2, 12.5, 25},
        InvoiceItem{QStringLiteral("Veg Sandwich"), 1, 80, 80},
    };
    invoice.subtotal = 105;
    invoice.tax = 5.25;
    invoice.discount = 10;
    invoice.total = 100.25;
    invoice.paymentMethod = QStringLiteral("UPI");
    invoice.notes = QStringLiteral("Less sugar");
    invoice.type = QStringLiteral("invoice");
    return invoice;
}

// Keeps only the blocks that hold a TextRun, copied in layout order. Rules and any other block
// kinds are skipped.
inline std::vector<TextRun> textRuns(const PageLayout& page)
{
    std::vector<TextRun> runs;
    for (const PlacedBlock& block : page.blocks) {
        if (const auto* run = std::get_if<TextRun>(&block)) {
            runs.push_back(*run);
        }
    }
    return runs;
}

// Works the same way as textRuns, but for RuleRun blocks, so a test can check separator lines
// apart from text.
inline std::vector<RuleRun> rules(const PageLayout& page)
{
    std::vector<RuleRun> out;
    for (const PlacedBlock& block : page.blocks) {
        if (const auto* rule = std::get_if<RuleRun>(&block)) {
            out.push_back(*rule);
        }
    }
    return out;
}

// Collects just the strings of the text runs, in layout order, so a whole page can be compared
// with one list.
inline QStringList texts(const PageLayout& page)
{
    QStringList out;
    for (const TextRun& run : textRuns(page)) {
        out.append(run.text);
    }
    return out;
}

// The first run with exactly this text; a default run (empty text) when there is none.
inline TextRun run(const PageLayout& page, const QString& text)
{
    for (const TextRun& r : textRuns(page)) {
        if (r.text == text) {
            return r;
        }
    }
    // An empty-text run here cannot be told apart from a real run whose text is empty.
    return {};
}

} // namespace korvel::receipt::test
