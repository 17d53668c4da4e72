// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/wiring.h"

#include "app/platform/os_printer_host.h"
#include "app/platform/printer_platform.h"
#include "app/services/billing_api_service.h"
#include "app/services/job_store.h"
#include "printer/printer_channel.h"
#include "printer/printer_status.h"

namespace korvel {
namespace {

// Fits the makeApiClient slot: each call moves the base URL and token into a new client, and the
// caller owns it.
std::unique_ptr<InvoiceSource> billingBackend(QString baseUrl, QString token)
{
    return std::make_unique<BillingApiService>(std::move(baseUrl), std::move(token));
}

PrintOrchestrator::InvoicePrinter invoicePrinter(PrinterPlatform printers)
{
    // The lambda keeps its own copy of printers, so it stays callable after the caller's
    // PrinterPlatform has gone.
    return [printers](PrinterConfig printer, InvoiceData invoice) {
        return printers.printInvoice(std::move(printer), std::move(invoice));
    };
}

PrinterCondition spoolerCondition(QString printerName)
{
    // The printer module takes no Qt types, so the name crosses over as a std::string.
    const printer::PrinterStatus status = printer::QueryPrinterStatus(printerName.toStdString());
    PrinterCondition condition;
    // The activity name is plain Latin-1 text, turned into the state string that callers compare.
    condition.state = QString::fromLatin1(printer::ActivityName(status.activity));
    // Spooler reasons are copied in the order the status lists them.
    for (const std::string& reason : status.reasons) {
        condition.reasons.append(QString::fromStdString(reason));
    }
    return condition;
}

} // namespace

PrinterPlatform osPrinterBridge(const std::shared_ptr<printer::PrinterChannel>& channel)
{
    // Each call makes a new OsPrinterHost, so calling this twice gives two bridges that do not
    // take turns at the printer.
    return PrinterPlatform(std::make_shared<OsPrinterHost>(channel));
}

ServiceManager::Dependencies serviceDependencies(const PrinterPlatform& printers)
{
    ServiceManager::Dependencies deps;
    deps.makeApiClient = &billingBackend;
    deps.printInvoice = invoicePrinter(printers);
    // Both modes keep their jobs in the same default file.
    deps.jobsFile = JobStore::defaultFilePath();
    deps.queryPrinterStatus = &spoolerCondition;
    return deps;
}

ServiceManager::Dependencies defaultServiceDependencies(const std::shared_ptr<printer::PrinterChannel>& channel)
{
    return serviceDependencies(osPrinterBridge(channel));
}

BackgroundService::Dependencies defaultBackgroundDependencies(const std::shared_ptr<printer::PrinterChannel>& channel)
{
    BackgroundService::Dependencies deps;
    deps.makeApiClient = &billingBackend;
    // Here the bridge lives only inside the print function, which is the one part of this mode
    // that prints.
    deps.printInvoice = invoicePrinter(osPrinterBridge(channel));
    deps.jobsFile = JobStore::defaultFilePath();
    deps.queryPrinterStatus = &spoolerCondition;
    return deps;
}

} // namespace korvel
