// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/print_job.h"
#include "app/services/invoice_source.h"
#include "app/services/job_store.h"
#include "app/services/local_http_server.h"
#include "app/services/print_orchestrator.h"
#include "app/services/printer_status_cache.h"
#include "app/services/settings_service.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace korvel {

// The print service that both the window application and the headless service run: the local
// server's start and stop, the print pipeline and what a print or configure request does.
// What differs between the two is given as Hooks: how jobs are reported, what a request
// without a printer becomes, who may agree to a change of backend, what "open settings" opens.
//
// Work it starts may outlive it (a job runs on after a rebuild, a request after a stop): every
// coroutine here holds a guarded pointer to the service and checks it after each co_await.
class PrintService : public QObject {
    Q_OBJECT
public:
    using ApiClientMaker = std::function<std::unique_ptr<InvoiceSource>(QString baseUrl, QString token)>;

    struct Dependencies {
        ApiClientMaker makeApiClient;
        PrintOrchestrator::InvoicePrinter printInvoice;
        http::Limits httpLimits;
        // Where the jobs are kept across restarts (JobStore::defaultFilePath() in the
        // program); empty keeps them in memory only.
        QString jobsFile;
        // How long a stop waits for the receipt at the printer.
        std::chrono::milliseconds stopGrace{10000};
        // Asks the spooler about a printer (blocking, run on a worker); "unknown" without.
        PrinterStatusCache::Query queryPrinterStatus;
    };

    struct Hooks {
        QString logTag; // "[ServiceManager] ", "[BackgroundService] "
        QString notLoggedInMessage;
        std::function<void(const PrintJobPtr&)> onJobUpdate;
        // A print request while no printer is chosen: its job has ended failed with
        // noPrinterError, and is not run.
        QString noPrinterError;
        std::function<void(const Json& request, const PrintJobPtr& job)> onNoPrinter;
        // /configure naming another backend: the calling page's Origin, the new URL and the
        // caller, who may leave while the question is open → allowed. Refused when there is
        // nobody to ask.
        std::function<QCoro::Task<bool>(QString origin, QString newUrl, std::shared_ptr<const http::Caller> caller)>
            allowBackendChange;
        // A page of an origin not yet approved wants to use the service: the normalized
        // origin and the caller → allowed (then remembered). Refused when there is nobody to ask.
        std::function<QCoro::Task<bool>(QString origin, std::shared_ptr<const http::Caller> caller)> allowSite;
        std::function<QCoro::Task<void>()> openSettings;
    };

    struct StartResult {
        enum class State { running, notLoggedIn, failed };
        State state = State::failed;
        qint64 port = 0;
        QString error; // why it is not running
    };

    PrintService(SettingsService& settings, Dependencies dependencies, Hooks hooks, QObject* parent = nullptr);
    ~PrintService() override;

    // Stops and drops the current server; then, with a vendor token, builds the print pipeline
    // and listens on the configured port. A server that failed to listen is kept.
    QCoro::Task<StartResult> start();
    // Stops for good: takes no more prints (a start in progress, or asked for later, does
    // nothing), lets the receipt at the printer finish for at most stopGrace, and ends every
    // other job as interrupted, reported like any other end, before it completes.
    QCoro::Task<void> shutDown();
    bool isShutDown() const { return shutDown_; }

    // A new pipeline that reads the backend, token and printer as they are when a job asks.
    void rebuildOrchestrator();
    // Runs a request through the current pipeline, without the printer check of /print.
    QCoro::Task<void> process(Json request);
    // Runs a request as /print does (no printer, no running pipeline: a failed job saying so),
    // for the window's own prints; completes when the job has ended.
    QCoro::Task<PrintJobPtr> submit(Json request);

    LocalHttpServer* server() const { return server_.get(); }
    // The jobs of this service and of earlier runs, newest first.
    JobStore& jobs() { return jobs_; }
    const JobStore& jobs() const { return jobs_; }

private:
    QCoro::Task<bool> admitOrigin_(QString origin, std::shared_ptr<const http::Caller> caller);
    bool isOriginApproved_(const QString& origin) const;
    LocalHttpServer::PrintAdmission admitPrint_(Json request, std::optional<QString> idempotencyKey);
    void reportJob_(const PrintJobPtr& job);
    QCoro::Task<void> configure_(QString url, QString token, QString origin,
                                 std::shared_ptr<const http::Caller> caller);

    SettingsService& settings_;
    Dependencies deps_;
    Hooks hooks_;
    JobStore jobs_;
    PrinterStatusCache printerStatus_;
    std::shared_ptr<AsyncGate> printerTurn_ = std::make_shared<AsyncGate>(1);
    // Job runs not yet come to rest; shared with them, since they may outlive the service.
    std::shared_ptr<int> runsInFlight_ = std::make_shared<int>(0);
    std::unique_ptr<LocalHttpServer> server_;
    std::shared_ptr<PrintOrchestrator> orchestrator_;
    bool shutDown_ = false;
};

// Same scheme, host and port (the port a scheme implies counts as given).
bool sameOrigin(const QString& a, const QString& b);

} // namespace korvel
