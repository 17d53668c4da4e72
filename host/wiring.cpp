// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/wiring.h"

#include "app/platform/os_printer_host.h"
#include "app/platform/printer_platform.h"
#include "app/services/billing_api_service.h"
#include "app/update/update_service.h"

namespace korvel {
namespace {

std::unique_ptr<InvoiceSource> billingBackend(QString baseUrl, QString token)
{
    return std::make_unique<BillingApiService>(std::move(baseUrl), std::move(token));
}

PrinterPlatform osPrinterBridge()
{
    return PrinterPlatform(std::make_shared<OsPrinterHost>());
}

PrintOrchestrator::InvoicePrinter invoicePrinter(PrinterPlatform printers)
{
    return [printers](QString printerName, InvoiceData invoice, int paperWidthMm) {
        return printers.printInvoice(std::move(printerName), std::move(invoice), paperWidthMm);
    };
}

ServiceManager::Dependencies serviceDependencies(const PrinterPlatform& printers)
{
    ServiceManager::Dependencies deps;
    deps.makeApiClient = &billingBackend;
    deps.printInvoice = invoicePrinter(printers);
    return deps;
}

} // namespace

ServiceManager::Dependencies defaultServiceDependencies()
{
    return serviceDependencies(osPrinterBridge());
}

BackgroundService::Dependencies defaultBackgroundDependencies()
{
    BackgroundService::Dependencies deps;
    deps.makeApiClient = &billingBackend;
    deps.printInvoice = invoicePrinter(osPrinterBridge());
    return deps;
}

VelmoraApp::Dependencies defaultAppDependencies()
{
    const PrinterPlatform printers = osPrinterBridge();
    VelmoraApp::Dependencies deps;
    deps.service = serviceDependencies(printers);
    deps.printers = PrinterAccess::of(printers);
    deps.makeUpdateOffer = updateServiceMaker();
    return deps;
}

} // namespace korvel
