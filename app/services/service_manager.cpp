#include "app/services/service_manager.h"

#include "app/base/log.h"

#include <QNetworkInterface>
#include <QPointer>
#include <QUrl>

namespace korvel {

ServiceManager::ServiceManager(SettingsService& settings, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , deps_(std::move(dependencies))
{
    if (!deps_.listInterfaces) {
        deps_.listInterfaces = &ServiceManager::systemInterfaces;
    }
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
    // The start attempt must see the stored token and port, not the construction defaults.
    co_await settings_.waitUntilLoaded();
    resolveLocalIp_();
    co_await startWindowsServer_();
}

QCoro::Task<void> ServiceManager::restartService()
{
    if (server_) {
        co_await server_->stop();
    }
    server_.reset();
    co_await startWindowsServer_();
}

QCoro::Task<void> ServiceManager::onSettingsChanged()
{
    const bool restart = server_ && server_->port() != settings_.port();
    buildOrchestrator_();
    if (restart) {
        co_await server_->stop();
        server_.reset();
        co_await startWindowsServer_();
    }
}

QCoro::Task<void> ServiceManager::startWindowsServer_()
{
    if (settings_.apiToken().isEmpty()) {
        isRunning_ = false;
        errorMessage_ = notLoggedInMessage();
        logLine(QStringLiteral("[ServiceManager] ") + *errorMessage_);
        notify_();
        co_return;
    }
    buildOrchestrator_();

    LocalHttpServer::Callbacks callbacks;
    callbacks.onPrint = [this](Json request) { return handleWindowsPrint_(std::move(request)); };
    callbacks.onConfigure = [this](QString url, QString token, QString origin) {
        return handleConfigure_(std::move(url), std::move(token), std::move(origin));
    };
    callbacks.onOpenSettings = [this]() -> QCoro::Task<void> {
        // Copied: the callback may be replaced while it runs.
        auto open = onOpenSettings_;
        if (open) {
            co_await open();
        }
    };
    callbacks.isPrinterConfigured = [this] { return settings_.printer().has_value(); };
    server_ = std::make_unique<LocalHttpServer>(settings_.port(), std::move(callbacks), deps_.httpLimits);

    QPointer<LocalHttpServer> server(server_.get());
    try {
        co_await server->start();
        isRunning_ = true;
        errorMessage_.reset();
        logLine(QStringLiteral("[ServiceManager] Listening on 0.0.0.0:%1").arg(settings_.port()));
    } catch (const std::exception& e) {
        isRunning_ = false;
        errorMessage_ = errorText(e);
        logLine(QStringLiteral("[ServiceManager] Start failed: ") + *errorMessage_);
    }
    notify_();
}

void ServiceManager::buildOrchestrator_()
{
    auto createApiClient = [this]() -> std::unique_ptr<InvoiceSource> {
        return deps_.makeApiClient(settings_.apiUrl(), settings_.apiToken());
    };
    auto getPrinter = [this]() -> PrinterConfig {
        const auto& printer = settings_.printer();
        if (!printer) {
            throw AppException(QStringLiteral("No printer configured"));
        }
        return *printer;
    };
    auto onJobUpdate = [this](const PrintJobPtr& job) { onJobUpdate_(job); };
    orchestrator_ = std::make_shared<PrintOrchestrator>(std::move(createApiClient), std::move(getPrinter),
                                                        std::move(onJobUpdate), deps_.printInvoice);
}

void ServiceManager::onJobUpdate_(const PrintJobPtr& job)
{
    lastJob_ = job;
    if (job->status == PrintJobStatus::done) {
        ++printCount_;
    }
    notify_();
}

QCoro::Task<void> ServiceManager::handleWindowsPrint_(Json request)
{
    if (!settings_.printer()) {
        auto job = std::make_shared<PrintJob>();
        job->id = newJobId();
        const auto type = request.find("type");
        job->type = (type == request.end() || type->is_null()) ? QStringLiteral("invoice") : jsonToText(*type);
        job->recordId = 0;
        job->requestedAt = QDateTime::currentDateTime();
        job->status = PrintJobStatus::failed;
        job->error = QStringLiteral("No printer configured. Go to Printer Settings.");
        lastJob_ = job;
        notify_();
        co_return;
    }
    // A job keeps the orchestrator it started with, even when a rebuild replaces the field.
    std::shared_ptr<PrintOrchestrator> orchestrator = orchestrator_;
    if (orchestrator) {
        const PrintJobPtr job = co_await orchestrator->process(std::move(request));
        (void)job;
    }
}

QCoro::Task<void> ServiceManager::handleConfigure_(QString url, QString token, QString origin)
{
    if (!sameOrigin(SettingsService::normalizeUrl(url), settings_.apiUrl())) {
        // Any web page can reach this endpoint; only the person at the till may move the
        // service (and the vendor's next login) to another backend.
        auto consent = consent_;
        bool allowed = false;
        if (consent) {
            const bool answer = co_await consent(origin, SettingsService::normalizeUrl(url));
            allowed = answer;
        }
        if (!allowed) {
            logLine(QStringLiteral("[ServiceManager] Backend change refused"));
            throw ForbiddenError(QStringLiteral("Backend change refused"));
        }
    }
    co_await settings_.setApiSettings(url, token);
    buildOrchestrator_();
}

void ServiceManager::resolveLocalIp_()
{
    try {
        std::optional<QString> fallback;
        for (const QList<QHostAddress>& addresses : deps_.listInterfaces()) {
            for (const QHostAddress& address : addresses) {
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
        localIp_ = fallback;
    } catch (const std::exception&) {
        // Without an address the home screen shows localhost only; the service still starts.
    }
}

bool sameOrigin(const QString& a, const QString& b)
{
    const QUrl left(a);
    const QUrl right(b);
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
