// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/wiring.h"

#include "app/platform/printer_platform.h"
#include "app/services/billing_api_service.h"

namespace korvel {
namespace {

std::unique_ptr<InvoiceSource> billingBackend(QString baseUrl, QString token)
{
    return std::make_unique<BillingApiService>(std::move(baseUrl), std::move(token));
}

} // namespace

ServiceManager::Dependencies defaultServiceDependencies()
{
    ServiceManager::Dependencies deps;
    deps.makeApiClient = &billingBackend;
    deps.printInvoice = &PrinterPlatform::printInvoice;
    return deps;
}

BackgroundService::Dependencies defaultBackgroundDependencies()
{
    BackgroundService::Dependencies deps;
    deps.makeApiClient = &billingBackend;
    deps.printInvoice = &PrinterPlatform::printInvoice;
    return deps;
}

} // namespace korvel
