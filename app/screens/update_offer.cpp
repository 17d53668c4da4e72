// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/update_offer.h"

namespace korvel {

QCoro::Task<std::optional<OfferedUpdate>> NoUpdateOffer::checkForUpdate()
{
    co_return std::nullopt;
}

QCoro::Task<void> NoUpdateOffer::showUpdateDialog(QWidget*, OfferedUpdate)
{
    co_return;
}

QCoro::Task<void> NoUpdateOffer::downloadAndInstall(QWidget*, OfferedUpdate)
{
    co_return;
}

UpdateOfferMaker NoUpdateOffer::maker()
{
    return [](SettingsService&) -> std::unique_ptr<UpdateOffer> { return std::make_unique<NoUpdateOffer>(); };
}

} // namespace korvel
