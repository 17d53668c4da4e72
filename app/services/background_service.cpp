// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/background_service.h"

#include "app/base/app_exception.h"
#include "app/base/detached.h"
#include "app/base/log.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QPointer>

namespace korvel {
namespace {

// This prefix starts every log line here and is passed to detach along with each command's name.
const QString kTag = QStringLiteral("[BackgroundService] ");

} // namespace

// Builds the jobStatus event for a request that cannot print because no printer is set. The job's
// time and id are used when there is a job; otherwise the current time is used, with its
// milliseconds since the epoch as the id.
Json noPrinterJobEvent(const Json& request, const PrintJobPtr& job)
{
    const QDateTime now = job ? job->requestedAt : QDateTime::currentDateTime();
    Json data = Json::object();
    data["status"] = "failed";
    data["error"] = "No printer configured";
    const auto type = request.is_object() ? request.find("type") : request.end();
    // A request that is not an object, or that has no type or a null one, reports the type
    // "invoice".
    data["type"] = (type == request.end() || type->is_null()) ? Json("invoice") : *type;
    data["recordId"] = 0;
    data["id"] = ss(job ? job->id : QString::number(now.toMSecsSinceEpoch()));
    data["requestedAt"] = ss(isoLocalTimestamp(now));
    return data;
}

// A missing settings maker or URL opener is replaced with the default one, so neither function is
// ever empty afterwards.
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

// The order is fixed: settings are made and loaded, the PrintService is built on them and started,
// and only then are commands listened for. self is checked after each await because the service
// may be destroyed while suspended, and the hooks capture this.
QCoro::Task<void> BackgroundService::backgroundMain(BackgroundServiceChannel* service)
{
    QPointer<BackgroundService> self(this);
    service_ = service;
    // settings_ must outlive core_, which is given a reference to it below.
    settings_ = deps_.makeSettings();
    co_await loadSettings_();
    if (!self) {
        co_return;
    }
    PrintService::Hooks hooks;
    hooks.logTag = kTag;
    hooks.notLoggedInMessage = notLoggedInMessage();
    // Every job update the core reports is forwarded as a jobStatus event.
    hooks.onJobUpdate = [this](const PrintJobPtr& job) { sendEvent_(QStringLiteral("jobStatus"), job->toEventMap()); };
    hooks.noPrinterError = QStringLiteral("No printer configured");
    hooks.onNoPrinter = [this](const Json& request, const PrintJobPtr& job) {
        sendEvent_(QStringLiteral("jobStatus"), noPrinterJobEvent(request, job));
    };
    // Nobody is at a screen to agree to a change of backend, so allowBackendChange stays empty:
    // the service (and the vendor's token) never moves to another backend from here.
    hooks.openSettings = [this]() -> QCoro::Task<void> {
        openSettings_();
        co_return;
    };
    PrintService::Dependencies coreDependencies;
    coreDependencies.makeApiClient = deps_.makeApiClient;
    coreDependencies.printInvoice = deps_.printInvoice;
    coreDependencies.httpLimits = deps_.httpLimits;
    coreDependencies.jobsFile = deps_.jobsFile;
    coreDependencies.stopGrace = deps_.stopGrace;
    coreDependencies.queryPrinterStatus = deps_.queryPrinterStatus;
    core_ = std::make_unique<PrintService>(*settings_, std::move(coreDependencies), std::move(hooks));
    co_await buildAndStart_();
    if (!self) {
        co_return;
    }
    // The listeners are registered last, so no command handler can run before core_ exists.
    listen_();
}

// A load failure is only logged and never reaches the caller.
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

// "restart" does exactly what "updateSettings" does: reload the settings and start again.
void BackgroundService::listen_()
{
    // Handlers are not awaited: a command may start while an earlier one still runs.
    service_->listen(QStringLiteral("updateSettings"), [this](std::optional<Json>) {
        detach(updateSettings_(), kTag, QStringLiteral("updateSettings"));
    });
    service_->listen(QStringLiteral("restart"),
                     [this](std::optional<Json>) { detach(updateSettings_(), kTag, QStringLiteral("restart")); });
    service_->listen(QStringLiteral("printJob"), [this](std::optional<Json> data) { printJob_(std::move(data)); });
    service_->listen(QStringLiteral("stop"),
                     [this](std::optional<Json>) { detach(stop_(), kTag, QStringLiteral("stop")); });
}

// The shut-down state is checked before and after the reload, since a stop may finish while the
// settings load.
QCoro::Task<void> BackgroundService::updateSettings_()
{
    if (core_->isShutDown()) {
        co_return;
    }
    QPointer<BackgroundService> self(this);
    co_await loadSettings_();
    if (!self || core_->isShutDown()) {
        co_return;
    }
    co_await buildAndStart_();
}

void BackgroundService::printJob_(std::optional<Json> data)
{
    // A missing or null payload is dropped without any event.
    if (core_->isShutDown() || !data || data->is_null()) {
        return;
    }
    detach(core_->process(std::move(*data)), kTag, QStringLiteral("printJob"));
}

// The core is fully shut down before the channel is told to stop. A stop that arrives once the
// core reports shut down does nothing.
QCoro::Task<void> BackgroundService::stop_()
{
    if (core_->isShutDown()) {
        co_return;
    }
    QPointer<BackgroundService> self(this);
    co_await core_->shutDown();
    logLine(kTag + QStringLiteral("Stopped"));
    if (self && service_) {
        service_->stopService();
    }
}

QCoro::Task<void> BackgroundService::buildAndStart_()
{
    QPointer<BackgroundService> self(this);
    const PrintService::StartResult result = co_await core_->start();
    if (!self || core_->isShutDown()) {
        co_return;
    }
    // Not being logged in and failing to start both report a stopped server, each with its own
    // error text.
    switch (result.state) {
    case PrintService::StartResult::State::running:
        sendServerStatus_(true, result.port, std::nullopt);
        break;
    case PrintService::StartResult::State::notLoggedIn:
    case PrintService::StartResult::State::failed:
        sendServerStatus_(false, std::nullopt, result.error);
        break;
    }
}

// Both the opener's result and any exception it throws are ignored.
void BackgroundService::openSettings_()
{
    // The controller is expected to answer the link; nothing here depends on it.
    try {
        const bool opened = deps_.openUrl(settingsDeepLink());
        (void)opened;
    } catch (const std::exception&) {
    }
}

// The "port" and "error" keys are present only when given, for example {"running": true, "port":
// 8080} when the server is running.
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
    // Events sent while no channel is set are dropped.
    if (service_) {
        service_->sendEvent(event, data);
    }
}

} // namespace korvel
