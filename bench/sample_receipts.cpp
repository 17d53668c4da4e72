/*
 * Builds the fixed invoice the benchmarks print: vendor, customer, payment method and a note stay
 * the same, while the number of item lines is chosen by the caller. The lines cycle through eight
 * names, and subtotal, tax and total are worked out from those lines, so the figures agree for any
 * count.
 */
#include "bench/sample_receipts.h"

#include <cmath>

namespace korvel::bench {

InvoiceData sampleInvoice(int items)
{
    static const char* const kNames[] = {"Masala Chai",         "Filter Coffee",    "Veg Sandwich",
                                         "Paneer Butter Masala Large", "Butter Naan", "Gulab Jamun (2 pcs)",
                                         "Mineral Water 1L",    "Cold Coffee with Ice Cream"};
    InvoiceData invoice;
    invoice.number = QStringLiteral("INV-2025-0042");
    invoice.customerName = QStringLiteral("Rahul Deshpande");
    invoice.customerPhone = QStringLiteral("+91 99220 45678");
    invoice.date = QStringLiteral("2025-03-04T10:30:00+05:30");
    invoice.vendorName = QStringLiteral("Green Leaf Cafe");
    invoice.vendorAddress = QStringLiteral("Shop 4, 12 Market Road, Shivaji Nagar, Pune 411005");
    invoice.vendorPhone = QStringLiteral("020 2612 3456");
    double subtotal = 0;
    for (int i = 0; i < items; ++i) {
        // i % 3 is tested first, so i = 0, 3, 6 give 2, i = 1 and 11 give 1.5, and the rest give
        // 1. The price runs from 20 to 72.5 in steps of 7.5, repeating every eight lines.
        const double quantity = i % 3 == 0 ? 2 : (i % 5 == 1 ? 1.5 : 1);
        const double price = 20 + 7.5 * (i % 8);
        invoice.items.append(InvoiceItem{QString::fromUtf8(kNames[i % 8]), quantity, price, quantity * price});
        subtotal += quantity * price;
    }
    invoice.subtotal = subtotal;
    invoice.discount = 10;
    // Tax is 5 % rounded to whole cents. With two items the lines are 2 × 20 = 40 and 1.5 × 27.5 =
    // 41.25, so the subtotal is 81.25. That gives 406.25 hundredths, rounded to 406, so the tax is
    // 4.06 and the total is 81.25 − 10 + 4.06 = 75.31.
    invoice.tax = std::round(subtotal * 5) / 100;
    invoice.total = subtotal - 10 + invoice.tax;
    invoice.paymentMethod = QStringLiteral("UPI");
    invoice.notes = QStringLiteral("Table 7 - less sugar in the chai, please");
    invoice.type = QStringLiteral("invoice");
    return invoice;
}

} // namespace korvel::bench
