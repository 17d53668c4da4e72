// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/http/router.h"

namespace korvel::http {

void Router::add(QString method, QString path, Handler handler)
{
    routes_.push_back({std::move(method), std::move(path), std::move(handler), false});
}

void Router::addPrefix(QString method, QString prefix, Handler handler)
{
    routes_.push_back({std::move(method), std::move(prefix), std::move(handler), true});
}

// Scans in registration order and returns the first route whose method matches exactly, case
// included. Example: a prefix route "/jobs/" against "/jobs/17". The path is longer, starts with
// the prefix, and the rest "17" has no "/", so it matches.
const Router::Route* Router::match_(const QString& method, const QString& path) const
{
    for (const Route& route : routes_) {
        if (route.method != method) {
            continue;
        }
        if (!route.prefix && route.path == path) {
            return &route;
        }
        if (route.prefix && path.size() > route.path.size() && path.startsWith(route.path) &&
            !QStringView(path).mid(route.path.size()).contains(u'/')) {
            return &route;
        }
    }
    return nullptr;
}

// A HEAD route takes precedence, and GET is tried only when no HEAD route matched. The returned
// pointer points into routes_, and a later add may move it.
const Handler* Router::find(const QString& method, const QString& path) const
{
    const Route* route = match_(method, path);
    if (!route && method == u"HEAD") {
        route = match_(QStringLiteral("GET"), path);
    }
    return route ? &route->handler : nullptr;
}

} // namespace korvel::http
