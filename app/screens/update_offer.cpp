// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/update_offer.h"

namespace korvel {

// The notice is kept only to be returned by notice().
NoUpdateOffer::NoUpdateOffer(QString notice)
    : notice_(std::move(notice))
{
}

// Always completes with no update, so nothing is ever offered from this build.
QCoro::Task<std::optional<OfferedUpdate>> NoUpdateOffer::checkForUpdate()
{
    co_return std::nullopt;
}

// No dialog is shown and there is nothing to report.
QCoro::Task<std::optional<QString>> NoUpdateOffer::showUpdateDialog(QWidget*, OfferedUpdate)
{
    co_return std::nullopt;
}

// Nothing is downloaded and no failure is reported.
QCoro::Task<std::optional<QString>> NoUpdateOffer::downloadAndInstall(QWidget*, OfferedUpdate)
{
    co_return std::nullopt;
}

// The lambda holds its own copy of the notice. Each call builds a new NoUpdateOffer from that copy
// and ignores the settings passed in.
UpdateOfferMaker NoUpdateOffer::maker(QString notice)
{
    return [notice = std::move(notice)](SettingsService&) -> std::unique_ptr<UpdateOffer> {
        return std::make_unique<NoUpdateOffer>(notice);
    };
}

} // namespace korvel
