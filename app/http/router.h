// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/http/http_message.h"

#include <QCoroTask>

#include <functional>
#include <vector>

namespace korvel::http {

using Handler = std::function<QCoro::Task<Response>(Request)>;

// Method + path → handler; the first registered match wins. Paths match exactly; a GET route
// also answers HEAD (the connection leaves the body out).
class Router {
public:
    void add(QString method, QString path, Handler handler);
    // Matches every path that starts with the prefix and goes on with at least one character
    // that is not a "/" ("/jobs/" matches "/jobs/17" but neither "/jobs/" nor "/jobs/17/x").
    void addPrefix(QString method, QString prefix, Handler handler);

    // Null when no route matches; what to answer then is the owner's.
    const Handler* find(const QString& method, const QString& path) const;

private:
    struct Route {
        QString method;
        QString path;
        Handler handler;
        bool prefix = false;
    };
    const Route* match_(const QString& method, const QString& path) const;

    std::vector<Route> routes_;
};

} // namespace korvel::http
