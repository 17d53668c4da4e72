// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/print_service.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"
#include "app/base/pause.h"
#include "app/services/origin_policy.h"

#include <QPointer>
#include <QUrl>

#include <chrono>

namespace korvel {
namespace {

// How long a stop waits for the runs of ended jobs to step out.
constexpr std::chrono::seconds kRunsRestWait{2};

// Counts a job's run while it has not come to rest.
class RunCounted {
public:
    // Each live run adds one to the shared counter, and its frame ending takes one away, so
    // shutDown() can wait until the count reaches zero. Because the counter is shared, it outlives
    // the service.
    explicit RunCounted(std::shared_ptr<int> runs)
        : runs_(std::move(runs))
    {
        ++*runs_;
    }
    // Copying is forbidden: each copy would decrement again and the count would drop below the
    // number of runs.
    RunCounted(const RunCounted&) = delete;
    RunCounted& operator=(const RunCounted&) = delete;
    ~RunCounted() { --*runs_; }

private:
    std::shared_ptr<int> runs_;
};

AppException stoppedError()
{
    return AppException(QStringLiteral("The service has stopped"));
}

// An already-finished task giving JSON null, used for the printer status when no printer is
// chosen.
QCoro::Task<Json> noPrinterStatus()
{
    co_return Json(nullptr);
}

} // namespace

PrintService::PrintService(SettingsService& settings, Dependencies dependencies, Hooks hooks, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , deps_(std::move(dependencies))
    , hooks_(std::move(hooks))
    , jobs_(deps_.jobsFile)
    , printerStatus_(deps_.queryPrinterStatus)
{
    // Jobs of earlier runs are read in at construction, so jobs() and idempotency lookups see them
    // before any start.
    jobs_.load();
}

PrintService::~PrintService() = default;

QCoro::Task<PrintService::StartResult> PrintService::start()
{
    QPointer<PrintService> self(this);
    // Taken out first: a request or command arriving meanwhile never sees a server that is
    // going away.
    std::unique_ptr<LocalHttpServer> old = std::move(server_);
    // The old server is stopped completely before any check or new server, so at most one of them
    // is ever serving.
    if (old) {
        co_await old->stop();
        old.reset();
    }
    // The service may have been destroyed, or shutDown() called, while the old server stopped; in
    // either case no new server is made.
    if (!self || shutDown_) {
        co_return StartResult{StartResult::State::failed, 0, stoppedError().message()};
    }
    // Without a token the service is not started and server_ stays empty; the hook's message is
    // both logged and returned.
    if (settings_.apiToken().isEmpty()) {
        logLine(hooks_.logTag + hooks_.notLoggedInMessage);
        co_return StartResult{StartResult::State::notLoggedIn, 0, hooks_.notLoggedInMessage};
    }
    rebuildOrchestrator();

    LocalHttpServer::Callbacks callbacks;
    callbacks.onPrint = [this](Json request, std::optional<QString> idempotencyKey) {
        return admitPrint_(std::move(request), std::move(idempotencyKey));
    };
    callbacks.jobs = &jobs_;
    callbacks.admitOrigin = [this](QString origin, std::shared_ptr<const http::Caller> caller) {
        return admitOrigin_(std::move(origin), std::move(caller));
    };
    callbacks.isOriginApproved = [this](const QString& origin) { return isOriginApproved_(origin); };
    // The status is asked for by the printer's address and shown under its configured name.
    callbacks.printerStatus = [this] {
        const std::optional<PrinterConfig>& printer = settings_.printer();
        return printer ? printerStatus_.status(printer->address, printer->name) : noPrinterStatus();
    };
    callbacks.onConfigure = [this](QString url, QString token, QString origin,
                                   std::shared_ptr<const http::Caller> caller) {
        return configure_(std::move(url), std::move(token), std::move(origin), std::move(caller));
    };
    callbacks.onOpenSettings = hooks_.openSettings;
    callbacks.isPrinterConfigured = [this] { return settings_.printer().has_value(); };
    // The port setting may be 0, in which case the system picks one once the server listens.
    server_ = std::make_unique<LocalHttpServer>(settings_.port(), std::move(callbacks), deps_.httpLimits);

    // The server may be taken away by a shutDown() or another start() during the awaited start, so
    // it is read through a guarded pointer afterwards.
    QPointer<LocalHttpServer> server(server_.get());
    const qint64 port = server->port();
    StartResult result{StartResult::State::running, port, QString()};
    try {
        co_await server->start();
    } catch (const std::exception& e) {
        result = StartResult{StartResult::State::failed, port, errorText(e)};
    }
    if (!self) {
        co_return StartResult{StartResult::State::failed, port, stoppedError().message()};
    }
    // Example: with the setting 0, the port reported before listening is replaced here by the one
    // the system chose.
    if (result.state == StartResult::State::running && server) {
        result.port = server->port(); // the system's pick when the setting is 0
    }
    if (result.state == StartResult::State::running) {
        logLine(hooks_.logTag + QStringLiteral("Listening on 0.0.0.0:%1").arg(result.port));
    } else {
        logLine(hooks_.logTag + QStringLiteral("Start failed: ") + result.error);
    }
    co_return result;
}

QCoro::Task<void> PrintService::shutDown()
{
    QPointer<PrintService> self(this);
    // The flag is set before the first co_await, so a start() that resumes later sees it and gives
    // up.
    shutDown_ = true;
    std::unique_ptr<LocalHttpServer> server = std::move(server_);
    if (server) {
        co_await server->stop();
        server.reset();
    }
    if (!self) {
        co_return;
    }
    // Only a job whose receipt may be coming out now is waited for; the others end here, and
    // their runs stop where they are (a fetch in flight prints nothing when it returns).
    const auto unfinished = [this] {
        std::vector<PrintJobPtr> found;
        for (const PrintJobPtr& job : jobs_.jobs()) {
            if (!job->isFinished()) {
                found.push_back(job);
            }
        }
        return found;
    };
    // First pass: every unfinished job not at the printer is interrupted and reported at once.
    for (const PrintJobPtr& job : unfinished()) {
        if (!job->atPrinter) {
            jobs_.interrupt(job);
            reportJob_(job);
        }
    }
    // With the default stopGrace of 10000 ms, the job list is checked every 20 ms, about 500 times
    // at most, until no job is left unfinished.
    const auto deadline = std::chrono::steady_clock::now() + deps_.stopGrace;
    while (!unfinished().empty() && std::chrono::steady_clock::now() < deadline) {
        co_await Pause(std::chrono::milliseconds(20));
        if (!self) {
            co_return;
        }
    }
    // Jobs still unfinished after the grace period, even at the printer, are ended here anyway.
    for (const PrintJobPtr& job : unfinished()) {
        logLine(hooks_.logTag + QStringLiteral("Job %1 still at the printer when the service stopped").arg(job->id));
        jobs_.interrupt(job);
        reportJob_(job);
    }
    // The runs of ended jobs step out at their next step (a fetch returning, a turn given);
    // a moment for them, so that none is left suspended when the program ends.
    const auto restDeadline = std::chrono::steady_clock::now() + kRunsRestWait;
    // A local copy of the counter, so the wait can still read it if the service is destroyed
    // between pauses.
    const std::shared_ptr<int> runs = runsInFlight_;
    while (*runs > 0 && std::chrono::steady_clock::now() < restDeadline) {
        co_await Pause(std::chrono::milliseconds(20));
        if (!self) {
            co_return;
        }
    }
}

void PrintService::rebuildOrchestrator()
{
    QPointer<PrintService> self(this);
    // The closures hold a guarded pointer rather than `this`, because the orchestrator and its
    // runs may outlive the service; once it is gone they throw, and the run turns that into a
    // failure or a logged end.
    auto createApiClient = [self]() -> std::unique_ptr<InvoiceSource> {
        if (!self) {
            throw stoppedError();
        }
        // The URL and token are read when the job starts, so a configure between jobs takes effect
        // without a new server.
        return self->deps_.makeApiClient(self->settings_.apiUrl(), self->settings_.apiToken());
    };
    auto getPrinter = [self](QString role) -> PrinterConfig {
        if (!self) {
            throw stoppedError();
        }
        // A named role never falls back to the default printer; an unknown role is an error.
        if (!role.isEmpty()) {
            const std::optional<PrinterConfig> printer = self->settings_.printerFor(role);
            if (!printer) {
                throw AppException(QStringLiteral("No printer for role ") + role);
            }
            return *printer;
        }
        const auto& printer = self->settings_.printer();
        if (!printer) {
            throw AppException(QStringLiteral("No printer configured"));
        }
        return *printer;
    };
    // A job that outlives the service reports into the void.
    auto onJobUpdate = [self](const PrintJobPtr& job) {
        // The job is recorded in the store before the hook reports it, so a listener that reads
        // the store sees the new status.
        if (self) {
            self->jobs_.record(job);
            self->reportJob_(job);
        }
    };
    // All orchestrators get the service's one gate, so jobs started before and after a rebuild
    // still take turns at the printer.
    orchestrator_ = std::make_shared<PrintOrchestrator>(std::move(createApiClient), std::move(getPrinter),
                                                        std::move(onJobUpdate), deps_.printInvoice, printerTurn_);
}

void PrintService::reportJob_(const PrintJobPtr& job)
{
    if (hooks_.onJobUpdate) {
        hooks_.onJobUpdate(job);
    }
}

QCoro::Task<void> PrintService::process(Json request)
{
    // A job keeps the orchestrator it started with, even when a rebuild replaces the field.
    std::shared_ptr<PrintOrchestrator> orchestrator = orchestrator_;
    // Before a start, or when not logged in, there is no orchestrator, and the request is dropped
    // without a job.
    if (orchestrator) {
        const RunCounted counted(runsInFlight_);
        const PrintJobPtr job = co_await orchestrator->process(std::move(request));
        (void)job;
    }
}

QCoro::Task<PrintJobPtr> PrintService::submit(Json request)
{
    // Without an idempotency key every call makes a new job; `run` is empty when the job already
    // failed at admission, and that job is returned at once.
    LocalHttpServer::PrintAdmission admission = admitPrint_(std::move(request), std::nullopt);
    if (admission.run) {
        co_await admission.run();
    }
    co_return admission.job;
}

bool PrintService::isOriginApproved_(const QString& origin) const
{
    return OriginPolicy::isApproved(origin, settings_.apiUrl(), settings_.allowedOrigins());
}

QCoro::Task<bool> PrintService::admitOrigin_(QString origin, std::shared_ptr<const http::Caller> caller)
{
    QPointer<PrintService> self(this);
    if (isOriginApproved_(origin)) {
        co_return true;
    }
    // An origin that cannot be normalized is refused without asking anyone.
    const std::optional<QString> normalized = OriginPolicy::normalize(origin);
    const auto ask = hooks_.allowSite;
    if (!normalized || !ask) {
        logLine(hooks_.logTag + QStringLiteral("Refused a page of an origin not approved"));
        co_return false;
    }
    // The question may stay open a long time, and the service may be gone when it returns, so the
    // guarded pointer is checked before settings are touched.
    const bool allowed = co_await ask(*normalized, std::move(caller));
    if (!self || !allowed) {
        co_return false;
    }
    // Another request may have had it approved meanwhile.
    if (!isOriginApproved_(*normalized)) {
        QStringList origins = settings_.allowedOrigins();
        origins.append(*normalized);
        co_await settings_.setAllowedOrigins(origins);
    }
    co_return true;
}

LocalHttpServer::PrintAdmission PrintService::admitPrint_(Json request, std::optional<QString> idempotencyKey)
{
    using Admission = LocalHttpServer::PrintAdmission;
    // A key already seen makes no new job. Example: key "k" first used for order 12, then sent
    // again for order 12, is repeated; sent for invoice 12, it is a conflict. Either way the first
    // job is returned.
    if (idempotencyKey) {
        if (PrintJobPtr first = jobs_.findByIdempotencyKey(*idempotencyKey)) {
            const PrintJobPtr asked = PrintJob::fromRequest(request, first->id);
            const bool same = asked->type == first->type && asked->requestedId == first->requestedId;
            return Admission{same ? Admission::Outcome::repeated : Admission::Outcome::conflict, first, {}};
        }
    }
    PrintJobPtr job = PrintJob::fromRequest(request);
    job->idempotencyKey = std::move(idempotencyKey);
    // A request for a role prints on that role's printer, default printer or not.
    const bool noPrinter = !settings_.printer() && job->printerRole.isEmpty();
    if (noPrinter || !orchestrator_) {
        // A job refused here records 0 as its record id, is stored failed, and is handed back as
        // accepted with nothing to run.
        job->recordId = 0;
        job->status = PrintJobStatus::failed;
        job->error = noPrinter ? hooks_.noPrinterError : stoppedError().message();
        jobs_.record(job);
        if (hooks_.onNoPrinter) {
            hooks_.onNoPrinter(request, job);
        }
        return Admission{Admission::Outcome::accepted, job, {}};
    }
    jobs_.record(job);
    // A job keeps the orchestrator it started with, even when a rebuild replaces the field.
    std::shared_ptr<PrintOrchestrator> orchestrator = orchestrator_;
    // The closure holds the orchestrator, the job and the counter by value, but not the service,
    // so the run can go on after the service is gone.
    auto run = [orchestrator, job, runs = runsInFlight_]() -> QCoro::Task<void> {
        const RunCounted counted(runs);
        const PrintJobPtr ran = co_await orchestrator->run(job);
        (void)ran;
    };
    return Admission{Admission::Outcome::accepted, job, std::move(run)};
}

QCoro::Task<void> PrintService::configure_(QString url, QString token, QString origin,
                                           std::shared_ptr<const http::Caller> caller)
{
    QPointer<PrintService> self(this);
    const QString newUrl = SettingsService::normalizeUrl(url);
    // Only a change of scheme, host or port needs consent; a new token on the same backend is
    // saved without asking.
    if (!sameOrigin(newUrl, settings_.apiUrl())) {
        // Any web page can reach this endpoint; only the person at the till may move the
        // service (and the vendor's next login) to another backend.
        const auto ask = hooks_.allowBackendChange;
        bool allowed = false;
        // With no hook, `allowed` stays false and the change is refused.
        if (ask) {
            const bool answer = co_await ask(origin, newUrl, std::move(caller));
            allowed = answer;
        }
        if (!self) {
            throw stoppedError();
        }
        if (!allowed) {
            logLine(hooks_.logTag + QStringLiteral("Backend change refused"));
            throw ForbiddenError(QStringLiteral("Backend change refused"));
        }
    }
    // The settings are saved even if the service went away during the save; the pipeline is
    // rebuilt only while the service still exists.
    co_await settings_.setApiSettings(url, token);
    if (self) {
        rebuildOrchestrator();
    }
}

bool sameOrigin(const QString& a, const QString& b)
{
    const QUrl left(a);
    const QUrl right(b);
    // An invalid URL, or one without a host, never matches, so an empty or malformed URL always
    // counts as a change of backend.
    if (!left.isValid() || !right.isValid() || left.host().isEmpty()) {
        return false;
    }
    const auto defaultPort = [](const QUrl& url) {
        return url.port(url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return left.scheme().compare(right.scheme(), Qt::CaseInsensitive) == 0 &&
           left.host().compare(right.host(), Qt::CaseInsensitive) == 0 && defaultPort(left) == defaultPort(right);
}

} // namespace korvel
