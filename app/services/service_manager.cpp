// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/service_manager.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"

#include <QNetworkInterface>
#include <QPointer>

#include <algorithm>

namespace korvel {

// settings_ is kept as a reference, so the SettingsService passed in must outlive this manager. An
// empty listInterfaces falls back to systemInterfaces.
ServiceManager::ServiceManager(SettingsService& settings, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , listInterfaces_(dependencies.listInterfaces ? std::move(dependencies.listInterfaces)
                                                  : InterfaceLister(&ServiceManager::systemInterfaces))
    , consent_(dependencies.consentTimeout)
{
    // The hooks carry PrintService's events back into this object: job updates and no-printer
    // refusals set lastJob_ and emit signals, and approvals go through consent_. Each lambda
    // captures this.
    PrintService::Hooks hooks;
    hooks.logTag = QStringLiteral("[ServiceManager] ");
    hooks.notLoggedInMessage = notLoggedInMessage();
    hooks.onJobUpdate = [this](const PrintJobPtr& job) { onJobUpdate_(job); };
    hooks.noPrinterError = QStringLiteral("No printer configured. Go to Printer Settings.");
    hooks.onNoPrinter = [this](const Json&, const PrintJobPtr& job) { recordNoPrinterJob_(job); };
    hooks.allowBackendChange = [this](QString origin, QString newUrl, std::shared_ptr<const http::Caller> caller) {
        return consent_.ask(std::move(origin), std::move(newUrl), std::move(caller));
    };
    // The two approval hooks differ only in the second argument: the new backend URL, or an empty
    // string when a site asks.
    hooks.allowSite = [this](QString origin, std::shared_ptr<const http::Caller> caller) {
        return consent_.ask(std::move(origin), QString(), std::move(caller));
    };
    // Does nothing while no callback has been set through setOnOpenSettings.
    hooks.openSettings = [this]() -> QCoro::Task<void> {
        // Copied: the callback may be replaced while it runs.
        const auto open = onOpenSettings_;
        if (open) {
            co_await open();
        }
    };
    // A job that reaches the backend after a logout would ask with an empty bearer; it fails
    // here instead, saying why.
    ApiClientMaker makeApiClient = [make = std::move(dependencies.makeApiClient)](
                                       QString baseUrl, QString token) -> std::unique_ptr<InvoiceSource> {
        if (token.isEmpty()) {
            throw AppException(notLoggedInMessage());
        }
        // With a token but no injected maker, the result is nullptr.
        return make ? make(std::move(baseUrl), std::move(token)) : nullptr;
    };
    // The remaining dependencies go to PrintService unchanged; listInterfaces and consentTimeout
    // stay with this manager.
    PrintService::Dependencies serviceDependencies;
    serviceDependencies.makeApiClient = std::move(makeApiClient);
    serviceDependencies.printInvoice = std::move(dependencies.printInvoice);
    serviceDependencies.httpLimits = dependencies.httpLimits;
    serviceDependencies.jobsFile = std::move(dependencies.jobsFile);
    serviceDependencies.stopGrace = dependencies.stopGrace;
    serviceDependencies.queryPrinterStatus = std::move(dependencies.queryPrinterStatus);
    service_ = std::make_unique<PrintService>(settings_, std::move(serviceDependencies), std::move(hooks));
}

ServiceManager::~ServiceManager() = default;

QString ServiceManager::notLoggedInMessage()
{
    return QStringLiteral("Not logged in. Open Settings and login to start the service.");
}

QList<QList<QHostAddress>> ServiceManager::systemInterfaces()
{
    QList<QList<QHostAddress>> result;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        QList<QHostAddress> addresses;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback() && !ip.isLinkLocal()) {
                addresses.append(ip);
            }
        }
        result.append(addresses);
    }
    return result;
}

QCoro::Task<void> ServiceManager::initialize()
{
    // The manager may be deleted while settings load; the QPointer turns null then, and the
    // coroutine ends without touching members.
    QPointer<ServiceManager> self(this);
    // The start attempt must see the stored token and port, not the construction defaults.
    co_await settings_.waitUntilLoaded();
    if (!self) {
        co_return;
    }
    // Set before the first start, so any onSettingsChanged from here on may restart on a login
    // change.
    initialized_ = true;
    resolveLocalIp_();
    co_await startWindowsServer_();
}

