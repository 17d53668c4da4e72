// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/origin_policy.h"

#include "app/services/registrable_domain.h"

#include <QUrl>

namespace korvel {

std::optional<QString> OriginPolicy::normalize(const QString& origin)
{
    // StrictMode makes QUrl reject loosely formed input instead of repairing it; surrounding
    // whitespace, as a header may carry, is trimmed first.
    const QUrl url(origin.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Anything but a bare http(s) origin gives none: "null", user info, a path other than "/", a
    // query or a fragment.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != u"/") || url.hasQuery() ||
        url.hasFragment()) {
        return std::nullopt;
    }
    const int defaultPort = scheme == u"https" ? 443 : 80;
    const int port = url.port(defaultPort);
    QString host = url.host(QUrl::EncodeUnicode).toLower();
    if (host.contains(u':')) {
        host = u'[' + host + u']';
    }
    QString normalized = scheme + QStringLiteral("://") + host;
    if (port != defaultPort) {
        normalized += u':' + QString::number(port);
    }
    return normalized;
}

bool OriginPolicy::isBackendSite(const QString& origin, const QString& apiUrl)
{
    const QUrl page(origin);
    const QUrl backend(apiUrl.trimmed());
    if (!page.isValid() || !backend.isValid() || page.host().isEmpty() || backend.host().isEmpty() ||
        page.scheme().compare(backend.scheme(), Qt::CaseInsensitive) != 0) {
        return false;
    }
    return registrableDomain(page.host()) == registrableDomain(backend.host());
}

bool OriginPolicy::isApproved(const QString& origin, const QString& apiUrl, const QStringList& approved)
{
    const std::optional<QString> normalized = normalize(origin);
    if (!normalized) {
        return false;
    }
    if (isBackendSite(*normalized, apiUrl)) {
        return true;
    }
    for (const QString& entry : approved) {
        // Each entry is normalized the same way before comparing; an entry that does not normalize
        // gives none and so never matches.
        if (normalize(entry) == normalized) {
            return true;
        }
    }
    return false;
}

} // namespace korvel
