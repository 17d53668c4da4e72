// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/printer_config.h"
#include "app/services/preferences_store.h"
#include "app/services/token_vault.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace korvel {

// Every setting that survives a restart. Read once by load(), kept in memory, each change
// written through at once; observers hear changed() after every change.
class SettingsService : public QObject {
    Q_OBJECT
public:
    using StoreOpener = std::function<std::unique_ptr<PreferencesStore>()>;

    // Production: the user's INI file and the platform's token vault.
    SettingsService();
    SettingsService(StoreOpener openStore, std::unique_ptr<TokenVault> vault);
    ~SettingsService() override;

    const QString& apiUrl() const { return apiUrl_; }
    const QString& apiToken() const { return apiToken_; }
    qint64 port() const { return port_; }
    const QString& vendorName() const { return vendorName_; }
    const QString& vendorEmail() const { return vendorEmail_; }
    const std::optional<PrinterConfig>& printer() const { return printer_; }
    // The printers with roles, in the order the shop set them up.
    const QList<PrinterConfig>& printers() const { return printers_; }
    // The printer with this role (compared without regard to case), if any.
    std::optional<PrinterConfig> printerFor(const QString& role) const;
    // Web origins approved to use the local API besides the backend's own site, as stored.
    const QStringList& allowedOrigins() const { return allowedOrigins_; }

    // Whether the start-at-login switch has been set once (by the user or by the first login).
    bool loginStartChosen() const { return loginStartChosen_; }

    bool isApiConfigured() const { return !apiUrl_.isEmpty(); }
    bool isLoggedIn() const { return !apiToken_.isEmpty(); }

    // Where the access token is kept, in words ("in the desktop keyring (Secret Service)");
    // empty while logged out.
    QString tokenPlace() const;

    // True once load() has ended, whether it succeeded or not.
    bool isLoadFinished() const { return loadFinished_; }

    // Failures (the store cannot be opened, a value of the wrong kind) end load without
    // notifying; fields not yet read keep their construction values.
    QCoro::Task<void> load();
    // Completes when load() has ended; at once if it already has.
    QCoro::Task<void> waitUntilLoaded();

    QCoro::Task<void> setApiSettings(QString url, QString token);
    QCoro::Task<void> saveLoginResult(QString url, QString token, QString businessName, QString email);
    QCoro::Task<void> setPrinter(PrinterConfig printer);
    // Throws AppException for a printer without a role or two printers with one role.
    QCoro::Task<void> setPrinters(QList<PrinterConfig> printers);
    // The printer for its role: replaces the one with that role, or joins the list.
    QCoro::Task<void> setRolePrinter(PrinterConfig printer);
    QCoro::Task<void> removeRolePrinter(QString role);
    QCoro::Task<void> setPort(qint64 port);
    QCoro::Task<void> setVendorName(QString name);
    QCoro::Task<void> clearAuth();
    QCoro::Task<void> setAllowedOrigins(QStringList origins);
    // Throws when the store cannot write it.
    void markLoginStartChosen();

    // Trimmed, with one trailing "/" removed.
    static QString normalizeUrl(const QString& url);

Q_SIGNALS:
    void changed();
    void loadEnded();

private:
    PreferencesStore& store_();
    // Stores `token` (through the vault) and remembers what was stored; apiToken_ is the
    // caller's to set once every write has succeeded.
    QCoro::Task<void> writeToken_(QString token);
    QCoro::Task<void> upgradeLegacyToken_();
    void notify_() { Q_EMIT changed(); }

    StoreOpener openStore_;
    std::unique_ptr<TokenVault> vault_;
    std::unique_ptr<PreferencesStore> storeHandle_;
    QString apiUrl_;
    QString apiToken_;
    qint64 port_;
    QString vendorName_;
    QString vendorEmail_;
    std::optional<PrinterConfig> printer_;
    QList<PrinterConfig> printers_;
    QStringList allowedOrigins_;
    bool loginStartChosen_ = false;
    bool loadFinished_ = false;
    // What the settings file holds for the token: the vault's marker, or a clear-text token
    // from an earlier installation until it has been protected.
    QString storedToken_;
};

} // namespace korvel
