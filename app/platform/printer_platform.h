// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/invoice_data.h"
#include "app/models/print_result.h"
#include "app/platform/printer_host.h"
#include "app/utils/layout_tree.h"
#include "printer/channel_value.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace korvel {

// The application's door to the printers: lays out a receipt, paints it at 203 dpi, crops it
// below the printed content and hands the BGRA pixels to the host's "rasterPrint". A print
// reports through PrintResult and never throws, except that a failure to lay out the receipt
// reaches the caller. The CPU work runs on a worker thread and is awaited, so the main
// loop keeps serving while a receipt is prepared. One print at a time goes from building its
// page to the printer's reply; later ones wait their turn in the order they came, and the
// reply deadline counts from the moment a page is handed to the printer.
class PrinterPlatform {
public:
    static constexpr std::chrono::milliseconds kReplyDeadline{30000};

    static QCoro::Task<PrintResult> printInvoice(QString printerName, InvoiceData invoice, int paperWidthMm);
    static QCoro::Task<PrintResult> printTest(QString printerName, QString displayName, int paperWidthMm);
    // Never fails: a failing listing gives an empty list.
    static QCoro::Task<QList<PrinterDevice>> getDevices();
    // What keeps the printer from printing now, in plain words ("Printer is offline"); empty when
    // nothing does or the spooler cannot tell. Never fails.
    static QCoro::Task<QString> printerProblem(QString printerName);

    // The host every operation talks to; the host's own unless one was installed. Returns the
    // one it replaces; passing null goes back to the host's own.
    static std::shared_ptr<PrinterHost> installHost(std::shared_ptr<PrinterHost> host);

    // Paints, crops and sends one laid-out page. printInvoice and printTest take their turn first;
    // a direct call does not wait for one.
    static QCoro::Task<PrintResult> windowsRasterPrint_(QString printerName, receipt::PageLayout page,
                                                        std::chrono::milliseconds deadline = kReplyDeadline);
    static int findContentHeight_(const std::uint8_t* rgba, int width, int height);
    static printer::ChannelBytes rgbaToBgra_(const std::uint8_t* rgba, int width, int rows);
    static QCoro::Task<QList<PrinterDevice>> windowsPrinters_();

    // What a channel reply means for the print.
    static PrintResult resultOf_(const printer::ChannelReply& reply);

private:
    static QCoro::Task<PrintResult> buildAndPrint_(QString printerName, std::function<receipt::PageLayout()> build);
};

} // namespace korvel
