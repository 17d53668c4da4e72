#pragma once

#include "app/http/http_connection.h"
#include "app/models/print_job.h"
#include "app/services/background_service_channel.h"
#include "app/services/invoice_source.h"
#include "app/services/local_http_server.h"
#include "app/services/print_orchestrator.h"
#include "app/services/settings_service.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace korvel {

// The print service run where nobody looks at a window: its own settings, print pipeline and
// local server, driven by commands and reporting by events through a BackgroundServiceChannel.
// Every "updateSettings" or "restart" reloads the store and restarts the server whatever
// changed; the controller learns of jobs only through "jobStatus" events.
class BackgroundService : public QObject {
    Q_OBJECT
public:
    using SettingsMaker = std::function<std::unique_ptr<SettingsService>()>;
    using ApiClientMaker = std::function<std::unique_ptr<InvoiceSource>(QString baseUrl, QString token)>;
    using UrlOpener = std::function<bool(const QUrl& url)>;

    struct Dependencies {
        SettingsMaker makeSettings; // the user's settings file when empty
        ApiClientMaker makeApiClient;
        PrintOrchestrator::InvoicePrinter printInvoice;
        UrlOpener openUrl; // the desktop's URL opener when empty
        http::Limits httpLimits;
    };

    explicit BackgroundService(Dependencies dependencies, QObject* parent = nullptr);
    ~BackgroundService() override;

    // The entry, called once the host has started the service: loads the settings, builds
    // and starts, then listens for the commands. Completes once it listens.
    QCoro::Task<void> backgroundMain_(BackgroundServiceChannel* service);

    // Null until the entry has made it.
    SettingsService* settings() const { return settings_.get(); }

    static QString notLoggedInMessage();
    static QUrl settingsDeepLink();

private:
    QCoro::Task<void> loadSettings_();
    QCoro::Task<void> buildAndStart_();
    void buildOrchestrator_();
    void listen_();

    QCoro::Task<void> updateSettings_();
    void printJob_(std::optional<Json> data);
    QCoro::Task<void> stop_();

    QCoro::Task<void> handlePrint_(Json request);
    QCoro::Task<void> handleConfigure_(QString url, QString token, QString origin);
    void openSettings_();

    void sendServerStatus_(bool running, const std::optional<qint64>& port, const std::optional<QString>& error);
    void sendEvent_(const QString& event, const Json& data);

    Dependencies deps_;
    BackgroundServiceChannel* service_ = nullptr;
    std::unique_ptr<SettingsService> settings_;
    std::unique_ptr<LocalHttpServer> server_;
    std::shared_ptr<PrintOrchestrator> orchestrator_;
    bool stopped_ = false;
};

// The "jobStatus" data for a print request that arrives while no printer is chosen; "type"
// is the request's own value, not its text.
Json noPrinterJobEvent(const Json& request);

} // namespace korvel
