#include "app/services/print_orchestrator.h"

namespace korvel {

// Placeholder until the print pipeline lands.
PrintOrchestrator::PrintOrchestrator(ApiClientFactory createApiClient, PrinterLookup getPrinter,
                                     JobListener onJobUpdate, InvoicePrinter printInvoice)
    : createApiClient_(std::move(createApiClient))
    , getPrinter_(std::move(getPrinter))
    , onJobUpdate_(std::move(onJobUpdate))
    , printInvoice_(std::move(printInvoice))
{
}

QCoro::Task<PrintJobPtr> PrintOrchestrator::process(Json)
{
    auto job = std::make_shared<PrintJob>();
    job->status = PrintJobStatus::failed;
    co_return job;
}

void PrintOrchestrator::notify_(const PrintJobPtr& job) const { onJobUpdate_(job); }

} // namespace korvel
