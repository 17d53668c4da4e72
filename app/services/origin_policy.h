// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

// Which web pages may use the service, judged by the Origin a browser sends: the backend's
// own site, and origins the person at the till approved (kept in the settings).
class OriginPolicy {
public:
    // "scheme://host[:port]" as browsers send it: lowercase, without the scheme's default
    // port; none for what is not an http(s) origin ("null", a path, user info).
    static std::optional<QString> normalize(const QString& origin);
    // Same scheme and same registrable domain as the backend URL: "https://app.shop.example"
    // for "https://api.shop.example/v1".
    static bool isBackendSite(const QString& origin, const QString& apiUrl);
    // Approved without asking: the backend's site, or one of `approved`.
    static bool isApproved(const QString& origin, const QString& apiUrl, const QStringList& approved);
};

} // namespace korvel
