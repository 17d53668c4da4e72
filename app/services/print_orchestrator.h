// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/async_gate.h"
#include "app/base/strings.h"
#include "app/models/invoice_data.h"
#include "app/models/print_job.h"
#include "app/models/print_result.h"
#include "app/models/printer_config.h"
#include "app/services/invoice_source.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace korvel {

// Runs one print request from the request object to the printed receipt, reporting every
// change of the job. It never fails towards its caller: failures end as a failed job.
// Keeps no state between jobs; several process() runs may be in progress at once, and a run
// may outlive the orchestrator that started it (the owner replaces it when settings change).
class PrintOrchestrator {
public:
    using ApiClientFactory = std::function<std::unique_ptr<InvoiceSource>()>;
    // The printer for a role ("kitchen"), or the default printer for an empty role; throws
    // when there is none.
    using PrinterLookup = std::function<PrinterConfig(QString role)>;
    using JobListener = std::function<void(const PrintJobPtr&)>;
    using InvoicePrinter = std::function<QCoro::Task<PrintResult>(PrinterConfig printer, InvoiceData invoice)>;

    // The role a request names in its optional "printer" member; empty for the default printer.
    static QString roleOf(const Json& request);

    // The printer's turn: one job of the service at the printer at a time, the others waiting
    // in the order they came; shared by the orchestrators of one service, so a job that waits
    // can be ended (when the service stops) before its receipt goes out. Its own when none.
    PrintOrchestrator(ApiClientFactory createApiClient, PrinterLookup getPrinter, JobListener onJobUpdate,
                      InvoicePrinter printInvoice, std::shared_ptr<AsyncGate> printerTurn = nullptr);

    // Makes the job for the request and runs it.
    QCoro::Task<PrintJobPtr> process(Json request);
    // Runs a job made already (status queued). A job that someone else ends while it waits
    // (the service stopping) goes no further and is not reported again.
    QCoro::Task<PrintJobPtr> run(PrintJobPtr job);

private:
    static void notify_(const JobListener& onJobUpdate, const PrintJobPtr& job);

    ApiClientFactory createApiClient_;
    PrinterLookup getPrinter_;
    JobListener onJobUpdate_;
    InvoicePrinter printInvoice_;
    std::shared_ptr<AsyncGate> printerTurn_;
};

} // namespace korvel
