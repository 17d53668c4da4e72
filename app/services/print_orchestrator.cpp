// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/print_orchestrator.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"

namespace korvel {

// A missing or null "printer" member gives an empty role, which selects the default printer; any
// other value is turned into text and trimmed, so " kitchen " becomes "kitchen".
QString PrintOrchestrator::roleOf(const Json& request)
{
    const auto it = request.find("printer");
    return it == request.end() || it->is_null() ? QString() : jsonToText(*it).trimmed();
}

PrintOrchestrator::PrintOrchestrator(ApiClientFactory createApiClient, PrinterLookup getPrinter,
                                     JobListener onJobUpdate, InvoicePrinter printInvoice,
                                     std::shared_ptr<AsyncGate> printerTurn)
    : createApiClient_(std::move(createApiClient))
    , getPrinter_(std::move(getPrinter))
    , onJobUpdate_(std::move(onJobUpdate))
    , printInvoice_(std::move(printInvoice))
    , printerTurn_(printerTurn ? std::move(printerTurn) : std::make_shared<AsyncGate>(1))
{
}

QCoro::Task<PrintJobPtr> PrintOrchestrator::process(Json request)
{
    // Every exit of run() returns the job it was given, so the caller gets back the job built
    // here, finished or not.
    PrintJobPtr job = PrintJob::fromRequest(request);
    PrintJobPtr ran = co_await run(std::move(job));
    co_return ran;
}

QCoro::Task<PrintJobPtr> PrintOrchestrator::run(PrintJobPtr job)
{
    // The owner may replace this orchestrator while the job waits for the backend or the
    // printer, so the run keeps its own copies and never touches `this` after this point.
    const ApiClientFactory createApiClient = createApiClient_;
    const PrinterLookup getPrinter = getPrinter_;
    const JobListener onJobUpdate = onJobUpdate_;
    const InvoicePrinter printInvoice = printInvoice_;
    const std::shared_ptr<AsyncGate> printerTurn = printerTurn_;
    // A job ended before its run began, such as one interrupted while the service stopped, is
    // handed back untouched and not reported again.
    if (job->isFinished()) {
        co_return job;
    }

    const QString role = job->printerRole;
    job->status = PrintJobStatus::queued;
    notify_(onJobUpdate, job);
    // Concatenated rather than arg()-chained: the type comes from the request and may hold "%2".
    logLine(QStringLiteral("[Orchestrator] Job type=") + job->type + QStringLiteral(" id=") +
            QString::number(job->recordId) + QStringLiteral(" started"));

    // Holds the text of any exception so it is handled after the try, where the interrupted case
    // can be told apart from a real failure.
    std::optional<QString> failure;
    try {
        job->status = PrintJobStatus::fetching;
        notify_(onJobUpdate, job);
        // A client is made for each run, so it uses the backend and token the settings hold at
        // this moment; a factory that throws fails the job like any other error.
        const std::unique_ptr<InvoiceSource> api = createApiClient();
        if (!api) {
            throw AppException(QStringLiteral("No billing backend client is available"));
        }
        logLine(QStringLiteral("[Orchestrator] Fetching ") + job->type + QStringLiteral(" #") +
                QString::number(job->recordId) + QStringLiteral("\u2026"));

        std::optional<InvoiceData> fetched;
        // Exact comparison: "Order" fetches an invoice.
        if (job->type == u"order") {
            InvoiceData order = co_await api->fetchOrder(job->recordId);
            fetched = std::move(order);
        } else {
            InvoiceData invoice = co_await api->fetchInvoice(job->recordId);
            fetched = std::move(invoice);
        }
        // The fetch may have waited a long time; if the service ended the job meanwhile, nothing
        // is printed and nothing more is reported.
        if (job->isFinished()) {
            co_return job;
        }
        // Both branches above assign the value, so dereferencing here cannot meet an empty
        // optional.
        const InvoiceData& invoice = *fetched;
        logLine(QStringLiteral("[Orchestrator] Fetched: ") + invoice.number + QStringLiteral(" \u2014 ") +
                invoice.customerName + QStringLiteral(" \u2014 total ") + shortestDouble(invoice.total));
        job->customerName = invoice.customerName;
        job->total = invoice.total;
        job->number = invoice.number;

        // An unknown role or a missing default printer throws here, which ends the job as failed
        // with that message.
        const PrinterConfig printer = getPrinter(role);
        job->printerName = printer.name;
        logLine(QStringLiteral("[Orchestrator] Printing to \"") + printer.name + QStringLiteral("\" (") +
                QString::number(paperWidthMm(printer.paperWidth)) + QStringLiteral("mm)\u2026"));

        job->status = PrintJobStatus::printing;
        notify_(onJobUpdate, job);
        // The pass is kept in a local so the turn lasts through the print; other jobs wait here in
        // arrival order.
        AsyncGate::Pass turn = co_await printerTurn->enter();
        if (job->isFinished()) {
            co_return job;
        }
        // While this flag is set, shutDown() waits up to its grace period for the receipt instead
        // of interrupting the job at once.
        job->atPrinter = true;
        const PrintResult result = co_await printInvoice(printer, invoice);
        job->atPrinter = false;
        if (job->isFinished()) {
            // Ended by the service while at the printer: the printer's answer comes too late.
            logLine(QStringLiteral("[Orchestrator] Print ended after the job was interrupted: ") +
                    (result.success ? QStringLiteral("printed") : result.error.value_or(QStringLiteral("failed"))));
            co_return job;
        }
        if (result.success) {
            job->status = PrintJobStatus::done;
            logLine(QStringLiteral("[Orchestrator] Print SUCCESS \u2713"));
        } else {
            job->status = PrintJobStatus::failed;
            job->error = result.error.value_or(QStringLiteral("Print failed"));
            logLine(QStringLiteral("[Orchestrator] Print FAILED: ") + *job->error);
        }
    } catch (const std::exception& e) {
        failure = errorText(e);
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    // Cleared again because an exception from the printer call skips the reset after it.
    job->atPrinter = false;
    // Example: the service is destroyed during the fetch, so the printer lookup throws "The
    // service has stopped"; that end has already been reported, so it is only logged.
    if (job->isFinished() && failure) {
        // Ended by the service while it waited; that end has been reported.
        logLine(QStringLiteral("[Orchestrator] Exception after the job was interrupted: ") + *failure);
        co_return job;
    }
    if (failure) {
        logLine(QStringLiteral("[Orchestrator] Exception: ") + *failure);
        job->status = PrintJobStatus::failed;
        job->error = failure;
    }

    // The closing report carries done or failed; an early co_return above skips it on purpose.
    notify_(onJobUpdate, job);
    co_return job;
}

// The listener is optional; without one, status changes are simply not reported.
void PrintOrchestrator::notify_(const JobListener& onJobUpdate, const PrintJobPtr& job)
{
    if (onJobUpdate) {
        onJobUpdate(job);
    }
}

} // namespace korvel
