// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/invoice_data.h"
#include "app/utils/layout_tree.h"

#include <QByteArray>
#include <QString>

namespace korvel {

// Lays out invoices, orders and the test page as one-page till receipts for 58 or 80 mm paper.
// Holds no state. The layout is a tree of blocks that is positioned first and painted after,
// so what lands where can be checked without reading pixels.
class ReceiptBuilder {
public:
    // One-page PDF bytes. Throws AppException when the PDF writer fails or the paper leaves
    // no room for content.
    static QByteArray buildPdf(const InvoiceData& invoice, int paperWidthMm);
    static QByteArray buildTestPdf(const QString& displayName, int paperWidthMm);

    // The positioned blocks behind the two documents, on the paper's page.
    static receipt::PageLayout layoutInvoice(const InvoiceData& invoice, int paperWidthMm);
    static receipt::PageLayout layoutTestPage(const QString& displayName, int paperWidthMm);
    // The same on another page, such as the print head's (PageFrame::forHead).
    static receipt::PageLayout layoutInvoice(const InvoiceData& invoice, const receipt::PageFrame& frame);
    static receipt::PageLayout layoutTestPage(const QString& displayName, const receipt::PageFrame& frame);

    static double pageWidthPoints(int paperWidthMm);

private:
    // The pieces the two documents are made of.
    static receipt::Column buildInvoiceContent_(const InvoiceData& invoice);
    static receipt::Column buildTestContent_(const QString& name);
    static receipt::RowNode row2_(const QString& label, const QString& value, receipt::TextStyle bold,
                                  receipt::TextStyle regular);
    static receipt::RowNode totalRow_(const QString& label, const QString& value, receipt::Face font,
                                      double fontSize = 7.65);
    static QString fmtDate_(const QString& text);
};

} // namespace korvel
