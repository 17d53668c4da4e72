// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/settings_service.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"
#include "app/services/settings_keys.h"
#include "korvel/version.h"

#include <QCoroSignal>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace korvel {

namespace keys = settings_keys;

SettingsService::SettingsService()
    : SettingsService([] { return std::make_unique<IniPreferencesStore>(); }, createPlatformTokenVault())
{
}

// The store is opened only by load(), so each setter called before it throws through store_(). The
// port starts at kDefaultPort.
SettingsService::SettingsService(StoreOpener openStore, std::unique_ptr<TokenVault> vault)
    : openStore_(std::move(openStore))
    , vault_(std::move(vault))
    , port_(keys::kDefaultPort)
{
}

SettingsService::~SettingsService() = default;

QString SettingsService::normalizeUrl(const QString& url)
{
    // Trims first, then removes a single slash: "  abc//  " becomes "abc/".
    QString result = url.trimmed();
    if (result.endsWith(u'/')) {
        result.chop(1);
    }
    return result;
}

PreferencesStore& SettingsService::store_()
{
    if (!storeHandle_) {
        throw AppException(QStringLiteral("Settings are not loaded yet"));
    }
    return *storeHandle_;
}

QCoro::Task<void> SettingsService::load()
{
    // The guard's destructor runs on every way out of load, a thrown exception included, so
    // loadFinished_ is set and waiters in waitUntilLoaded resume even after a failure.
    struct MarkEnded {
        SettingsService* self;
        ~MarkEnded()
        {
            self->loadFinished_ = true;
            Q_EMIT self->loadEnded();
        }
    } markEnded{this};

    // Each load opens a new store and replaces the previous handle.
    storeHandle_ = openStore_();
    PreferencesStore& store = *storeHandle_;
    apiUrl_ = store.getText(keys::apiUrl).value_or(QString::fromUtf8(kDefaultApiUrl));
    storedToken_ = store.getText(keys::apiToken).value_or(QString());
    // A reload (the background service reloads on command) must also see a logout.
    apiToken_.clear();
    if (!storedToken_.isEmpty()) {
        // reveal may give "" for a marker it cannot recover; apiToken_ then stays empty and the
        // service counts as logged out.
        const QString token = co_await vault_->reveal(storedToken_);
        apiToken_ = token;
    }
    port_ = store.getInt(keys::serverPort).value_or(keys::kDefaultPort);
    vendorName_ = store.getText(keys::vendorName).value_or(QString());
    vendorEmail_ = store.getText(keys::vendorEmail).value_or(QString());
    // Splits on runs of commas and whitespace: "a, b  c,,d" → [a, b, c, d].
    allowedOrigins_ = store.getText(keys::allowedOrigins)
                          .value_or(QString())
                          .split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    const std::optional<QString> printerText = store.getText(keys::printerConfig);
    printer_ = PrinterConfig::tryParse(printerText);
    // A missing or empty printer_config is a clean read; only non-empty text that fails to parse
    // is not.
    bool readCleanly = !printerText || printerText->isEmpty() || printer_.has_value();
    if (!readCleanly) {
        logLine(QStringLiteral("[Settings] The stored printer_config is not a printer the program can read, so no "
                               "printer is chosen until one is saved in Printer Settings: ") +
                printerText->left(200));
    }
    QStringList printerErrors;
    printers_ = PrinterConfig::listFromJson(store.getText(keys::printers).value_or(QString()), &printerErrors);
    for (const QString& error : printerErrors) {
        logLine(QStringLiteral("[Settings] Left out of the printers: ") + error);
    }
    readCleanly = readCleanly && printerErrors.isEmpty();
    try {
        // getInt throws for text that is not a number; any non-zero number counts as chosen.
        loginStartChosen_ = store.getInt(keys::loginStartChosen).value_or(0) != 0;
    } catch (const std::exception&) {
        // Not a number: as if never set; the next choice overwrites it.
        loginStartChosen_ = false;
        readCleanly = false;
    }
    // A file with something unreadable in it is left as it is for the user to mend; its
    // clear-text token is protected at the next change of a setting instead.
    if (readCleanly) {
        co_await upgradeLegacyToken_();
    }
    notify_();
}

