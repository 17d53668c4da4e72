// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/registrable_domain.h"

#include <QUrl>

namespace korvel {

// No Public Suffix List in the Windows build: guessing a site from the last labels would join
// strangers under a shared suffix ("co.uk"), so a host is a site of its own. Other hosts of
// the backend's site are approved once by the person at the till, like any other origin.
QString registrableDomain(const QString& host)
{
    return QUrl::fromAce(QUrl::toAce(host)).toLower();
}

} // namespace korvel