qint64 ServiceManager::port() const
{
    // A configured 0 lets the system pick: the port to show is the one it picked.
    const LocalHttpServer* server = service_->server();
    // Example: configured 0, running, listening on 53211 → 53211; once stopped, 0 again.
    if (settings_.port() == 0 && isRunning_ && server && server->isListening()) {
        return server->port();
    }
    return settings_.port();
}

QCoro::Task<void> ServiceManager::restartService()
{
    co_await startWindowsServer_();
}

QCoro::Task<void> ServiceManager::onSettingsChanged()
{
    const LocalHttpServer* server = service_->server();
    const bool loggedIn = !settings_.apiToken().isEmpty();
    // A start with a token keeps its server, one without drops it: a server that is there while
    // nobody is logged in, or missing while someone is, means the login changed since. Before
    // initialize nothing starts; initialize reads the login itself.
    const bool loginChanged = initialized_ && loggedIn != (server != nullptr);
    // Example: the server was started on 8765 and the setting is now 9000 → restart.
    const bool portChanged = server && server->configuredPort() != settings_.port();
    const bool startFailed = server && !isRunning_;
    const bool restart = loginChanged || portChanged || startFailed;
    // Runs on every call, restart or not, so the next job gets the new backend, token and printer
    // even when the server keeps running.
    service_->rebuildOrchestrator();
    if (restart) {
        co_await startWindowsServer_();
    }
}

QCoro::Task<void> ServiceManager::startWindowsServer_()
{
    QPointer<ServiceManager> self(this);
    const PrintService::StartResult result = co_await service_->start();
    if (!self) {
        co_return;
    }
    // Any state but running counts as stopped, and its error is kept for the home screen; a
    // successful start clears the previous error.
    isRunning_ = result.state == PrintService::StartResult::State::running;
    errorMessage_ = isRunning_ ? std::nullopt : std::optional<QString>(result.error);
    notify_();
}

std::vector<PrintJobPtr> ServiceManager::recentJobs() const
{
    // At most JobStore::kMaxJobs entries.
    return service_->jobs().newest(JobStore::kMaxJobs);
}

QCoro::Task<void> ServiceManager::reprint(PrintJobPtr job)
{
    Json request = Json::object();
    request["type"] = ss(job->type);
    // A job refused before it ran shows record 0; the request it came from names the record.
    if (job->recordId == 0 && !job->requestedId.isEmpty()) {
        request["id"] = ss(job->requestedId);
    } else {
        request["id"] = job->recordId;
    }
    // Without a role the request names no printer.
    if (!job->printerRole.isEmpty()) {
        request["printer"] = ss(job->printerRole);
    }
    logLine(QStringLiteral("[ServiceManager] Reprint of ") + job->type + QStringLiteral(" ") + job->receiptNumber());
    const PrintJobPtr again = co_await service_->submit(std::move(request));
    (void)again;
}

void ServiceManager::onJobUpdate_(const PrintJobPtr& job)
{
    lastJob_ = job;
    // Every update replaces lastJob_, but only a done status counts toward printCount_. jobUpdated
    // is emitted before changed.
    if (job->status == PrintJobStatus::done) {
        ++printCount_;
    }
    Q_EMIT jobUpdated(job);
    notify_();
}

void ServiceManager::recordNoPrinterJob_(const PrintJobPtr& job)
{
    // Shown like a job update but never counted as a print.
    lastJob_ = job;
    Q_EMIT jobUpdated(job);
    notify_();
}

QCoro::Task<void> ServiceManager::shutDown()
{
    QPointer<ServiceManager> self(this);
    co_await service_->shutDown();
    if (!self) {
        co_return;
    }
    // Set only after the service has finished stopping, so isRunning stays true while the grace
    // period runs.
    isRunning_ = false;
    notify_();
}

void ServiceManager::resolveLocalIp_()
{
    try {
        std::optional<QString> fallback;
        for (const QList<QHostAddress>& addresses : listInterfaces_()) {
            for (const QHostAddress& address : addresses) {
                // An injected lister may return loopback addresses, which systemInterfaces already
                // leaves out.
                if (address.isLoopback()) {
                    continue;
                }
                const QString text = address.toString();
                if (text.startsWith(u"192.168.") || text.startsWith(u"10.")) {
                    localIp_ = text;
                    return;
                }
                if (!fallback) {
                    fallback = text;
                }
            }
        }
        // No usable address gives nullopt. A throwing lister leaves localIp_ as it was.
        localIp_ = fallback;
    } catch (const std::exception&) {
        // Without an address the home screen shows localhost only; the service still starts.
    }
}

} // namespace korvel
