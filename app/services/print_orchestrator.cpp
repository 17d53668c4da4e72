// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/print_orchestrator.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"

#include <charconv>
#include <limits>
#include <string>

namespace korvel {
namespace {

// The request's "id": an integer as it is, text when it is a whole decimal number, otherwise
// 0 (missing, null, a fraction, or text that is not a whole number).
qint64 recordIdOf(const Json& request)
{
    const auto it = request.find("id");
    if (it == request.end()) {
        return 0;
    }
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        return it->get<qint64>();
    }
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? static_cast<qint64>(value) : 0;
    }
    if (!it->is_string()) {
        return 0;
    }
    const std::string text = ss(qs(it->get<std::string>()).trimmed());
    std::size_t i = text.empty() || (text.front() != '+' && text.front() != '-') ? 0 : 1;
    const std::size_t firstDigit = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    if (i == firstDigit || i != text.size()) {
        return 0;
    }
    // from_chars takes '-' but not '+'; a number beyond 64 bits is not a record number.
    const std::size_t start = text.front() == '+' ? 1 : 0;
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    (void)end;
    return ec == std::errc() ? value : 0;
}

QString typeOf(const Json& request)
{
    const auto it = request.find("type");
    return it == request.end() || it->is_null() ? QStringLiteral("invoice") : jsonToText(*it);
}

} // namespace

QString PrintOrchestrator::roleOf(const Json& request)
{
    const auto it = request.find("printer");
    return it == request.end() || it->is_null() ? QString() : jsonToText(*it).trimmed();
}

PrintOrchestrator::PrintOrchestrator(ApiClientFactory createApiClient, PrinterLookup getPrinter,
                                     JobListener onJobUpdate, InvoicePrinter printInvoice)
    : createApiClient_(std::move(createApiClient))
    , getPrinter_(std::move(getPrinter))
    , onJobUpdate_(std::move(onJobUpdate))
    , printInvoice_(std::move(printInvoice))
{
}

QCoro::Task<PrintJobPtr> PrintOrchestrator::process(Json request)
{
    // The owner may replace this orchestrator while the job waits for the backend or the
    // printer, so the run keeps its own copies and never touches `this` after this point.
    const ApiClientFactory createApiClient = createApiClient_;
    const PrinterLookup getPrinter = getPrinter_;
    const JobListener onJobUpdate = onJobUpdate_;
    const InvoicePrinter printInvoice = printInvoice_;

    auto job = std::make_shared<PrintJob>();
    const QDateTime now = QDateTime::currentDateTime();
    job->id = QString::number(now.toMSecsSinceEpoch());
    job->type = typeOf(request);
    job->recordId = recordIdOf(request);
    job->requestedAt = now;
    const QString role = roleOf(request);
    job->status = PrintJobStatus::queued;
    notify_(onJobUpdate, job);
    // Concatenated rather than arg()-chained: the type comes from the request and may hold "%2".
    logLine(QStringLiteral("[Orchestrator] Job type=") + job->type + QStringLiteral(" id=") +
            QString::number(job->recordId) + QStringLiteral(" started"));

    std::optional<QString> failure;
    try {
        job->status = PrintJobStatus::fetching;
        notify_(onJobUpdate, job);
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
        const InvoiceData& invoice = *fetched;
        logLine(QStringLiteral("[Orchestrator] Fetched: ") + invoice.number + QStringLiteral(" \u2014 ") +
                invoice.customerName + QStringLiteral(" \u2014 total ") + shortestDouble(invoice.total));
        job->customerName = invoice.customerName;
        job->total = invoice.total;

        const PrinterConfig printer = getPrinter(role);
        logLine(QStringLiteral("[Orchestrator] Printing to \"") + printer.name + QStringLiteral("\" (") +
                QString::number(paperWidthMm(printer.paperWidth)) + QStringLiteral("mm)\u2026"));

        job->status = PrintJobStatus::printing;
        notify_(onJobUpdate, job);
        const PrintResult result = co_await printInvoice(printer, invoice);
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
    if (failure) {
        logLine(QStringLiteral("[Orchestrator] Exception: ") + *failure);
        job->status = PrintJobStatus::failed;
        job->error = failure;
    }

    notify_(onJobUpdate, job);
    co_return job;
}

void PrintOrchestrator::notify_(const JobListener& onJobUpdate, const PrintJobPtr& job)
{
    if (onJobUpdate) {
        onJobUpdate(job);
    }
}

} // namespace korvel
