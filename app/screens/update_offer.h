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
    // The build number the backend gave it ("version_code").
    long long versionCode = 0;
};

// The home screen's way to the self-update: the start-up check, the dialog that offers the
// update, and the installation behind the banner's "Update" button. The installation gives
// back the failure for the screen to show ("Update failed: …"), none when there is nothing
// to tell; on success the process ends.
class UpdateOffer {
public:
    virtual ~UpdateOffer() = default;

    // What the screen says where the update banner goes when this build does not update
    // itself; empty when it does.
    virtual QString notice() const { return {}; }
    // None when the check failed in any way.
    virtual QCoro::Task<std::optional<OfferedUpdate>> checkForUpdate() = 0;
    // Completes when the dialog has closed and, after "Update Now", the installation ended.
    virtual QCoro::Task<std::optional<QString>> showUpdateDialog(QWidget* screen, OfferedUpdate update) = 0;
    virtual QCoro::Task<std::optional<QString>> downloadAndInstall(QWidget* screen, OfferedUpdate update) = 0;
};

// Made afresh on the settings for each use.
using UpdateOfferMaker = std::function<std::unique_ptr<UpdateOffer>(SettingsService& settings)>;

// A build that does not update itself (one installed by a package manager, which brings its
// updates): never finds an update, and says so through the notice when it has one.
class NoUpdateOffer final : public UpdateOffer {
public:
    explicit NoUpdateOffer(QString notice = {});

    QString notice() const override { return notice_; }
    QCoro::Task<std::optional<OfferedUpdate>> checkForUpdate() override;
    QCoro::Task<std::optional<QString>> showUpdateDialog(QWidget* screen, OfferedUpdate update) override;
    QCoro::Task<std::optional<QString>> downloadAndInstall(QWidget* screen, OfferedUpdate update) override;

    static UpdateOfferMaker maker(QString notice = {});

private:
    QString notice_;
};

} // namespace korvel
