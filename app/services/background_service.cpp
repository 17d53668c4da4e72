#include "app/services/background_service.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"
#include "app/services/service_manager.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QPointer>

namespace korvel {
namespace {

const QString kTag = QStringLiteral("[BackgroundService] ");

} // namespace

Json noPrinterJobEvent(const Json& request)
{
    const QDateTime now = QDateTime::currentDateTime();
    Json data = Json::object();
    data["status"] = "failed";
    data["error"] = "No printer configured";
    const auto type = request.is_object() ? request.find("type") : request.end();
    data["type"] = (type == request.end() || type->is_null()) ? Json("invoice") : *type;
    data["recordId"] = 0;
    data["id"] = ss(QString::number(now.toMSecsSinceEpoch()));
    data["requestedAt"] = ss(isoLocalTimestamp(now));
    return data;
}

BackgroundService::BackgroundService(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies))
{
    if (!deps_.makeSettings) {
        deps_.makeSettings = [] { return std::make_unique<SettingsService>(); };
    }
    if (!deps_.openUrl) {
        deps_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
}

BackgroundService::~BackgroundService() = default;

QString BackgroundService::notLoggedInMessage()
{
    return QStringLiteral("Not logged in. Open the app and login to start the service.");
}

QUrl BackgroundService::settingsDeepLink()
{
    return QUrl(QStringLiteral("velmora://settings"));
}

QCoro::Task<void> BackgroundService::backgroundMain_(BackgroundServiceChannel* service)
{
    QPointer<BackgroundService> self(this);
    service_ = service;
    settings_ = deps_.makeSettings();
    co_await loadSettings_();
    if (!self) {
        co_return;
    }
    server_.reset();
    orchestrator_.reset();
    co_await buildAndStart_();
    if (!self) {
        co_return;
    }
    listen_();
}

QCoro::Task<void> BackgroundService::loadSettings_()
{
    try {
        co_await settings_->load();
    } catch (const std::exception& e) {
        // What was read before the failure stays; without a token the service reports
        // "not logged in" instead of ending.
        logLine(kTag + QStringLiteral("Could not load the settings: ") + errorText(e));
    }
}

void BackgroundService::listen_()
{
    // Handlers are not awaited: a command may start while an earlier one still runs.
    service_->listen(QStringLiteral("updateSettings"), [this](std::optional<Json>) { updateSettings_(); });
    service_->listen(QStringLiteral("restart"), [this](std::optional<Json>) { updateSettings_(); });
    service_->listen(QStringLiteral("printJob"), [this](std::optional<Json> data) { printJob_(std::move(data)); });
    service_->listen(QStringLiteral("stop"), [this](std::optional<Json>) { stop_(); });
}

QCoro::Task<void> BackgroundService::updateSettings_()
{
    if (stopped_) {
        co_return;
    }
    QPointer<BackgroundService> self(this);
    co_await loadSettings_();
    if (!self || stopped_) {
        co_return;
    }
    co_await buildAndStart_();
}

void BackgroundService::printJob_(std::optional<Json> data)
{
    if (stopped_ || !data || data->is_null()) {
        return;
    }
    // A job keeps the orchestrator it started with, even when a rebuild replaces the field.
    std::shared_ptr<PrintOrchestrator> orchestrator = orchestrator_;
    if (!orchestrator) {
        return;
    }
    [](std::shared_ptr<PrintOrchestrator> o, Json request) -> QCoro::Task<void> {
        const PrintJobPtr job = co_await o->process(std::move(request));
        (void)job;
    }(std::move(orchestrator), std::move(*data));
}

QCoro::Task<void> BackgroundService::stop_()
{
    if (stopped_) {
        co_return;
    }
    stopped_ = true;
    QPointer<BackgroundService> self(this);
    std::unique_ptr<LocalHttpServer> server = std::move(server_);
    if (server) {
        co_await server->stop();
    }
    logLine(kTag + QStringLiteral("Stopped"));
    if (self && service_) {
        service_->stopService();
    }
}

QCoro::Task<void> BackgroundService::buildAndStart_()
{
    QPointer<BackgroundService> self(this);
    // Taken out first: a command arriving meanwhile never sees a server that is going away.
    std::unique_ptr<LocalHttpServer> old = std::move(server_);
    if (old) {
        co_await old->stop();
        old.reset();
    }
    if (!self || stopped_) {
        co_return;
    }

    if (settings_->apiToken().isEmpty()) {
        logLine(kTag + notLoggedInMessage());
        sendServerStatus_(false, std::nullopt, notLoggedInMessage());
        co_return;
    }
    buildOrchestrator_();

    LocalHttpServer::Callbacks callbacks;
    callbacks.onPrint = [this](Json request) { return handlePrint_(std::move(request)); };
    callbacks.onConfigure = [this](QString url, QString token, QString origin) {
        return handleConfigure_(std::move(url), std::move(token), std::move(origin));
    };
    callbacks.onOpenSettings = [this]() -> QCoro::Task<void> {
        openSettings_();
        co_return;
    };
    callbacks.isPrinterConfigured = [this] { return settings_->printer().has_value(); };
    server_ = std::make_unique<LocalHttpServer>(settings_->port(), std::move(callbacks), deps_.httpLimits);

    QPointer<LocalHttpServer> server(server_.get());
    const qint64 port = server->port();
    try {
        co_await server->start();
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        logLine(kTag + QStringLiteral("Start failed: ") + error);
        if (self) {
            sendServerStatus_(false, std::nullopt, error);
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    logLine(kTag + QStringLiteral("Listening on 0.0.0.0:%1").arg(port));
    sendServerStatus_(true, port, std::nullopt);
}

void BackgroundService::buildOrchestrator_()
{
    // A job may outlive the service that started it (a restart drops the orchestrator, a
    // stop the whole service); it then fails or reports into the void instead of reaching
    // settings that are gone.
    QPointer<BackgroundService> self(this);
    auto createApiClient = [self]() -> std::unique_ptr<InvoiceSource> {
        if (!self) {
            throw AppException(QStringLiteral("The service has stopped"));
        }
        return self->deps_.makeApiClient(self->settings_->apiUrl(), self->settings_->apiToken());
    };
    auto getPrinter = [self]() -> PrinterConfig {
        if (!self) {
            throw AppException(QStringLiteral("The service has stopped"));
        }
        const auto& printer = self->settings_->printer();
        if (!printer) {
            throw AppException(QStringLiteral("No printer configured"));
        }
        return *printer;
    };
    auto onJobUpdate = [self](const PrintJobPtr& job) {
        if (self) {
            self->sendEvent_(QStringLiteral("jobStatus"), job->toEventMap());
        }
    };
    orchestrator_ = std::make_shared<PrintOrchestrator>(std::move(createApiClient), std::move(getPrinter),
                                                        std::move(onJobUpdate), deps_.printInvoice);
}

QCoro::Task<void> BackgroundService::handlePrint_(Json request)
{
    if (!settings_->printer()) {
        sendEvent_(QStringLiteral("jobStatus"), noPrinterJobEvent(request));
        co_return;
    }
    std::shared_ptr<PrintOrchestrator> orchestrator = orchestrator_;
    if (orchestrator) {
        const PrintJobPtr job = co_await orchestrator->process(std::move(request));
        (void)job;
    }
}

QCoro::Task<void> BackgroundService::handleConfigure_(QString url, QString token, QString origin)
{
    (void)origin;
    if (!sameOrigin(SettingsService::normalizeUrl(url), settings_->apiUrl())) {
        // Any web page can reach this endpoint and nobody is at a screen to agree, so the
        // service (and the vendor's token) never moves to another backend from here.
        logLine(kTag + QStringLiteral("Backend change refused"));
        throw ForbiddenError(QStringLiteral("Backend change refused"));
    }
    QPointer<BackgroundService> self(this);
    co_await settings_->setApiSettings(url, token);
    if (self) {
        buildOrchestrator_();
    }
}

void BackgroundService::openSettings_()
{
    // The controller is expected to answer the link; nothing here depends on it.
    try {
        const bool opened = deps_.openUrl(settingsDeepLink());
        (void)opened;
    } catch (const std::exception&) {
    }
}

void BackgroundService::sendServerStatus_(bool running, const std::optional<qint64>& port,
                                          const std::optional<QString>& error)
{
    Json data = Json::object();
    data["running"] = running;
    if (port) {
        data["port"] = *port;
    }
    if (error) {
        data["error"] = ss(*error);
    }
    sendEvent_(QStringLiteral("serverStatus"), data);
}

void BackgroundService::sendEvent_(const QString& event, const Json& data)
{
    if (service_) {
        service_->sendEvent(event, data);
    }
}

} // namespace korvel
