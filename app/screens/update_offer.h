// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korvel {

class SettingsService;

// What the start-up version check found.
struct OfferedUpdate {
    QString version;
    std::optional<QString> downloadUrl;
    QString releaseNotes;
    bool isMandatory = false;
    bool hasUpdate = false;
    // The archive's SHA-256 in lower-case hex as the backend announced it; empty when it gave none.
    QString sha256;
};

// The home screen's way to the self-update: the start-up check, the dialog that offers the
// update, and the installation behind the banner's "Update" button.
class UpdateOffer {
public:
    virtual ~UpdateOffer() = default;

    // None when the check failed in any way.
    virtual QCoro::Task<std::optional<OfferedUpdate>> checkForUpdate() = 0;
    // Completes when the dialog has closed.
    virtual QCoro::Task<void> showUpdateDialog(QWidget* screen, OfferedUpdate update) = 0;
    // On success the process ends and this never completes.
    virtual QCoro::Task<void> downloadAndInstall(QWidget* screen, OfferedUpdate update) = 0;
};

// Made afresh on the settings for each use.
using UpdateOfferMaker = std::function<std::unique_ptr<UpdateOffer>(SettingsService& settings)>;

// Until the application can update itself: never finds an update.
class NoUpdateOffer final : public UpdateOffer {
public:
    QCoro::Task<std::optional<OfferedUpdate>> checkForUpdate() override;
    QCoro::Task<void> showUpdateDialog(QWidget* screen, OfferedUpdate update) override;
    QCoro::Task<void> downloadAndInstall(QWidget* screen, OfferedUpdate update) override;

    static UpdateOfferMaker maker();
};

} // namespace korvel