QString SettingsService::tokenPlace() const
{
    // Empty while logged out, even when storedToken_ still holds a marker that could not be
    // revealed.
    return apiToken_.isEmpty() ? QString() : vault_->placeOf(storedToken_);
}

QCoro::Task<void> SettingsService::waitUntilLoaded()
{
    // load sets the flag before it emits loadEnded, so a waiter either sees the flag or gets the
    // signal.
    if (!loadFinished_) {
        co_await qCoro(this, &SettingsService::loadEnded);
    }
}

QCoro::Task<void> SettingsService::writeToken_(QString token)
{
    PreferencesStore& store = store_();
    // An empty token keeps the key with an empty value, whereas clearAuth removes the key.
    if (token.isEmpty()) {
        // An empty token is no secret; nothing is left behind in the vault either.
        co_await vault_->erase();
        store.setText(keys::apiToken, QString());
        storedToken_.clear();
    } else {
        // A token the vault could not keep throws here, before the settings file changes: the
        // token stored before stays, and the caller hears why.
        const QString stored = co_await vault_->protect(token);
        store.setText(keys::apiToken, stored);
        storedToken_ = stored;
    }
}

QCoro::Task<void> SettingsService::upgradeLegacyToken_()
{
    // Upgrades only a non-empty clear-text value that gave a token. A marker, or nothing stored,
    // returns at once.
    if (storedToken_.isEmpty() || TokenVault::isProtected(storedToken_) || apiToken_.isEmpty()) {
        co_return;
    }
    // The clear text is replaced only by a marker whose token was written and read back.
    try {
        // Failures are logged, not thrown, so the setters that call this still emit changed().
        co_await writeToken_(apiToken_);
        logLine(QStringLiteral("[Settings] The access token from an earlier version is now kept ") + tokenPlace());
    } catch (const std::exception& e) {
        logLine(QStringLiteral("[Settings] The access token stays in clear text for now: ") + errorText(e));
    }
}

QCoro::Task<void> SettingsService::setApiSettings(QString url, QString token)
{
    // The backend and its token change together, on disk and in memory, or not at all: a
    // settings file that cannot be written must not leave the new ones in use until a restart.
    const QString newUrl = normalizeUrl(url);
    const QString newToken = token.trimmed();
    PreferencesStore& store = store_();
    // Remembered so that a failed token write can restore the file's previous URL, or remove the
    // key when there was none.
    const std::optional<QString> urlBefore = store.getText(keys::apiUrl);
    store.setText(keys::apiUrl, newUrl);
    std::exception_ptr failure;
    try {
        co_await writeToken_(newToken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            if (urlBefore) {
                store.setText(keys::apiUrl, *urlBefore);
            } else {
                store.remove(keys::apiUrl);
            }
        } catch (const std::exception& e) {
            logLine(QStringLiteral("[Settings] The backend address could not be put back: ") + errorText(e));
        }
        // The caller receives the vault's original error; apiUrl_ and apiToken_ still hold their
        // old values.
        std::rethrow_exception(failure);
    }
    apiUrl_ = newUrl;
    apiToken_ = newToken;
    notify_();
}

QCoro::Task<void> SettingsService::saveLoginResult(QString url, QString token, QString businessName, QString email)
{
    // Written first, taken into use after: a failed write leaves the settings in memory as they
    // were. Each setter below does the same.
    const QString newUrl = normalizeUrl(url);
    const QString newToken = token.trimmed();
    const QString newEmail = email.trimmed();
    // A stored vendor name wins: with "Cafe" stored and businessName "Other", the name stays
    // "Cafe".
    const QString newName = vendorName_.isEmpty() ? businessName.trimmed() : vendorName_;
    store_().setText(keys::apiUrl, newUrl);
    co_await writeToken_(newToken);
    store_().setText(keys::vendorEmail, newEmail);
    // An empty name is not written.
    if (!newName.isEmpty()) {
        store_().setText(keys::vendorName, newName);
    }
    apiUrl_ = newUrl;
    apiToken_ = newToken;
    vendorEmail_ = newEmail;
    vendorName_ = newName;
    notify_();
}

