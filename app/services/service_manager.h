// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/print_job.h"
#include "app/services/consent_question.h"
#include "app/services/print_service.h"
#include "app/services/settings_service.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvel {

// The window application's print service: runs the shared PrintService and holds the state
// the home screen shows: whether it runs and why not, the LAN address, the last job and the
// print count.
class ServiceManager : public QObject {
    Q_OBJECT
public:
    // The IPv4 addresses of each network interface, in the system's order.
    using InterfaceLister = std::function<QList<QList<QHostAddress>>()>;
    // Asked before /configure may move the service to another backend, one question at a
    // time → allowed or not; it must complete soon after the question is withdrawn.
    using ConsentCallback = BackendConsent::Asker;
    using ApiClientMaker = PrintService::ApiClientMaker;

    struct Dependencies {
        ApiClientMaker makeApiClient;
        PrintOrchestrator::InvoicePrinter printInvoice;
        InterfaceLister listInterfaces; // the system's interfaces when empty
        http::Limits httpLimits;
        // How long a backend change waits for the person at the till before it is refused.
        std::chrono::milliseconds consentTimeout = BackendConsent::kDefaultTimeout;
        // Where the jobs are kept (JobStore::defaultFilePath() in the program); empty keeps
        // them in memory only.
        QString jobsFile;
        // How long a stop waits for the receipt at the printer.
        std::chrono::milliseconds stopGrace{10000};
        // Asks the spooler about a printer for /health (blocking, run on a worker).
        PrinterStatusCache::Query queryPrinterStatus;
    };

    ServiceManager(SettingsService& settings, Dependencies dependencies, QObject* parent = nullptr);
    ~ServiceManager() override;

    bool isRunning() const { return isRunning_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& localIp() const { return localIp_; }
    const PrintJobPtr& lastJob() const { return lastJob_; }
    // The last jobs, newest first.
    std::vector<PrintJobPtr> recentJobs() const;
    qint64 printCount() const { return printCount_; }
    // The configured port, which may differ from the running server's until it restarts; for a
    // configured 0, the port the system picked while the server runs.
    qint64 port() const;
    LocalHttpServer* server() const { return service_->server(); }
    // The last jobs, newest first, kept across restarts; observe its signals for changes.
    JobStore& jobs() { return service_->jobs(); }

    void setOnOpenSettings(std::function<QCoro::Task<void>()> callback) { onOpenSettings_ = std::move(callback); }
    void setConsentCallback(ConsentCallback callback) { consent_.setAsker(std::move(callback)); }
    const BackendConsent& consent() const { return consent_; }

    QCoro::Task<void> initialize();
    QCoro::Task<void> restartService();
    // Hands the current backend, token and printer to the next job. The service follows the
    // login: once started, it starts on a login and stops on a logout; it restarts when the
    // port changed or its last start failed.
    QCoro::Task<void> onSettingsChanged();
    // Prints the job's record again as a new job: same type and record, same printer. Runs
    // whether or not the local server listens; a job that cannot run fails, saying why.
    QCoro::Task<void> reprint(PrintJobPtr job);
    // Before the program ends: no more prints; the receipt at the printer may finish (within
    // stopGrace), every other job ends as interrupted. The service does not start again.
    QCoro::Task<void> shutDown();

    // The state message of a start attempt without a vendor token.
    static QString notLoggedInMessage();
    static QList<QList<QHostAddress>> systemInterfaces();

Q_SIGNALS:
    void changed();
    // A job reported a new state (every step, the last one included), before `changed`.
    void jobUpdated(const korvel::PrintJobPtr& job);

private:
    QCoro::Task<void> startWindowsServer_();
    void recordNoPrinterJob_(const PrintJobPtr& job);
    void resolveLocalIp_();
    void onJobUpdate_(const PrintJobPtr& job);
    void notify_() { Q_EMIT changed(); }

    SettingsService& settings_;
    InterfaceLister listInterfaces_;
    // Before the service: the service's requests may still be asking when it goes.
    BackendConsent consent_;
    std::unique_ptr<PrintService> service_;
    // initialize has begun: from then on the service follows the login.
    bool initialized_ = false;
    bool isRunning_ = false;
    std::optional<QString> localIp_;
    PrintJobPtr lastJob_;
    std::optional<QString> errorMessage_;
    qint64 printCount_ = 0;
    std::function<QCoro::Task<void>()> onOpenSettings_;
};

} // namespace korvel
