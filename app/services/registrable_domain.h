// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace korvel {

// The part of a host name that one owner registered: "shop.example" for "api.shop.example",
// "shop.co.uk" for "till.shop.co.uk", judged with the Public Suffix List where the platform
// has it. For an IP address, a single label, a public suffix itself, or where no list is at
// hand, the host itself: two hosts then count as one site only when they are the same.
// Lowercase; empty for an empty host.
QString registrableDomain(const QString& host);

} // namespace korvel
