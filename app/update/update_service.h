// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/screens/update_offer.h"
#include "app/update/update_core.h"

#include <memory>

namespace korvel {

class SettingsService;

// The self-update as the window offers it: the update core behind the home screen's offer,
// with its dialogs. The dialog that offers the update, the download's progress with its
// "Cancel", and the failure handed back for the screen to show. Made afresh for each use on the
// settings, from which the core takes the backend URL.
class UpdateService final : public UpdateOffer {
public:
    explicit UpdateService(SettingsService& settings, UpdateEnvironment environment = UpdateEnvironment::system(),
                           std::shared_ptr<SkippedBuilds> skipped = std::make_shared<SkippedBuilds>());
    ~UpdateService() override;

    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate() override;
    QCoro::Task<std::optional<QString>> showUpdateDialog(QWidget* screen, UpdateInfo update) override;
    QCoro::Task<std::optional<QString>> downloadAndInstall(QWidget* screen, UpdateInfo update) override;

    UpdateCore& core() { return *core_; }

private:
    std::unique_ptr<UpdateCore> core_;
};

// Makes an UpdateService for the home screen. The offers it makes share what the run has
// skipped, so a declined or failed build is not offered again.
UpdateOfferMaker updateServiceMaker();

} // namespace korvel
