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
    void addAnyPath(QString method, Handler handler);

    // The handler's reply, or 404 "Route not found".
    QCoro::Task<Response> route(Request request) const;

private:
    struct Route {
        QString method;
        QString path;
        bool anyPath = false;
        Handler handler;
    };
    const Route* find_(const QString& method, const QString& path) const;

    std::vector<Route> routes_;
};

} // namespace korvel::http
