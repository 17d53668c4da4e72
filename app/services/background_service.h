// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/print_job.h"
#include "app/services/background_service_channel.h"
#include "app/services/print_service.h"
#include "app/services/settings_service.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace korvel {

// The print service run where nobody looks at a window: its own settings and PrintService,
// driven by commands and reporting by events through a BackgroundServiceChannel.
// Every "updateSettings" or "restart" reloads the store and restarts the server whatever
// changed; the controller learns of jobs only through "jobStatus" events.
class BackgroundService : public QObject {
    Q_OBJECT
public:
    using SettingsMaker = std::function<std::unique_ptr<SettingsService>()>;
    using ApiClientMaker = PrintService::ApiClientMaker;
    using UrlOpener = std::function<bool(const QUrl& url)>;

    struct Dependencies {
        SettingsMaker makeSettings; // the user's settings file when empty
        ApiClientMaker makeApiClient;
        PrintOrchestrator::InvoicePrinter printInvoice;
        UrlOpener openUrl; // the desktop's URL opener when empty
        http::Limits httpLimits;
        // Where the jobs are kept (JobStore::defaultFilePath() in the program); empty keeps
        // them in memory only.
        QString jobsFile;
        // How long "stop" waits for the receipt at the printer.
        std::chrono::milliseconds stopGrace{10000};
        // Asks the spooler about a printer for /health (blocking, run on a worker).
        PrinterStatusCache::Query queryPrinterStatus;
    };

    explicit BackgroundService(Dependencies dependencies, QObject* parent = nullptr);
    ~BackgroundService() override;

    // The entry, called once the host has started the service: loads the settings, builds
    // and starts, then listens for the commands. Completes once it listens.
    QCoro::Task<void> backgroundMain(BackgroundServiceChannel* service);

    // Null until the entry has made it.
    SettingsService* settings() const { return settings_.get(); }
    // Null until the entry has made the service.
    PrintService* core() const { return core_.get(); }

    static QString notLoggedInMessage();
    static QUrl settingsDeepLink();

private:
    QCoro::Task<void> loadSettings_();
    QCoro::Task<void> buildAndStart_();
    void listen_();

    QCoro::Task<void> updateSettings_();
    void printJob_(std::optional<Json> data);
    QCoro::Task<void> stop_();

    void openSettings_();

    void sendServerStatus_(bool running, const std::optional<qint64>& port, const std::optional<QString>& error);
    void sendEvent_(const QString& event, const Json& data);

    Dependencies deps_;
    BackgroundServiceChannel* service_ = nullptr;
    std::unique_ptr<SettingsService> settings_;
    std::unique_ptr<PrintService> core_;
};

// The "jobStatus" data for a print request that arrives while no printer is chosen; "type"
// is the request's own value, not its text. The id and time are the job's when it has one.
Json noPrinterJobEvent(const Json& request, const PrintJobPtr& job = nullptr);

} // namespace korvel
