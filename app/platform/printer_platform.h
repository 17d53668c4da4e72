// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/invoice_data.h"
#include "app/models/print_result.h"
#include "app/models/printer_config.h"
#include "app/platform/printer_host.h"
#include "app/utils/layout_tree.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace korvel {

struct PrinterBridgeState;

// The application's door to the printers: lays out a receipt for the printer's head, paints it
// at the head's resolution and width, crops it below the printed content and hands the BGRA
// pixels to its host's "rasterPrint" with how the job ends (cut, feed, drawer). A print
// reports through PrintResult and never throws, except that a failure to lay out the receipt
// reaches the caller. The CPU work runs on a worker thread and is awaited, so the main
// loop keeps serving while a receipt is prepared. One print at a time goes from building its
// page to the printer's reply; later ones wait their turn in the order they came, and the
// reply deadline counts from the moment a page is handed to the printer.
//
// Copies share one host and one turn, so the program builds one bridge and hands copies to
// every part that prints. A print in progress keeps what it needs alive after the last copy
// is gone.
class PrinterPlatform {
public:
    static constexpr std::chrono::milliseconds kReplyDeadline{30000};

    explicit PrinterPlatform(std::shared_ptr<PrinterHost> host,
                             std::chrono::milliseconds replyDeadline = kReplyDeadline);

    // On the printer's address, laid out for its head. An invoice (not an order) kicks the
    // cash drawer when the profile has one and the receipt printed.
    QCoro::Task<PrintResult> printInvoice(PrinterConfig printer, InvoiceData invoice) const;
    QCoro::Task<PrintResult> printTest(PrinterConfig printer, QString displayName) const;
    // Rulers and numbered dot columns across the head, to tell which head a printer has.
    QCoro::Task<PrintResult> printAlignment(PrinterConfig printer) const;
    // The same for a printer known by name and paper only: the common head for that paper.
    QCoro::Task<PrintResult> printInvoice(QString printerName, InvoiceData invoice, int paperWidthMm) const;
    QCoro::Task<PrintResult> printTest(QString printerName, QString displayName, int paperWidthMm) const;
    // A page laid out already: painted at 203 dpi, cropped and sent in its turn like the above.
    QCoro::Task<PrintResult> printPage(QString printerName, receipt::PageLayout page) const;
    // Never fails: a failing listing gives an empty list.
    QCoro::Task<QList<PrinterDevice>> getDevices() const;
    // What keeps the printer from printing now, in plain words ("Printer is offline"); empty when
    // nothing does or the spooler cannot tell. Never fails.
    QCoro::Task<QString> printerProblem(QString printerName) const;

private:
    std::shared_ptr<PrinterBridgeState> state_;
};

} // namespace korvel