QCoro::Task<void> SettingsService::setPrinter(PrinterConfig printer)
{
    // The printer is written to the file before it is taken into use, and each setting change also
    // gives a clear-text token another chance to be protected.
    store_().setText(keys::printerConfig, printer.toJsonString());
    printer_ = std::move(printer);
    co_await upgradeLegacyToken_();
    notify_();
}

std::optional<PrinterConfig> SettingsService::printerFor(const QString& role) const
{
    for (const PrinterConfig& printer : printers_) {
        // Only the role asked for is trimmed here; the stored roles were trimmed by setPrinters.
        if (printer.role.compare(role.trimmed(), Qt::CaseInsensitive) == 0) {
            return printer;
        }
    }
    return std::nullopt;
}

QCoro::Task<void> SettingsService::setPrinters(QList<PrinterConfig> printers)
{
    // Every role is checked before anything is stored, so a throw leaves printers_ and the file
    // unchanged. Example: "Kitchen" and " kitchen " → the second is trimmed to "kitchen", matches
    // regardless of case, and throws.
    for (qsizetype i = 0; i < printers.size(); ++i) {
        printers[i].role = printers[i].role.trimmed();
        if (printers[i].role.isEmpty()) {
            throw AppException(QStringLiteral("The printer \"%1\" needs a role").arg(printers[i].name));
        }
        for (qsizetype j = 0; j < i; ++j) {
            if (printers[j].role.compare(printers[i].role, Qt::CaseInsensitive) == 0) {
                throw AppException(QStringLiteral("Two printers have the role \"%1\"").arg(printers[i].role));
            }
        }
    }
    printers_ = std::move(printers);
    store_().setText(keys::printers, PrinterConfig::listToJsonString(printers_));
    co_await upgradeLegacyToken_();
    notify_();
}

QCoro::Task<void> SettingsService::setRolePrinter(PrinterConfig printer)
{
    QList<PrinterConfig> printers = printers_;
    const QString role = printer.role.trimmed();
    const auto same = [&role](const PrinterConfig& p) { return p.role.compare(role, Qt::CaseInsensitive) == 0; };
    // Matches on the trimmed role. The replacement or the appended printer still passes through
    // setPrinters' checks.
    const auto at = std::find_if(printers.begin(), printers.end(), same);
    if (at != printers.end()) {
        *at = std::move(printer);
    } else {
        printers.append(std::move(printer));
    }
    co_await setPrinters(std::move(printers));
}

QCoro::Task<void> SettingsService::removeRolePrinter(QString role)
{
    QList<PrinterConfig> printers = printers_;
    // Removing a role that is not there still rewrites the unchanged list.
    printers.removeIf(
        [&role](const PrinterConfig& p) { return p.role.compare(role.trimmed(), Qt::CaseInsensitive) == 0; });
    co_await setPrinters(std::move(printers));
}

QCoro::Task<void> SettingsService::setPort(qint64 port)
{
    // Any value is stored, 0 included; ServiceManager::port treats 0 as a port the system picks.
    store_().setInt(keys::serverPort, port);
    port_ = port;
    co_await upgradeLegacyToken_();
    notify_();
}

QCoro::Task<void> SettingsService::setVendorName(QString name)
{
    const QString trimmed = name.trimmed();
    store_().setText(keys::vendorName, trimmed);
    vendorName_ = trimmed;
    co_await upgradeLegacyToken_();
    notify_();
}

QCoro::Task<void> SettingsService::setAllowedOrigins(QStringList origins)
{
    // Removes only exact, case-sensitive duplicates. The ", " join is read back by load's
    // comma-or-blank split.
    origins.removeDuplicates();
    store_().setText(keys::allowedOrigins, origins.join(QStringLiteral(", ")));
    allowedOrigins_ = std::move(origins);
    co_await upgradeLegacyToken_();
    notify_();
}

QCoro::Task<void> SettingsService::clearAuth()
{
    // Memory is cleared first, then the file's keys, then the vault.
    apiToken_.clear();
    vendorEmail_.clear();
    store_().remove(keys::apiToken);
    store_().remove(keys::vendorEmail);
    storedToken_.clear();
    co_await vault_->erase();
    notify_();
}

void SettingsService::markLoginStartChosen()
{
    // Written at once, with no changed() signal.
    store_().setInt(keys::loginStartChosen, 1);
    loginStartChosen_ = true;
}

} // namespace korvel
